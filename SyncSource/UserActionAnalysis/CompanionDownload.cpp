#include "CompanionDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

CompanionDownload::CompanionDownload(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

CompanionDownload::~CompanionDownload()
{
    abort();
}

bool CompanionDownload::start(const QUrl& url, const QString& path)
{
    abort();
    if (!isWebAddress(url))
        return false;
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        return false;
    m_file = std::move(file);
    m_path = path;
    m_totalLength = -1;
    m_currentLength = 0;
    m_accepted = false;
    QNetworkRequest request = serviceRequest(url, m_timeoutMs);
    // The bytes as sent: a package is no smaller compressed, and the announced length then
    // counts what arrives.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &CompanionDownload::received);
    connect(m_reply, &QNetworkReply::finished, this, &CompanionDownload::ended);
    return true;
}

void CompanionDownload::abort()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    release();
}

void CompanionDownload::received()
{
    if (!m_reply)
        return;
    if (!m_accepted) {
        m_accepted = true;
        if (!hasSuccessStatus(m_reply)) {
            fail();
            return;
        }
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_totalLength = announced.isValid() ? announced.toLongLong() : -1;
        if (m_totalLength > m_maximumBytes) {
            fail();
            return;
        }
    }
    const QByteArray data = replyBody(m_reply);
    m_currentLength += data.size();
    const qint64 limit = m_totalLength >= 0 ? m_totalLength : m_maximumBytes;
    if (m_currentLength > limit || m_file->write(data) != data.size()) {
        fail();
        return;
    }
    emit progressed(m_currentLength, m_totalLength);
}

void CompanionDownload::ended()
{
    if (!m_reply)
        return;
    received();
    if (!m_reply)
        return; // received() failed it
    const bool complete = m_reply->error() == QNetworkReply::NoError && hasSuccessStatus(m_reply) &&
                          (m_totalLength < 0 || m_currentLength == m_totalLength);
    if (!complete || !m_file->commit()) {
        fail();
        return;
    }
    m_file.reset();
    release();
    emit finished(true);
}

void CompanionDownload::fail()
{
    abort();
    emit finished(false);
}

void CompanionDownload::release()
{
    if (m_reply)
        m_reply->deleteLater();
    m_reply = nullptr;
    // Uncommitted, the temporary file is removed and the final name never appears.
    m_file.reset();
}
