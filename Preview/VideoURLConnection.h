// A media source held in memory: the player reads it as a random-access device, each read
// answered from the held bytes by the range rules of answerRange.
#pragma once

#include <QByteArray>
#include <QIODevice>

class VideoURLConnection : public QIODevice {
    Q_OBJECT
public:
    explicit VideoURLConnection(QObject* parent = nullptr);
    void SetData(const QByteArray& data);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    bool m_hasData = false;
};
