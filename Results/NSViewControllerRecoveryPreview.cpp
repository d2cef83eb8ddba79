// The result page's previews: which window a found file opens, and closing the open one first.
#include <QItemSelectionModel>
#include <QTableView>

#include "DiskLib/NSVirtualDiskManage.h"
#include "file_support/common/FileSupportManager.h"
#include "Preview/NSHexWindow.h"
#include "Preview/NSPerViewWindow.h"
#include "Preview/NSPreViewDocument.h"
#include "Preview/NSPreViewImage.h"
#include "Preview/NSWindowPlaySound.h"
#include "Preview/NSWindowPlayVideo.h"
#include "Preview/core/FoundFileReads.h"
#include "Preview/core/HexLayout.h"
#include "Results/FileListModel.h"
#include "Results/NSViewControllerRecovery.h"

template <class Window>
void NSViewControllerRecovery::closePreview(QPointer<Window>& window)
{
    if (!window)
        return;
    if constexpr (requires(Window& w) { w.Clear(); })
        window->Clear();
    window->closeWindow();
    window->deleteLater();
    window = nullptr;
}

NSWindowPlayVideo* NSViewControllerRecovery::playVideoWindow() const { return _NSWindowPlayVideo; }

NSWindowPlaySound* NSViewControllerRecovery::playSoundWindow() const { return _NSWindowPlaySound; }

NSPreViewImage* NSViewControllerRecovery::previewImageWindow() const { return _NSPreViewImage; }

NSPreViewDocument* NSViewControllerRecovery::previewDocumentWindow() const { return _NSPreViewDocument; }

NSPerViewWindow* NSViewControllerRecovery::outlookPreviewWindow() const { return _NSOutlookPerView; }

void NSViewControllerRecovery::ClosePlayVideo() { closePreview(_NSWindowPlayVideo); }

void NSViewControllerRecovery::ClosePlaySound() { closePreview(_NSWindowPlaySound); }

void NSViewControllerRecovery::CloseOutlookPreview() { closePreview(_NSOutlookPerView); }

void NSViewControllerRecovery::ClosePreViewImage() { closePreview(_NSPreViewImage); }

void NSViewControllerRecovery::CloseDocument() { closePreview(_NSPreViewDocument); }

template <class Window>
void NSViewControllerRecovery::openFilePreview(QPointer<Window>& window, const NSFileDataPtr& entry,
                                               void (NSViewControllerRecovery::*close)())
{
    window = new Window(this);
    window->ShowFilePreview(entry, m_RecoverFileDeletel, _FileSupportManager, m_DiskItem, this);
    connect(window.data(), &PreviewWindow::closeClicked, this, close);
}

void NSViewControllerRecovery::PreviewEvent(const NSFileDataPtr& entry)
{
    ClosePlayVideo();
    ClosePlaySound();
    CloseOutlookPreview();
    ClosePreViewImage();
    CloseDocument();
    NSHexWindow::shareInstance().closeWindow();
    if (!entry)
        return;
    if (!_FileSupportManager)
        _FileSupportManager = std::make_shared<FileSupportManager>();
    switch (choosePreviewWindow(entry->FileName)) {
    case PreviewWindowKind::Hex: PreviewHex(entry); break;
    case PreviewWindowKind::Video:
        openFilePreview(_NSWindowPlayVideo, entry, &NSViewControllerRecovery::ClosePlayVideo);
        break;
    case PreviewWindowKind::Sound:
        openFilePreview(_NSWindowPlaySound, entry, &NSViewControllerRecovery::ClosePlaySound);
        break;
    case PreviewWindowKind::Picture:
        openFilePreview(_NSPreViewImage, entry, &NSViewControllerRecovery::ClosePreViewImage);
        break;
    case PreviewWindowKind::Document:
        openFilePreview(_NSPreViewDocument, entry, &NSViewControllerRecovery::CloseDocument);
        break;
    case PreviewWindowKind::QuickLook: {
        // Read first: the page waits while the file comes off the disk. No more than the scratch
        // area takes is read, and the title keeps the file's whole size.
        FileBytes bytes = readFoundFile(*entry, *m_RecoverFileDeletel, m_DiskItem,
                                        NSVirtualDiskManage::shareInstance().VirtualDiskSizeByte());
        const uint64_t size = bytes ? foundFileSize(*entry) : 0;
        _NSOutlookPerView = new NSPerViewWindow(this);
        _NSOutlookPerView->PreviewData(entry->FileName, bytes ? std::move(*bytes) : std::vector<uint8_t>(), size, this);
        connect(_NSOutlookPerView.data(), &PreviewWindow::closeClicked, this,
                &NSViewControllerRecovery::CloseOutlookPreview);
        break;
    }
    }
}

void NSViewControllerRecovery::PreviewHex(const NSFileDataPtr& entry)
{
    // Only the rows the view shows are read; the title gives the file's whole size.
    const FileBytes bytes = readFoundFile(*entry, *m_RecoverFileDeletel, m_DiskItem, kHexShownBytes);
    NSHexWindow::shareInstance().ShowData(entry->FileName, bytes ? *bytes : std::vector<uint8_t>(),
                                          bytes ? foundFileSize(*entry) : 0, this);
}

void NSViewControllerRecovery::FileTypeSelectEvent(double nowMs)
{
    if (!m_SelectPreviewEventTime.click(nowMs))
        return;
    // A click below the rows selects none, and then nothing opens.
    const QModelIndexList rows = m_ShowFileList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    if (NSFileDataPtr f = m_fileListModel->entry(rows.front().row()))
        PreviewEvent(f);
}
