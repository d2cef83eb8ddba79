#include "Preview/NSPreViewImage.h"

#include <QLabel>
#include <QPushButton>

#include "App/Appearance.h"
#include "Preview/PictureView.h"

NSPreViewImage::NSPreViewImage(QWidget* parent) : FilePreviewWindow(640, 480, parent)
{
    setBackgroundColour(Qt::white);
    m_PreViewImage = new PictureView(this);
    setBottomUpFrame(m_PreViewImage, 0, 40, 640, 440);
    m_Text = new QLabel(this);
    m_Text->setTextFormat(Qt::PlainText);
    setBottomUpFrame(m_Text, 16, 10, 480, 20);
    m_HexBT = makeHexButton(640 - 90, 8, 80, 24);
    connect(m_HexBT, &QPushButton::clicked, this, &FilePreviewWindow::HexBTEvent);
}

void NSPreViewImage::showLoading()
{
    m_Text->setText(uiText("Loading"));
    m_Text->show();
    // Read once: the colours stay as they are when the window opens.
    const bool light = openedLight();
    setButtonFace(m_HexBT, light ? QColor(246, 246, 247) : QColor(62, 63, 65), light ? QColor(Qt::black) : QColor(Qt::white));
    setBackgroundColour(light ? QColor(Qt::white) : darkPanelColour());
    setTextColour(m_Text, light ? QColor(Qt::black) : QColor(Qt::white));
}

void NSPreViewImage::LoadingData()
{
    const PreviewPtr preview = previewObject();
    QImage picture;
    if (preview && preview->kind == PreviewObject::Kind::Picture)
        picture = QImage::fromData(preview->bytes.data(), int(preview->bytes.size()), "PNG");
    if (picture.isNull()) {
        m_Text->setText(messageText("FileIsNoExists"));
        return;
    }
    m_PreViewImage->setPicture(picture, preview->displayScale);
    m_Text->setText(bundleName());
    setTextColour(m_Text, loadedNameColour());
}
