#include "Preview/XSMediaPlayer.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVideoFrame>
#include <QVideoSink>

#include "App/Appearance.h"
#include "Preview/core/PlayerClock.h"

namespace {
constexpr int kControlStrip = 30;

void setBottomUp(QWidget* w, int x, int y, int width, int height)
{
    w->setGeometry(x, w->parentWidget()->height() - y - height, width, height);
}
} // namespace

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent), m_sink(new QVideoSink(this))
{
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        m_frame = frame.toImage();
        update();
    });
}

void VideoFrameView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    // Fill the view, keeping the picture's proportions; what runs over is cut.
    QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatioByExpanding);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), m_frame);
}

XSMediaPlayer::XSMediaPlayer(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    // A white view in both appearances: its controls keep the light colours.
    setPalette(QApplication::style()->standardPalette());
    const int w = frame.width();
    m_playButton = new QPushButton(this);
    m_playButton->setFlat(true);
    m_playButton->setFocusPolicy(Qt::NoFocus);
    m_playButton->setIconSize(QSize(20, 20));
    m_playButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    setBottomUp(m_playButton, 5, 5, 20, 20);
    m_playButton->setEnabled(false);
    connect(m_playButton, &QPushButton::clicked, this, &XSMediaPlayer::PlayButtonEvent);

    m_TimeTextField = new QLabel(QStringLiteral("00:00/00:00"), this);
    m_TimeTextField->setAlignment(Qt::AlignCenter);
    QPalette text = m_TimeTextField->palette();
    text.setColor(QPalette::WindowText, Qt::black);
    m_TimeTextField->setPalette(text);
    setBottomUp(m_TimeTextField, w - 150, 5, 100, 18);

    m_videoSlider = new QSlider(Qt::Horizontal, this);
    m_videoSlider->setFocusPolicy(Qt::NoFocus);
    m_videoSlider->setTracking(false); // acts on release
    m_videoSlider->setEnabled(false);
    setBottomUp(m_videoSlider, 30, 3, w - 180, 20);
    connect(m_videoSlider, &QSlider::valueChanged, this, &XSMediaPlayer::videoSlierChangeValue);

    m_volumeSlider = new QSlider(Qt::Horizontal, this);
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setValue(100);
    setBottomUp(m_volumeSlider, w - 60, 5, 50, 18);
    connect(m_volumeSlider, &QSlider::valueChanged, this, &XSMediaPlayer::volumeSlierChangeValue);
    m_playState = kVideoReady;
}

XSMediaPlayer::~XSMediaPlayer() { del(); }

void XSMediaPlayer::setPlayImage(const char* name)
{
    // The player view is white in both appearances.
    m_playButton->setIcon(appearanceIcon(QString::fromLatin1(name), true));
}

void XSMediaPlayer::setVideoAsset(std::unique_ptr<MediaBackend> asset)
{
    del();
    m_player = std::move(asset);
    if (!m_player)
        return;
    if (!m_videoView) {
        m_videoView = new VideoFrameView(this);
        m_videoView->setGeometry(0, 0, width(), height() - kControlStrip);
        m_videoView->lower();
        m_videoView->show();
    }
    m_player->setVideoSink(m_videoView->sink());
    connect(m_player.get(), &MediaBackend::loaded, this, &XSMediaPlayer::statusReady);
    connect(m_player.get(), &MediaBackend::failed, this, &XSMediaPlayer::statusFailed);
    connect(m_player.get(), &MediaBackend::likelyToKeepUp, this, [this] {
        m_playButton->setEnabled(true);
        m_videoSlider->setEnabled(true);
    });
    connect(m_player.get(), &MediaBackend::ended, this, &XSMediaPlayer::moviePlayDidEnd);
    connect(m_player.get(), &MediaBackend::positionChanged, this, &XSMediaPlayer::monitoringPlayback);
    connect(m_player.get(), &MediaBackend::seekCompleted, this, &XSMediaPlayer::seekDone);
    {
        const QSignalBlocker block(m_volumeSlider);
        m_volumeSlider->setValue(int(m_player->volume() * 100 + 0.5f));
    }
    setPlayImage("playVideo");
    m_playButton->show();
    m_playState = kVideoReady;
    // A backend that loaded before it was handed over has said so already.
    if (m_player->isLoaded()) {
        statusReady();
        m_playButton->setEnabled(true);
        m_videoSlider->setEnabled(true);
    }
}

