// The download of the companion's package: fetched from a web address straight into a
// temporary file beside its final name, accepted only with an HTTP 2xx status, no more bytes
// than the cap allows and, when the server announces a length, exactly that many; only then is
// the file given its name. A failed or stopped download leaves nothing behind.
#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QUrl>
#include <memory>

#include "ServiceRequests.h"

class QNetworkAccessManager;

class CompanionDownload : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaximumBytes = qint64(2) << 30;

    explicit CompanionDownload(QObject* parent = nullptr);
    ~CompanionDownload() override;

    void setMaximumBytes(qint64 bytes) { m_maximumBytes = bytes; }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Starts fetching url into path. False, with nothing started, when the address is no web
    // address or the file cannot be created; a running download is stopped first.
    bool start(const QUrl& url, const QString& path);
    // Stops a running download without a finished signal; its file is discarded.
    void abort();
    bool isRunning() const { return m_reply != nullptr; }
    // Where the last started download goes.
    const QString& targetPath() const { return m_path; }
    qint64 totalLength() const { return m_totalLength; }
    qint64 currentLength() const { return m_currentLength; }

signals:
    // The announced length is -1 when the server gave none.
    void progressed(qint64 currentLength, qint64 totalLength);
    void finished(bool saved);

private:
    void received();
    void ended();
    void fail();
    void release();

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
    qint64 m_maximumBytes = kDefaultMaximumBytes;
    int m_timeoutMs = kServiceRequestTimeoutMs;
    qint64 m_totalLength = -1;
    qint64 m_currentLength = 0;
    bool m_accepted = false; // the status and the announced length have been looked at
};
