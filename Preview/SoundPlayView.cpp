#include "Preview/SoundPlayView.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QStyle>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>

#include "App/Appearance.h"
#include "Preview/core/PlayerClock.h"

namespace {
constexpr int kWidth = 600, kHeight = 160;

// Frames from the bottom-left corner of the view.
void place(QWidget* w, int x, int y, int width, int height) { w->setGeometry(x, kHeight - y - height, width, height); }

constexpr int kPictureEdge = 140; // the part of the picture's frame inside the view

QPixmap shownPicture(const QPixmap& picture)
{
    return picture.scaled(kPictureEdge, kPictureEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QLabel* timeText(QWidget* parent, Qt::Alignment alignment)
{
    auto* label = new QLabel(QStringLiteral("00:00:00"), parent);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}
} // namespace

SoundPlayView::SoundPlayView(QWidget* parent) : QWidget(parent)
{
    setGeometry(0, 0, kWidth, kHeight);
    // A white view in both appearances: its controls keep the light colours.
    setPalette(QApplication::style()->standardPalette());
    m_imageView = new QLabel(this);
    // The frame runs 20 points over the top edge: pictures sit in the part that shows.
    m_imageView->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_imageView->setPixmap(shownPicture(appearanceImage(QStringLiteral("v6-soundlogo"), true)));
    place(m_imageView, 0, 20, 160, 160);

    m_videoSlider = new QSlider(Qt::Horizontal, this);
    m_videoSlider->setFocusPolicy(Qt::NoFocus);
    place(m_videoSlider, 210, 101, 290, 14);
    connect(m_videoSlider, &QSlider::valueChanged, this, &SoundPlayView::videoSlierChangeValue);
    m_TimerBeginText = timeText(this, Qt::AlignLeft);
    place(m_TimerBeginText, 210, 86, 150, 17);
    m_TimerEndText = timeText(this, Qt::AlignRight);
    place(m_TimerEndText, 350, 86, 150, 17);

    auto button = [this](const char* image, void (SoundPlayView::*action)(), int x) {
        auto* b = new QPushButton(this);
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(56, 56));
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
        setButtonImage(b, image);
        place(b, x, 20, 56, 56);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    m_playButton = button("v6-sound_play_bt", &SoundPlayView::playEvent, 226);
    m_stopButton = button("v6-sound_stop_bt", &SoundPlayView::StopEvent, 324);

    m_iamgeVolumeLogo = new QLabel(this);
    m_iamgeVolumeLogo->setPixmap(appearanceImage(QStringLiteral("v6-sound_volume"), true));
    place(m_iamgeVolumeLogo, 427, 40, 22, 20);
    m_volumeSlider = new QSlider(Qt::Horizontal, this);
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);
    m_volumeSlider->setRange(0, 100);
    place(m_volumeSlider, 450, 43, 50, 15);
    connect(m_volumeSlider, &QSlider::valueChanged, this, &SoundPlayView::volumeSlierChangeValue);

    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &SoundPlayView::playProgress);
    m_isPlay = true;
}

SoundPlayView::~SoundPlayView() { del(); }

void SoundPlayView::setButtonImage(QPushButton* button, const char* name)
{
    // The player view is white in both appearances.
    button->setIcon(appearanceIcon(QString::fromLatin1(name), true));
}

MediaBackend& SoundPlayView::startPlayer(const QImage& image)
{
    m_player = mediaBackendFactory()();
    connect(m_player.get(), &MediaBackend::loaded, this, &SoundPlayView::loaded);
    connect(m_player.get(), &MediaBackend::failed, this, &SoundPlayView::loadFailed);
    if (!image.isNull())
        m_imageView->setPixmap(shownPicture(QPixmap::fromImage(image)));
    m_isPlay = true;
    setButtonImage(m_playButton, "v6-sound_play_bt");
    return *m_player;
}

bool SoundPlayView::LoadSoundData(const QByteArray& data, const QString& nameHint, const QImage& image)
{
    if (data.isEmpty())
        return false;
    startPlayer(image).openData(data, nameHint);
    return true;
}

bool SoundPlayView::LoadSoundFile(const QUrl& file, const QImage& image)
{
    const QFileInfo info(file.isLocalFile() ? file.toLocalFile() : QString());
    if (!info.isFile() || !info.isReadable() || info.size() == 0)
        return false;
    startPlayer(image).openFile(info.filePath());
    return true;
}

double SoundPlayView::durationSeconds() const { return m_player ? double(m_player->duration()) / 1000.0 : 0.0; }

void SoundPlayView::loaded()
{
    {
        const QSignalBlocker block(m_videoSlider);
        m_videoSlider->setRange(0, int(durationSeconds() * 10));
        m_videoSlider->setValue(0);
    }
    m_TimerBeginText->setText(QStringLiteral("00:00:00"));
    m_TimerEndText->setText(QString::fromStdString(stringFromTime(durationSeconds())));
    const QSignalBlocker block(m_volumeSlider);
    m_volumeSlider->setValue(int(m_player->volume() * 100 + 0.5f));
}

void SoundPlayView::playEvent()
{
    if (!m_player)
        return;
    if (m_isPlay) {
        m_player->play();
        if (!m_timer.isActive())
            m_timer.start();
        setButtonImage(m_playButton, "v6-sound_pause_bt");
        m_isPlay = false;
    } else {
        m_player->pause();
        m_timer.stop();
        setButtonImage(m_playButton, "v6-sound_play_bt");
        m_isPlay = true;
    }
}

void SoundPlayView::playProgress()
{
    const double now = m_player ? double(m_player->position()) / 1000.0 : 0.0;
    {
        const QSignalBlocker block(m_videoSlider);
        m_videoSlider->setValue(int(now * 10));
    }
    m_TimerBeginText->setText(QString::fromStdString(stringFromTime(now)));
    if (soundReachedEnd(m_videoSlider->value() / 10.0, durationSeconds())) {
        rewind();
        setButtonImage(m_playButton, "v6-sound_play_bt");
    }
}

void SoundPlayView::rewind()
{
    if (m_player) {
        m_player->setPosition(0);
        const QSignalBlocker block(m_videoSlider);
        m_videoSlider->setValue(0);
        m_player->stop();
        m_TimerBeginText->setText(QStringLiteral("00:00:00"));
        m_isPlay = true;
    }
    m_timer.stop();
}

void SoundPlayView::StopEvent()
{
    rewind();
    setButtonImage(m_playButton, "v6-sound_play_bt");
}

void SoundPlayView::videoSlierChangeValue()
{
    if (m_player)
        m_player->setPosition(qint64(m_videoSlider->value()) * 100);
}

void SoundPlayView::volumeSlierChangeValue()
{
    if (m_player)
        m_player->setVolume(float(m_volumeSlider->value()) / 100.0f);
}

void SoundPlayView::del()
{
    if (m_player) {
        m_player->setPosition(0);
        const QSignalBlocker block(m_videoSlider);
        m_videoSlider->setValue(0);
        m_player->stop();
    }
    m_timer.stop();
}

void SoundPlayView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 1, 1);
    p.fillPath(path, Qt::white);
}
