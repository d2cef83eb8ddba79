#include "Preview/MediaBackend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include "Preview/VideoURLConnection.h"

namespace {

class QtMediaBackend : public MediaBackend {
public:
    QtMediaBackend()
    {
        m_player.setAudioOutput(&m_audio);
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            switch (status) {
            case QMediaPlayer::LoadedMedia:
                if (!m_loaded) {
                    m_loaded = true;
                    emit loaded();
                    emit likelyToKeepUp();
                }
                break;
            case QMediaPlayer::InvalidMedia: fail(); break;
            case QMediaPlayer::EndOfMedia: emit ended(); break;
            default: break;
            }
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
            if (error != QMediaPlayer::NoError)
                fail();
        });
        connect(&m_player, &QMediaPlayer::positionChanged, this, &MediaBackend::positionChanged);
    }

    ~QtMediaBackend() override
    {
        // The GStreamer player of Qt 6.4 may crash when it is destroyed with a pipeline still
        // running: it is emptied first, which takes the pipeline down in order.
        m_player.disconnect(this);
        m_player.stop();
        m_player.setSource(QUrl());
    }

    void openFile(const QString& path) override { m_player.setSource(QUrl::fromLocalFile(path)); }
    void openData(const QByteArray& data, const QString& nameHint) override
    {
        m_source.SetData(data);
        m_player.setSourceDevice(&m_source, QUrl(nameHint));
    }
    void setVideoSink(QVideoSink* sink) override { m_player.setVideoSink(sink); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void stop() override { m_player.stop(); }
    void setPosition(qint64 milliseconds) override
    {
        m_player.setPosition(milliseconds);
        // The player takes a position at once; its news comes on the next turn of the loop.
        QTimer::singleShot(0, this, &MediaBackend::seekCompleted);
    }
    qint64 position() const override { return m_player.position(); }
    qint64 duration() const override { return m_player.duration(); }
    QMediaTimeRange loadedTimeRanges() const override
    {
        const QMediaTimeRange buffered = m_player.bufferedTimeRange();
        if (!buffered.isEmpty() || !m_loaded)
            return buffered;
        // GStreamer names no ranges; what it plays here is a file or bytes at hand, all of it
        // there once loaded.
        return QMediaTimeRange(0, m_player.duration());
    }
    bool isLoaded() const override { return m_loaded; }
    bool hasVideo() const override { return m_player.hasVideo(); }
    float volume() const override { return m_audio.volume(); }
    void setVolume(float volume) override { m_audio.setVolume(volume); }

private:
    void fail()
    {
        if (!m_failed) {
            m_failed = true;
            emit failed();
        }
    }

    VideoURLConnection m_source;
    QAudioOutput m_audio;
    QMediaPlayer m_player;
    bool m_loaded = false;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<MediaBackend> makeQtMediaBackend() { return std::make_unique<QtMediaBackend>(); }

MediaBackendFactory& mediaBackendFactory()
{
    static MediaBackendFactory factory = makeQtMediaBackend;
    return factory;
}
