// The picture window: a found picture (among them PDF and Illustrator pages, Photoshop and camera
// raw files) decoded into its preview object and shown as large as the window allows. Its colours
// follow the appearance at the time it opens.
#pragma once

#include "Preview/PreviewWindow.h"

class PictureView;

class NSPreViewImage : public FilePreviewWindow {
    Q_OBJECT
public:
    explicit NSPreViewImage(QWidget* parent = nullptr);
    void LoadingData() override;

    PictureView* PreViewImage() const { return m_PreViewImage; }
    QLabel* Text() const { return m_Text; }

protected:
    void showLoading() override;
    int loadDelayMs() const override { return 500; }

private:
    PictureView* m_PreViewImage = nullptr;
    QLabel* m_Text = nullptr;
};
