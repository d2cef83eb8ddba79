// The sound window: the found sound's bytes, and the cover picture of its preview object, go
// straight to a 600 x 160 player view; no scratch copy is written.
#pragma once

#include "Preview/PreviewWindow.h"

class SoundPlayView;

class NSWindowPlaySound : public PlayerPreviewWindow {
    Q_OBJECT
public:
    explicit NSWindowPlaySound(QWidget* parent = nullptr);
    ~NSWindowPlaySound() override;

    void LoadingData() override;
    void PlayerStatusFailed();
    void Clear() override;

    SoundPlayView* playView() const { return m_playView; }

private:
    SoundPlayView* m_playView = nullptr;
};
