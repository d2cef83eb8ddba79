// The Quick Look window, for every file no other window takes: the found file's bytes go into a
// scratch copy that the preview view shows and that goes again after 15 s. Its button opens the
// copy in the desktop's default application, after asking, and never for a launcher, program or
// script; a copy handed on that way stays until the window closes.
#pragma once

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "Preview/PreviewWindow.h"
#include "Preview/core/PreviewScratch.h"

class NSPerView;

// What opening a copy elsewhere asks and does; message boxes and the desktop by default.
class OpenWithDialogs {
public:
    virtual ~OpenWithDialogs() = default;
    virtual bool askOpen(QWidget* window, const QString& name) = 0;
    virtual void tellRefused(QWidget* window, const QString& name) = 0;
    virtual bool open(const QString& path) = 0;
};

class NSPerViewWindow : public PreviewWindow {
    Q_OBJECT
public:
    explicit NSPerViewWindow(QWidget* parent = nullptr);
    ~NSPerViewWindow() override;
    // One window for the whole program, beside the fresh ones the result page makes; its own
    // close button deletes its copy and hides it for the next call.
    static NSPerViewWindow& shareInstance();

    // name: the display name; data: the bytes the page read; fullSize: the file's whole size.
    void PreviewData(const std::string& name, std::vector<uint8_t> data, uint64_t fullSize, QWidget* showid);
    void HexBTEvent();
    void Clear();
    void DeleteFileEvent();
    // Opens the scratch copy in the default application (the window's button).
    void openWithDefaultApplication();
    static bool isPrviewAudio(const std::string& ext);

    void setOpenWithDialogs(std::unique_ptr<OpenWithDialogs> dialogs) { m_dialogs = std::move(dialogs); }
    NSPerView* PerView() const { return m_PerView; }
    QLabel* Text() const { return m_Text; }
    QPushButton* button() const { return m_button; }
    QPushButton* HexBT() const { return m_HexBT; }
    const PreviewScratch& scratch() const { return m_scratch; }
    bool deleteTimerActive() const { return m_DeleteFileTimer.isActive(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    bool writeCopy();
    void setLanguageTexts();

    NSPerView* m_PerView = nullptr;
    QWidget* m_View = nullptr;
    QLabel* m_Text = nullptr;
    QPushButton* m_button = nullptr;
    QPushButton* m_HexBT = nullptr;
    std::vector<uint8_t> _Data;
    std::string _FileName;
    uint64_t m_fullSize = 0;
    PreviewScratch m_scratch;
    QTimer m_DeleteFileTimer;
    bool m_handedOn = false;
    std::unique_ptr<OpenWithDialogs> m_dialogs;
};
