// What the players ask of the media framework: open a file or bytes held in memory, play, pause,
// stop, seek, volume, and the news of loading, failure and the end. Qt Multimedia serves it; tests
// drive the players' states through a fake.
#pragma once

#include <QByteArray>
#include <QMediaTimeRange>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QVideoSink;

class MediaBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void openFile(const QString& path) = 0;
    // nameHint: a file name whose extension tells the kind of media.
    virtual void openData(const QByteArray& data, const QString& nameHint) = 0;
    virtual void setVideoSink(QVideoSink* sink) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Seeks; seekCompleted follows once the position is taken.
    virtual void setPosition(qint64 milliseconds) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    // The stretches of the media loaded so far, in milliseconds.
    virtual QMediaTimeRange loadedTimeRanges() const = 0;
    // Known once loaded.
    virtual bool isLoaded() const = 0;
    virtual bool hasVideo() const = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

signals:
    void loaded();         // duration and tracks known
    void likelyToKeepUp(); // enough is there to start playing
    void failed();
    void ended();
    void positionChanged(qint64 milliseconds);
    void seekCompleted();
};

// Makes the backend of every new player; Qt Multimedia unless a test sets another.
using MediaBackendFactory = std::function<std::unique_ptr<MediaBackend>()>;
MediaBackendFactory& mediaBackendFactory();
std::unique_ptr<MediaBackend> makeQtMediaBackend();
