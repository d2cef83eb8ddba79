#include "Preview/NSPerViewWindow.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QUrl>
#include <cstdio>

#include "App/Configuration.h"
#include "App/ControlTweaks.h"
#include "App/NSLanguageText.h"
#include "App/core/StringHelpers.h"
#include "App/core/TextFormat.h"
#include "DiskLib/NSVirtualDiskManage.h"
#include "file_support/common/FileSupportManager.h"
#include "Preview/NSHexWindow.h"
#include "Preview/NSPerView.h"
#include "Preview/core/FoundFileReads.h"
#include "Preview/core/HexLayout.h"
#include "Preview/core/OpenWithGuard.h"

namespace {

constexpr int kWidth = 720, kHeight = 540;

class DesktopOpenWith : public OpenWithDialogs {
public:
    bool askOpen(QWidget* window, const QString& name) override
    {
        QMessageBox box(QMessageBox::Question, QString(),
                        QString::fromStdString(FormatText(NSLanguageText::Message("OpenWithDefaultAppAsk"), {name.toStdString()})),
                        QMessageBox::NoButton, window);
        QAbstractButton* ok = box.addButton(QString::fromStdString(NSLanguageText::RecoveryView("OKBt")), QMessageBox::AcceptRole);
        box.addButton(QString::fromStdString(NSLanguageText::RecoveryView("CancelBt")), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == ok;
    }
    void tellRefused(QWidget* window, const QString& name) override
    {
        QMessageBox box(QMessageBox::Warning, QString(),
                        QString::fromStdString(FormatText(NSLanguageText::Message("OpenWithDefaultAppRefused"), {name.toStdString()})),
                        QMessageBox::NoButton, window);
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
    }
    bool open(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

// The kinds the copy's bytes and its name are recognised as, each with all it inherits from.
std::vector<std::string> contentTypes(const QString& path, const QString& name)
{
    const QMimeDatabase db;
    std::vector<std::string> out;
    for (const QMimeType& type : {db.mimeTypeForFile(path, QMimeDatabase::MatchContent),
                                  db.mimeTypeForFile(name, QMimeDatabase::MatchExtension),
                                  db.mimeTypeForFile(path)}) {
        out.push_back(type.name().toStdString());
        for (const QString& parent : type.allAncestors())
            out.push_back(parent.toStdString());
    }
    return out;
}

} // namespace

NSPerViewWindow::NSPerViewWindow(QWidget* parent)
    : PreviewWindow(kWidth, kHeight, parent), m_scratch(NSVirtualDiskManage::shareInstance().processRoot()),
      m_dialogs(std::make_unique<DesktopOpenWith>())
{
    m_View = new QWidget(this);
    m_View->setGeometry(0, 0, kWidth, kHeight - 44);
    m_PerView = new NSPerView(m_View);
    m_PerView->setGeometry(0, 0, m_View->width(), m_View->height());
    m_Text = new QLabel(this);
    m_Text->setTextFormat(Qt::PlainText);
    m_Text->setAlignment(Qt::AlignCenter);
    m_Text->setGeometry(20, (kHeight - 44) / 2 - 12, kWidth - 40, 24);
    m_Text->hide();
    m_button = new QPushButton(this);
    m_button->setFocusPolicy(Qt::NoFocus);
    setBottomUpFrame(m_button, 12, 10, 260, 24);
    connect(m_button, &QPushButton::clicked, this, &NSPerViewWindow::openWithDefaultApplication);
    m_HexBT = makeHexButton(kWidth - 92, 10, 80, 24);
    connect(m_HexBT, &QPushButton::clicked, this, &NSPerViewWindow::HexBTEvent);
    m_DeleteFileTimer.setSingleShot(true);
    m_DeleteFileTimer.setInterval(15000);
    connect(&m_DeleteFileTimer, &QTimer::timeout, this, [this] {
        if (!m_handedOn)
            DeleteFileEvent();
    });
    setLanguageTexts();
}

NSPerViewWindow::~NSPerViewWindow() { DeleteFileEvent(); }

NSPerViewWindow& NSPerViewWindow::shareInstance()
{
    static NSPerViewWindow* window = [] {
        auto* w = new NSPerViewWindow;
        // No page closes this one: it does what the page's close operation does. This runs
        // inside its own close event, where hiding is all that closing it would do.
        connect(w, &PreviewWindow::closeClicked, w, [w] {
            w->Clear();
            w->hide();
        });
        return w;
    }();
    return *window;
}

void NSPerViewWindow::setLanguageTexts()
{
    m_button->setText(uiText("OpenWithDefaultApp"));
    m_HexBT->setText(uiText("HexBt"));
    setTextColor(m_HexBT, Qt::black);
}

bool NSPerViewWindow::isPrviewAudio(const std::string& ext)
{
    // The sound list of the file-type support, compared exactly.
    return FileSupportManager::isPreviewAudio(ext);
}

bool NSPerViewWindow::writeCopy()
{
    const std::optional<std::string> folder = m_scratch.CreateFile();
    if (!folder)
        return false;
    NSVirtualDiskManage& disk = NSVirtualDiskManage::shareInstance();
    if (!disk.isDisk())
        return true;
    // Bytes past the scratch area's size are not copied: the viewer sees the file cut.
    const size_t size = size_t(std::min<uint64_t>(_Data.size(), disk.VirtualDiskSizeByte()));
    if (_Data.empty() || !m_scratch.writeFile(*folder, _FileName, _Data.data(), size)) {
        const std::string path = _Data.empty() ? *folder + "/." + _FileName : m_scratch.strFilePath();
        std::printf("【日志】[PreView] FileSaveFailure : %s\n", path.c_str());
        std::fflush(stdout);
        return true;
    }
    m_PerView->ShowResources(QString::fromStdString(m_scratch.strFilePath()), QString::fromStdString(_FileName));
    m_DeleteFileTimer.start();
    return true;
}

void NSPerViewWindow::PreviewData(const std::string& name, std::vector<uint8_t> data, uint64_t fullSize, QWidget* showid)
{
    showWindow(showid);
    DeleteFileEvent();
    m_handedOn = false;
    _Data = std::move(data);
    _FileName = name;
    m_fullSize = fullSize;
    setWindowTitle(QString::fromStdString(previewWindowTitle(name, fullSize)));
    m_button->setVisible(!isPrviewAudio(Suffix(name)));
    if (!writeCopy()) {
        m_Text->setText(QString::fromUtf8(Configuration::shareInstance().getLanguage() == 1
                                              ? "QuickLook 加载失败,请稍后重试！"
                                              : "QuickLook Loading Failure！"));
        m_Text->show();
        return;
    }
    m_Text->hide();
    m_Text->setText(bundleName());
    setTextColour(m_Text, loadedNameColour());
}

void NSPerViewWindow::HexBTEvent()
{
    const std::vector<uint8_t> head(_Data.begin(), _Data.begin() + std::min(_Data.size(), kHexShownBytes));
    NSHexWindow::shareInstance().ShowData(_FileName, head, m_fullSize, this);
    closeWindow();
}

void NSPerViewWindow::Clear() { DeleteFileEvent(); }

void NSPerViewWindow::DeleteFileEvent()
{
    m_DeleteFileTimer.stop();
    m_scratch.DeleteFileEvent();
}

void NSPerViewWindow::openWithDefaultApplication()
{
    const QString name = QString::fromStdString(_FileName);
    const bool haveCopy = !m_scratch.strFilePath().empty() && QFile::exists(QString::fromStdString(m_scratch.strFilePath()));
    if (!haveCopy && !writeCopy())
        return;
    const QString path = QString::fromStdString(m_scratch.strFilePath());
    if (path.isEmpty() || !QFile::exists(path))
        return;
    if (!mayOpenWithDefaultApplication(_FileName, contentTypes(path, name))) {
        m_dialogs->tellRefused(this, name);
        return;
    }
    if (!m_dialogs->askOpen(this, name))
        return;
    // The other program may read the copy at any time: it stays until the window closes.
    m_handedOn = true;
    m_DeleteFileTimer.stop();
    m_dialogs->open(path);
}

void NSPerViewWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setLanguageTexts();
    PreviewWindow::changeEvent(event);
}