void XSMediaPlayer::playWithData(const QByteArray& data)
{
    std::unique_ptr<MediaBackend> backend = mediaBackendFactory()();
    backend->openData(data, QStringLiteral("1.mp4"));
    setVideoAsset(std::move(backend));
}

void XSMediaPlayer::statusReady()
{
    const VideoDuration total = videoDuration(m_player->duration());
    if (total.failed && m_delegate)
        m_delegate->PlayerStatusFailed();
    {
        const QSignalBlocker block(m_videoSlider);
        m_videoSlider->setRange(0, int(std::min<int64_t>(total.seconds, INT32_MAX)));
    }
    m_totalTime = QString::fromStdString(convertTime(double(total.seconds)));
    m_TimeTextField->setText(QStringLiteral("00:00/") + m_totalTime);
    m_shownSecond = -1;
}

void XSMediaPlayer::statusFailed()
{
    m_playButton->hide();
    m_TimeTextField->hide();
    m_videoSlider->hide();
    if (m_delegate)
        m_delegate->PlayerStatusFailed();
}

void XSMediaPlayer::monitoringPlayback(qint64 milliseconds)
{
    // Once a second of playing time, as the position passes a whole second.
    const int64_t second = milliseconds / 1000;
    if (second == m_shownSecond)
        return;
    m_shownSecond = second;
    {
        const QSignalBlocker block(m_videoSlider);
        m_videoSlider->setValue(int(second));
    }
    m_TimeTextField->setText(QString::fromStdString(convertTime(double(second))) + QStringLiteral("/") + m_totalTime);
}

void XSMediaPlayer::PlayButtonEvent()
{
    if (!m_player)
        return;
    const VideoButtonStep step = videoPlayButton(m_playState);
    step.play ? m_player->play() : m_player->pause();
    setPlayImage(step.image);
    m_playState = step.playState;
}

void XSMediaPlayer::videoSlierChangeValue()
{
    if (!m_player)
        return;
    m_afterSeek = AfterSeek::Play;
    m_player->setPosition(qint64(m_videoSlider->value()) * 1000);
}

void XSMediaPlayer::moviePlayDidEnd()
{
    m_afterSeek = AfterSeek::Rewound;
    m_player->setPosition(0);
}

void XSMediaPlayer::seekDone()
{
    const AfterSeek after = m_afterSeek;
    m_afterSeek = AfterSeek::Nothing;
    if (after == AfterSeek::Play) {
        m_player->play();
        setPlayImage("pauseVideo");
        m_playState = kVideoPlaying;
    } else if (after == AfterSeek::Rewound) {
        {
            const QSignalBlocker block(m_videoSlider);
            m_videoSlider->setValue(0);
        }
        m_playButton->show();
        setPlayImage("playVideo");
        m_playState = kVideoReady;
    }
}

void XSMediaPlayer::volumeSlierChangeValue()
{
    if (m_player)
        m_player->setVolume(float(m_volumeSlider->value()) / 100.0f);
}

void XSMediaPlayer::del()
{
    if (!m_player)
        return;
    m_player->pause();
    m_player->disconnect(this);
    m_player->setVideoSink(nullptr);
    m_player.reset();
}

double XSMediaPlayer::availableDuration() const
{
    if (!m_player)
        return 0.0;
    const QList<QMediaTimeRange::Interval> ranges = m_player->loadedTimeRanges().intervals();
    if (ranges.isEmpty())
        return 0.0;
    return double(ranges.front().end()) / 1000.0;
}

void XSMediaPlayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 1, 1);
    p.fillPath(path, Qt::white);
}
