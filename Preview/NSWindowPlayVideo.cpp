#include "Preview/NSWindowPlayVideo.h"

#include <QLabel>
#include <QPushButton>

#include "DiskLib/NSVirtualDiskManage.h"
#include "Preview/MediaBackend.h"

namespace {
constexpr int kWidth = 480, kHeight = 300;
const char kCopyFailure[] = "QuickLook Loading Failure！";
} // namespace

NSWindowPlayVideo::NSWindowPlayVideo(QWidget* parent)
    : PlayerPreviewWindow(kWidth, kHeight, QRect(0, 0, kWidth, kHeight), parent),
      m_scratch(NSVirtualDiskManage::shareInstance().processRoot())
{
    m_HexBT = makeHexButton(12, kHeight - 20, 80, 20);
    connect(m_HexBT, &QPushButton::clicked, this, &FilePreviewWindow::HexBTEvent);
    m_DeleteFileTimer.setSingleShot(true);
    m_DeleteFileTimer.setInterval(25000);
    connect(&m_DeleteFileTimer, &QTimer::timeout, this, [this] {
        // The player may open the copy again (after the end, on a seek): it goes with the window.
        if (!m_playView)
            DeleteFileEvent();
    });
}

NSWindowPlayVideo::~NSWindowPlayVideo() { Clear(); }

void NSWindowPlayVideo::placeHexButton()
{
    m_HexBT->move(width() - m_HexBT->width() - 2, m_HexBT->y());
}

void NSWindowPlayVideo::ShowFilePreview(const QString& path, QWidget* showWindow)
{
    this->showWindow(showWindow);
    m_playsCopy = false;
    openAsset(path);
}

void NSWindowPlayVideo::LoadingData()
{
    m_playsCopy = true;
    const FileBytes bytes = rawBytes();
    stopLoadAnimation();
    if (!bytes || bytes->empty()) {
        showFailure(messageText("FileIsNoExists"));
        placeHexButton();
        return;
    }
    NSVirtualDiskManage& disk = NSVirtualDiskManage::shareInstance();
    const std::optional<std::string> folder = m_scratch.CreateFile();
    if (!folder) {
        showFailure(QString::fromUtf8(kCopyFailure));
        return;
    }
    if (!disk.isDisk() || !m_scratch.writeFile(*folder, _FileData->FileName, bytes->data(), bytes->size())) {
        showFailure(messageText("FileIsNoExists"));
        placeHexButton();
        return;
    }
    m_DeleteFileTimer.start();
    openAsset(QString::fromStdString(m_scratch.strFilePath()));
}

void NSWindowPlayVideo::openAsset(const QString& path)
{
    dropAsset();
    dropPlayView();
    m_asset = mediaBackendFactory()();
    connect(m_asset.get(), &MediaBackend::loaded, this, &NSWindowPlayVideo::assetLoaded);
    connect(m_asset.get(), &MediaBackend::failed, this, &NSWindowPlayVideo::noVideo);
    m_asset->openFile(path);
}

void NSWindowPlayVideo::assetLoaded()
{
    if (!m_asset)
        return;
    if (!m_asset->hasVideo()) {
        noVideo();
        return;
    }
    // The grown window's top edge moves up by 35 points against a centred placement.
    const QRect f = geometry();
    setGeometry(f.x() + (f.width() - 800) / 2, f.y() + (f.height() - 600) / 2, 800, 670);
    m_View->setGeometry(0, 0, 800, 670);
    m_LoadingText->setGeometry(20, 670 / 2, 760, 24);
    m_playView = new XSMediaPlayer(QRect(0, 670 - 650, 800, 650), m_View);
    m_playView->setDelegate(this);
    m_playView->show();
    m_asset->disconnect(this);
    m_playView->setVideoAsset(std::move(m_asset));
    m_HexBT->raise();
    if (m_playsCopy)
        placeHexButton();
}

void NSWindowPlayVideo::noVideo()
{
    dropAsset();
    showFailure(messageText("FileIsNoExists"));
    if (m_playsCopy)
        placeHexButton();
}

void NSWindowPlayVideo::dropAsset()
{
    // Its own news may be what brings us here: it goes once that is over.
    if (m_asset) {
        m_asset->disconnect(this);
        m_asset.release()->deleteLater();
    }
}

void NSWindowPlayVideo::PlayerStatusFailed()
{
    if (m_playView)
        m_playView->hide();
    showFailure(messageText("FileIsNoExists"));
}

void NSWindowPlayVideo::Clear()
{
    _FileData.reset();
    _RecoverFileDeletel.reset();
    _FileSupportManager.reset();
    _DiskItem.reset();
    m_loadTimer.stop();
    dropAsset();
    dropPlayView();
    DeleteFileEvent();
}

void NSWindowPlayVideo::dropPlayView()
{
    if (m_playView) {
        m_playView->del();
        delete m_playView;
        m_playView = nullptr;
    }
}

void NSWindowPlayVideo::DeleteFileEvent()
{
    m_DeleteFileTimer.stop();
    m_scratch.DeleteFileEvent();
}
