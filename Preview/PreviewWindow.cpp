#include "Preview/PreviewWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "App/Appearance.h"
#include "App/ApplicationNames.h"
#include "App/ControlTweaks.h"
#include "App/NSLanguageText.h"
#include "App/core/StringHelpers.h"
#include "Preview/LoadingSpinner.h"
#include "Preview/NSHexWindow.h"
#include "Preview/core/FoundFileReads.h"
#include "Preview/core/HexLayout.h"

QColor loadedNameColour()
{
    QColor c;
    c.setRgbF(118 / 255.0, 214 / 255.0, 1.0, 0.68);
    return c;
}

QString bundleName() { return applicationDisplayName(); }

QString uiText(const std::string& key) { return QString::fromStdString(NSLanguageText::UiText(key)); }

QString messageText(const std::string& key) { return QString::fromStdString(NSLanguageText::Message(key)); }

PreviewWindow::PreviewWindow(int width, int height, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    resize(width, height);
    setAutoFillBackground(true);
}

void PreviewWindow::showWindow(QWidget* sender)
{
    if (!isVisible()) {
        const QWidget* over = sender ? sender->window() : nullptr;
        const QRect area = over ? over->frameGeometry()
                                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                     : QRect(0, 0, 1280, 800));
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    m_closing = false;
    // The window takes its opener's appearance; a background of its own stays.
    m_openedLight = isLightAppearance(sender ? sender : this);
    if (sender) {
        QPalette p = sender->palette();
        if (m_background.isValid())
            p.setColor(QPalette::Window, m_background);
        setPalette(p);
    }
    show();
    raise();
    activateWindow();
}

void PreviewWindow::closeWindow()
{
    m_closing = true;
    close();
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing || m_closesItself) {
        QWidget::closeEvent(event);
        return;
    }
    // The window's own close button: whoever opened it closes it, as before the next preview.
    event->ignore();
    emit closeClicked();
}

QPushButton* PreviewWindow::makeHexButton(int x, int y, int width, int height)
{
    auto* button = new QPushButton(uiText("HexBt"), this);
    // A light face for the black title, in both appearances.
    setButtonFace(button, QColor(246, 246, 247), Qt::black);
    button->setFocusPolicy(Qt::NoFocus);
    setBottomUpFrame(button, x, y, width, height);
    return button;
}

void PreviewWindow::setButtonFace(QPushButton* button, const QColor& face, const QColor& title)
{
    QPalette p = button->palette();
    p.setColor(QPalette::Button, face);
    button->setPalette(p);
    setTextColor(button, title);
}

void PreviewWindow::setBackgroundColour(const QColor& colour)
{
    m_background = colour;
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void PreviewWindow::setTextColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

void PreviewWindow::setBottomUpFrame(QWidget* widget, int x, int y, int width, int height)
{
    const int parentHeight = widget->parentWidget() ? widget->parentWidget()->height() : height;
    widget->setGeometry(x, parentHeight - y - height, width, height);
}

void FilePreviewWindow::ShowFilePreview(const NSFileDataPtr& entry, std::shared_ptr<RecoverFileDeletel> pRecoverFileDeletel,
                                        std::shared_ptr<FileSupportManager> pFileSupportManager, DiskItemPtr pDiskItem,
                                        QWidget* showWindow)
{
    this->showWindow(showWindow);
    _FileData = entry;
    _RecoverFileDeletel = std::move(pRecoverFileDeletel);
    _FileSupportManager = std::move(pFileSupportManager);
    _DiskItem = std::move(pDiskItem);
    showLoading();
    const std::string name = entry ? entry->FileName : std::string();
    setWindowTitle(QString::fromStdString(previewWindowTitle(name, entry ? foundFileSize(*entry) : 0)));
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(loadDelayMs());
    disconnect(&m_loadTimer, nullptr, this, nullptr);
    connect(&m_loadTimer, &QTimer::timeout, this, &FilePreviewWindow::LoadingData);
    m_loadTimer.start();
}

FileBytes FilePreviewWindow::rawBytes(uint64_t limit) const
{
    if (!_FileData || !_RecoverFileDeletel)
        return std::nullopt;
    return readFoundFile(*_FileData, *_RecoverFileDeletel, _DiskItem, limit);
}

PreviewPtr FilePreviewWindow::previewObject() const
{
    if (!_FileData || !_RecoverFileDeletel || !_FileSupportManager)
        return nullptr;
    return foundFilePreview(*_FileData, *_RecoverFileDeletel, *_FileSupportManager, _DiskItem);
}

std::vector<uint8_t> FilePreviewWindow::hexBytes(uint64_t& fullSize)
{
    fullSize = _FileData ? foundFileSize(*_FileData) : 0;
    FileBytes bytes = rawBytes(kHexShownBytes);
    return bytes ? std::move(*bytes) : std::vector<uint8_t>();
}

void FilePreviewWindow::HexBTEvent()
{
    uint64_t fullSize = 0;
    const std::vector<uint8_t> bytes = hexBytes(fullSize);
    NSHexWindow::shareInstance().ShowData(_FileData ? _FileData->FileName : std::string(), bytes, fullSize, this);
    Clear();
    closeWindow();
}

PlayerPreviewWindow::PlayerPreviewWindow(int width, int height, const QRect& view, QWidget* parent)
    : FilePreviewWindow(width, height, parent)
{
    setBackgroundColour(Qt::white);
    m_View = new QWidget(this);
    m_View->setGeometry(view);
    // Children of the view, so that the player added later lies over them.
    m_LoadingText = new QLabel(m_View);
    m_LoadingText->setTextFormat(Qt::PlainText);
    m_LoadingText->setAlignment(Qt::AlignCenter);
    setTextColour(m_LoadingText, Qt::black);
    m_LoadingText->setGeometry(20, view.height() / 2 + 14, view.width() - 40, 24);
    m_LoadAnimation = new LoadingSpinner(m_View);
    m_LoadAnimation->setGeometry(view.width() / 2 - 16, view.height() / 2 - 24, 32, 32);
    m_LoadAnimation->hide();
}

void PlayerPreviewWindow::showLoading()
{
    m_LoadingText->setText(uiText("Loading"));
    m_LoadingText->show();
    m_LoadAnimation->show();
    m_LoadAnimation->startAnimation();
}

void PlayerPreviewWindow::stopLoadAnimation()
{
    m_LoadAnimation->stopAnimation();
    m_LoadAnimation->hide();
}

void PlayerPreviewWindow::showFailure(const QString& text)
{
    m_LoadingText->setText(text);
    m_LoadingText->show();
}
