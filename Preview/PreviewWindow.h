// What every preview window shares: a window with a close button only; its own close button asks
// whoever opened it to close it (the result page runs the same close operation as before the next
// preview); the button that shows the file as hexadecimal; the status texts. The four windows of
// a found file (video, sound, picture, document) also share their entry call, the objects they
// read with, their title and the one-shot timer after which they load.
#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "ScanLib/FoundFiles.h"
#include "ScanLib/PreviewObject.h"
#include "ScanLib/ScanDelegates.h"

class FileSupportManager;
class LoadingSpinner;
class QLabel;
class QPushButton;
class RecoverFileDeletel;

// The calibrated blue of a status text that shows the program's name after a load.
QColor loadedNameColour();
// The program's name as the status texts show it.
QString bundleName();
// A language text as a QString.
QString uiText(const std::string& key);
QString messageText(const std::string& key);

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    PreviewWindow(int width, int height, QWidget* parent = nullptr);

    // Shows the window in front, over the sender's window.
    void showWindow(QWidget* sender);
    // Closes the window for good; its own close button only asks for this (closeClicked).
    void closeWindow();
    // Whether the opener was in the light appearance when the window was last shown.
    bool openedLight() const { return m_openedLight; }

signals:
    void closeClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The "HexBt" button with a black title at the frame given from the bottom-left corner.
    QPushButton* makeHexButton(int x, int y, int width, int height);
    void setBackgroundColour(const QColor& colour);
    static void setButtonFace(QPushButton* button, const QColor& face, const QColor& title);
    // For a window that is only hidden and shown again: its close button closes it at once.
    void setClosesItself(bool closes) { m_closesItself = closes; }
    static void setTextColour(QLabel* label, const QColor& colour);
    // A frame written from the bottom-left corner of the parent, as the layouts give them.
    static void setBottomUpFrame(QWidget* widget, int x, int y, int width, int height);

private:
    bool m_closing = false;
    bool m_closesItself = false;
    bool m_openedLight = true;
    QColor m_background;
};

// The video, sound, picture and document windows.
class FilePreviewWindow : public PreviewWindow {
    Q_OBJECT
public:
    using PreviewWindow::PreviewWindow;

    void ShowFilePreview(const NSFileDataPtr& entry, std::shared_ptr<RecoverFileDeletel> pRecoverFileDeletel,
                         std::shared_ptr<FileSupportManager> pFileSupportManager, DiskItemPtr pDiskItem,
                         QWidget* showWindow);
    // Reads the file and shows it; the load timer calls it once.
    virtual void LoadingData() = 0;
    // Shows the file's bytes in the hexadecimal view, then closes this window.
    void HexBTEvent();
    // Stops playing and deletes the scratch copy (the video and sound windows).
    virtual void Clear() {}

    QPushButton* HexBT() const { return m_HexBT; }

protected:
    // Set-up of the entry call before the timer: the loading text and its colours.
    virtual void showLoading() = 0;
    virtual int loadDelayMs() const = 0;
    // What the hexadecimal view gets: the raw bytes, read again (its first 1,920), by default.
    virtual std::vector<uint8_t> hexBytes(uint64_t& fullSize);
    // The raw bytes, at most limit of them.
    FileBytes rawBytes(uint64_t limit = std::numeric_limits<uint64_t>::max()) const;
    PreviewPtr previewObject() const;

    NSFileDataPtr _FileData;
    std::shared_ptr<RecoverFileDeletel> _RecoverFileDeletel;
    std::shared_ptr<FileSupportManager> _FileSupportManager;
    DiskItemPtr _DiskItem;
    QPushButton* m_HexBT = nullptr;
    QTimer m_loadTimer;
};

// The video and sound windows: a content view that takes the player, and the loading text and
// spinner under it while the file is read.
class PlayerPreviewWindow : public FilePreviewWindow {
    Q_OBJECT
public:
    // view: the frame of the content view in the window.
    PlayerPreviewWindow(int width, int height, const QRect& view, QWidget* parent = nullptr);

    QLabel* LoadingText() const { return m_LoadingText; }
    LoadingSpinner* LoadAnimation() const { return m_LoadAnimation; }
    QWidget* View() const { return m_View; }

protected:
    void showLoading() override;
    int loadDelayMs() const override { return 1000; }
    void stopLoadAnimation();
    // The loading text, now showing a failure.
    void showFailure(const QString& text);

    QWidget* m_View = nullptr;
    QLabel* m_LoadingText = nullptr;
    LoadingSpinner* m_LoadAnimation = nullptr;
};
