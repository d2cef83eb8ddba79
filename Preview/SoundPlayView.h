// The sound player view, 600 x 160: the cover picture (or the sound logo), play/pause and stop,
// the position slider with the elapsed and the total time, and the volume slider. The sound
// plays straight from memory; a 0.1 s timer moves the position while it plays.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "Preview/MediaBackend.h"

class QLabel;
class QPushButton;
class QSlider;
class QUrl;

class SoundPlayView : public QWidget {
    Q_OBJECT
public:
    explicit SoundPlayView(QWidget* parent = nullptr);
    ~SoundPlayView() override;

    // Starts opening the bytes; false when there is nothing to open. Whether they are sound shows
    // later: loadFailed when they are not.
    bool LoadSoundData(const QByteArray& data, const QString& nameHint, const QImage& image);
    // The same from a file; false when the address is no readable file with something in it.
    bool LoadSoundFile(const QUrl& file, const QImage& image);
    void playEvent();
    void StopEvent();
    void playProgress();
    void videoSlierChangeValue();
    void volumeSlierChangeValue();
    // Stops and rewinds; the timer goes.
    void del();

    bool isPlay() const { return m_isPlay; }
    bool timerRunning() const { return m_timer.isActive(); }
    MediaBackend* player() const { return m_player.get(); }
    QPushButton* playButton() const { return m_playButton; }
    QLabel* TimerBeginText() const { return m_TimerBeginText; }
    QLabel* TimerEndText() const { return m_TimerEndText; }
    QSlider* videoSlider() const { return m_videoSlider; }
    QSlider* volumeSlider() const { return m_volumeSlider; }
    QLabel* imageView() const { return m_imageView; }

signals:
    void loadFailed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A new player, told to open the media next; the picture, when there is one, for the logo.
    MediaBackend& startPlayer(const QImage& image);
    void loaded();
    void rewind();
    void setButtonImage(QPushButton* button, const char* name);
    double durationSeconds() const;

    std::unique_ptr<MediaBackend> m_player;
    bool m_isPlay = true;
    QPushButton* m_playButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QLabel* m_TimerBeginText = nullptr;
    QLabel* m_TimerEndText = nullptr;
    QSlider* m_videoSlider = nullptr; // tenths of a second
    QSlider* m_volumeSlider = nullptr;
    QLabel* m_imageView = nullptr;
    QLabel* m_iamgeVolumeLogo = nullptr;
    QTimer m_timer;
};
