// The sound window: the found sound's bytes, and the cover picture of its preview object, go
// straight to a 600 x 160 player view; no scratch copy is written.
#pragma once

#include "Preview/PreviewWindow.h"

class LoadingSpinner;
class SoundPlayView;

class NSWindowPlaySound : public FilePreviewWindow {
    Q_OBJECT
public:
    explicit NSWindowPlaySound(QWidget* parent = nullptr);
    ~NSWindowPlaySound() override;

    void LoadingData() override;
    void PlayerStatusFailed();
    void Clear() override;

    SoundPlayView* playView() const { return m_playView; }
    QLabel* LoadingText() const { return m_LoadingText; }
    LoadingSpinner* LoadAnimation() const { return m_LoadAnimation; }

protected:
    void showLoading() override;
    int loadDelayMs() const override { return 1000; }

private:
    QWidget* m_View = nullptr;
    QLabel* m_LoadingText = nullptr;
    LoadingSpinner* m_LoadAnimation = nullptr;
    SoundPlayView* m_playView = nullptr;
};
