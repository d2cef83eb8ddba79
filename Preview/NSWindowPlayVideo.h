// The video window: the found video's bytes go into a scratch copy that the player opens; once it
// has loaded and shows a video track, the window grows to 800 x 670 around an 800 x 650 player.
// The copy stays while the player may read it again, and goes when the window closes.
#pragma once

#include <memory>

#include "Preview/PreviewWindow.h"
#include "Preview/XSMediaPlayer.h"
#include "Preview/core/PreviewScratch.h"

class MediaBackend;

class NSWindowPlayVideo : public PlayerPreviewWindow, public XSMediaPlayerDelegate {
    Q_OBJECT
public:
    explicit NSWindowPlayVideo(QWidget* parent = nullptr);
    ~NSWindowPlayVideo() override;

    void LoadingData() override;
    void PlayerStatusFailed() override;
    void Clear() override;
    void DeleteFileEvent();

    XSMediaPlayer* playView() const { return m_playView; }
    const PreviewScratch& scratch() const { return m_scratch; }
    bool deleteTimerActive() const { return m_DeleteFileTimer.isActive(); }

private:
    void assetLoaded();
    void dropAsset();
    void placeHexButton();

    XSMediaPlayer* m_playView = nullptr;
    std::unique_ptr<MediaBackend> m_asset; // the copy being opened, until it shows its tracks
    PreviewScratch m_scratch;
    QTimer m_DeleteFileTimer;
};
