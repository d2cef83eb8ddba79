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

    using FilePreviewWindow::ShowFilePreview;
    // Plays a video file that lies on disk already: no copy, no delete timer, the Hex button stays.
    void ShowFilePreview(const QString& path, QWidget* showWindow);
    void LoadingData() override;
    void PlayerStatusFailed() override;
    void Clear() override;
    void DeleteFileEvent();

    XSMediaPlayer* playView() const { return m_playView; }
    const PreviewScratch& scratch() const { return m_scratch; }
    bool deleteTimerActive() const { return m_DeleteFileTimer.isActive(); }

private:
    void openAsset(const QString& path);
    void assetLoaded();
    void noVideo();
    void dropAsset();
    void dropPlayView();
    void placeHexButton();

    XSMediaPlayer* m_playView = nullptr;
    std::unique_ptr<MediaBackend> m_asset; // the file being opened, until it shows its tracks
    PreviewScratch m_scratch;
    QTimer m_DeleteFileTimer;
    bool m_playsCopy = false; // the asset is our copy of a found file, not a file of the caller's
};
