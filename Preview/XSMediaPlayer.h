// The video player view: the video above a 30-point strip with a play/pause button, the position
// slider (whole seconds, acts on release), the time text "position/total" and the volume slider.
// The play button waits until enough is loaded; a failed item hides the controls for good and
// tells the delegate.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "Preview/MediaBackend.h"

class QLabel;
class QPushButton;
class QSlider;
class QVideoSink;

class XSMediaPlayerDelegate {
public:
    virtual ~XSMediaPlayerDelegate() = default;
    virtual void PlayerStatusFailed() = 0;
};

// Draws the frames of a video sink to fill its bounds, cropping what runs over.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget* parent = nullptr);
    QVideoSink* sink() const { return m_sink; }
    const QImage& frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVideoSink* m_sink;
    QImage m_frame;
};

class XSMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit XSMediaPlayer(const QRect& frame, QWidget* parent = nullptr);
    ~XSMediaPlayer() override;

    void setDelegate(XSMediaPlayerDelegate* delegate) { m_delegate = delegate; }
    // Plays the media of a backend that has opened it (loaded or not yet).
    void setVideoAsset(std::unique_ptr<MediaBackend> asset);
    // Plays a video held in memory.
    void playWithData(const QByteArray& data);
    // Stops and lets go of the player.
    void del();
    // Seconds from the start to the end of the first loaded stretch; 0 when nothing is loaded.
    double availableDuration() const;

    void PlayButtonEvent();
    void videoSlierChangeValue();
    void volumeSlierChangeValue();

    int64_t playState() const { return m_playState; }
    QPushButton* playButton() const { return m_playButton; }
    QLabel* TimeTextField() const { return m_TimeTextField; }
    QSlider* videoSlider() const { return m_videoSlider; }
    QSlider* volumeSlider() const { return m_volumeSlider; }
    VideoFrameView* videoView() const { return m_videoView; }
    MediaBackend* player() const { return m_player.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void statusReady();
    void statusFailed();
    void moviePlayDidEnd();
    void monitoringPlayback(qint64 milliseconds);
    void seekDone();
    void setPlayImage(const char* name);

    enum class AfterSeek { Nothing, Play, Rewound };
    XSMediaPlayerDelegate* m_delegate = nullptr;
    std::unique_ptr<MediaBackend> m_player;
    QPushButton* m_playButton = nullptr;
    QLabel* m_TimeTextField = nullptr;
    QSlider* m_videoSlider = nullptr;
    QSlider* m_volumeSlider = nullptr;
    VideoFrameView* m_videoView = nullptr;
    QString m_totalTime;
    int64_t m_playState = 2;
    int64_t m_shownSecond = -1;
    AfterSeek m_afterSeek = AfterSeek::Nothing;
};
