#include "Preview/VideoURLConnection.h"

#include <cstring>

#include "Preview/core/InMemoryRanges.h"

VideoURLConnection::VideoURLConnection(QObject* parent) : QIODevice(parent) {}

void VideoURLConnection::SetData(const QByteArray& data)
{
    m_data = data;
    m_hasData = true;
    if (!isOpen())
        open(QIODevice::ReadOnly | QIODevice::Unbuffered); // reads answer at pos()
}

qint64 VideoURLConnection::readData(char* data, qint64 maxSize)
{
    const RangeAnswer a = answerRange(m_hasData, 0, uint64_t(m_data.size()), uint64_t(pos()), uint64_t(maxSize));
    if (!a.answered)
        return -1;
    std::memcpy(data, m_data.constData() + a.from, size_t(a.count));
    return qint64(a.count);
}
