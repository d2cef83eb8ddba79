// The result page: the scan header on top, the prompt bar with the selection count and the
// switch to a deep scan, the three result trees on the left and the shown list on the right, as
// a table (list mode) or a grid of thumbnails (thumbnail mode), with the search field, the mode
// buttons and the select-all boxes. All rules live in ResultPageState; this class shows it and
// forwards clicks. Main thread only.
#pragma once

#include <QCheckBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "App/ColorViews.h"
#include "DiskLib/DiskItem.h"
#include "Preview/core/PreviewDispatch.h"
#include "Results/core/ResultPageState.h"
#include "Results/core/ThumbnailPlan.h"
#include "Wizard/core/RecoveryHeadController.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTabWidget;
class QVBoxLayout;
class FileListModel;
class FileSupportManager;
class NSPerViewWindow;
class NSPreViewDocument;
class NSPreViewImage;
class NSWindowPlaySound;
class NSWindowPlayVideo;
class IOScanNotesWindow;
class NSViewOutlineView;
class RecoverFileDeletel;
class RecoveryFileThumbnailItem;
class ThumbnailListModel;
class ThumbnailLoader;

// The main window's side of the page; every call is optional.
class NSViewControllerRecoveryDelegate {
public:
    virtual ~NSViewControllerRecoveryDelegate() = default;
    virtual void StartSearchFileNotify() {}
    virtual void EndSearchFileNotify() {}
};

// What saving the results asks the user; message boxes and the save panel by default.
class ScanRecordSaveDialogs {
public:
    virtual ~ScanRecordSaveDialogs() = default;
    // "SaveScanWhenScanning" with "OKBt" and "CancelBt": true for the first button.
    virtual bool askSaveWhileScanning(QWidget* page) = 0;
    // The save panel for ".dat" files with the proposed name; nothing when it was cancelled.
    virtual std::optional<std::string> chooseSavePath(QWidget* page, const std::string& proposedName) = 0;
};

// A check box whose click turns an on box off and any other box on, as the select-all boxes do.
class SelectAllBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

class NSViewControllerRecovery : public QWidget, public NSViewRecoveryHeadDelegate, public TitleViewBackgroundViewDelegate {
    Q_OBJECT
public:
    // What a new scan hands on to the scan header, with the start point already aligned.
    struct ScanStart {
        DiskItemPtr disk;
        int64_t mode = 0;
        std::vector<std::string> categories;
        int64_t startPoint = 0, endPoint = 0;
        uint64_t offset = 0;
        std::optional<ScanResumeRecord> importFileInfo;
    };

    explicit NSViewControllerRecovery(QWidget* parent = nullptr);
    ~NSViewControllerRecovery() override;

    void setDelegate(NSViewControllerRecoveryDelegate* delegate) { m_delegate = delegate; }
    // The scan header shown on top of the page and its controller, which starts the scans and
    // hands the trees over; the page becomes the controller's delegate.
    void setScanHeader(QWidget* header, RecoveryHeadController* controller);
    // Where a new scan is handed on instead of the controller (tests).
    void setScanStarter(std::function<void(const ScanStart&)> starter) { m_scanStarter = std::move(starter); }
    // Stand-ins for the medium in tests; by default the disk's writers and the coordinator.
    void setThumbnailReaders(std::function<ThumbnailReaders(const DiskItemPtr&)> make);
    // The scan-record window the save goes to (the shared one by default), the questions it asks
    // and whether the coordinator's scan is paused or stopping (its flags by default).
    void setScanNotesWindow(IOScanNotesWindow* window) { m_scanNotesWindow = window; }
    void setSaveDialogs(std::unique_ptr<ScanRecordSaveDialogs> dialogs);
    void setScanPausedOrStopped(std::function<bool()> pausedOrStopped) { m_scanPausedOrStopped = std::move(pausedOrStopped); }

    void StartSearchFile(const DiskItemPtr& disk, int64_t mode, const std::vector<std::string>& categories,
                         int64_t startPoint, int64_t endPoint, uint64_t offset,
                         const std::optional<ScanResumeRecord>& importFileInfo = std::nullopt);
    // The switch button: the deleted-file scan gives way to a deep scan of the same disk and
    // types; the header restarts the scan, the page starts over as a deep scan's.
    void SwitchDeepScanBtEvent();
    // Saves the shown results with the disk and the scan position into a record file the user
    // chooses; a running scan is paused first, when the user agrees.
    void SaveScanData();
    // A record read back: continued when it is a deep scan that stopped inside its range (the
    // scan goes on filling the imported trees), otherwise shown as a finished scan.
    void ImportScanData(int64_t mode, const DiskItemPtr& disk, TreeRoots filePathData, TreeRoots fileTypeData,
                        TreeRoots fileTimeData, const std::vector<std::string>& arr, uint64_t offset,
                        uint64_t startScanPoint, uint64_t endScanPoint,
                        const std::optional<ScanResumeRecord>& importFileInfo);
    // NSViewRecoveryHeadDelegate: the controller holds its lock during RefreshScanFile, the only
    // place the page reads the live trees.
    void RefreshScanFile(TreeRoots& filePathData, TreeRoots& fileTypeData, TreeRoots& fileTimeData) override;
    void CompleteScanFile() override;
    void ClearData();
    void setLanguage(int64_t language);
    void UpdateViewDarkAqua();
    void setEnabled(bool enabled);
    // The prompt bar's drawing: its background, and the switch button kept at its right end.
    void drawRect(QPainter& painter, const QRect& dirty) override;

    // Buttons and boxes.
    void PathButtonEvent();
    void TypeButtonEvent();
    void TimeButtonEvent();
    void ThumbnailButtonEvent();
    void ListButtonEvent();
    void SelectAllNameButtonEvent();
    void SelectAllButtonEvent();
    void SearchEvent();

    // Previews, on the main thread: at most one window, chosen by the file's extension; every
    // way of asking (the list's preview button and double click, a tile's two clicks or its play
    // button) ends in PreviewEvent.
    void PreviewEvent(const NSFileDataPtr& entry);
    void PreviewHex(const NSFileDataPtr& entry);
    // A click in the list at nowMs (milliseconds since 1970): the second within 500 ms of a first
    // click opens the selected row's preview.
    void FileTypeSelectEvent(double nowMs);
    void ClosePlayVideo();
    void ClosePlaySound();
    void CloseOutlookPreview();
    void ClosePreViewImage();
    void CloseDocument();
    NSWindowPlayVideo* playVideoWindow() const;
    NSWindowPlaySound* playSoundWindow() const;
    NSPreViewImage* previewImageWindow() const;
    NSPreViewDocument* previewDocumentWindow() const;
    NSPerViewWindow* outlookPreviewWindow() const;

    // From the trees, the list and the grid.
    void SelectTreeListEvent(int64_t treeMode, uint32_t node);
    void SelectStateEvent(int64_t treeMode, uint32_t node, bool on);
    void ListCellAddRecovery(const NSFileDataPtr& f);
    void ListCellRemoveRecovery(const NSFileDataPtr& f);
    void ThumbnailItemAddRecovery(const NSFileDataPtr& f);
    void ThumbnailItemRemoveRecovery(const NSFileDataPtr& f);

    const ResultPageState& state() const { return m_state; }
    bool isThumbnailMode() const { return m_thumbnailMode; }
    const DiskItemPtr& diskItem() const { return m_DiskItem; }
    bool isDark() const;
    uint64_t nSelectFileAllSize() const { return m_nSelectFileAllSize; }
    QString promptText() const;

    // Parts, for the tests and the host.
    NSViewOutlineView* treeView(int64_t mode) const;
    QTableView* ShowFileList() const { return m_ShowFileList; }
    QListView* ShowThumbnailList() const { return m_ShowThumbnailList; }
    FileListModel* fileListModel() const { return m_fileListModel; }
    ThumbnailListModel* thumbnailModel() const { return m_thumbnailModel; }
    ThumbnailLoader* thumbnailLoader() const { return m_loader; }
    QCheckBox* SelecAllNameButton() const { return m_SelecAllNameButton; }
    QCheckBox* SelecAllButton() const { return m_SelecAllButton; }
    QLineEdit* Search() const { return m_Search; }
    QPushButton* PathButton() const { return m_PathButton; }
    QPushButton* TimeButton() const { return m_TimeButton; }
    QPushButton* SwitchDeepScanButton() const { return m_SwitchDeepScanButton; }
    QLabel* PreviewPrompt() const { return m_PreviewPrompt; }
    TitleViewBackgroundView* PromptView() const { return m_PromptView; }
    QPushButton* ThumbnailButton() const { return m_ThumbnailButton; }
    QPushButton* ListButton() const { return m_ListButton; }

signals:
    void previewRequested(const NSFileDataPtr& entry);

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildLayout();
    void showScanStart(int64_t mode);
    void dropResults();
    void reloadDataFileList(bool scrollToTop);
    void afterSelectionChange();
    void marksInView();
    void updateHeaderBoxes();
    void ShowSelectRecoveryPrompt();
    void ShowTypeBtColor();
    void cancelHiddenTiles();
    void RefreshButton();
    void showModeImages();
    void resetThumbnailReaders();

    ResultPageState m_state;
    NSViewControllerRecoveryDelegate* m_delegate = nullptr;
    std::function<void(const ScanStart&)> m_scanStarter;
    RecoveryHeadController* m_ScanFileView = nullptr;
    std::function<ThumbnailReaders(const DiskItemPtr&)> m_makeReaders;
    IOScanNotesWindow* m_scanNotesWindow = nullptr;
    std::unique_ptr<ScanRecordSaveDialogs> m_saveDialogs;
    std::function<bool()> m_scanPausedOrStopped;
    // A record shown without scanning: its categories and range, which the header does not hold.
    struct ShownRecord {
        std::vector<std::string> categories;
        uint64_t startPoint = 0, endPoint = 0;
    };
    std::optional<ShownRecord> m_shownRecord;
    DiskItemPtr m_DiskItem;
    std::shared_ptr<RecoverFileDeletel> m_RecoverFileDeletel;
    uint64_t m_nSelectFileAllSize = 0;
    bool m_thumbnailMode = true;

    QVBoxLayout* m_headerSlot = nullptr;
    TitleViewBackgroundView* m_PromptView = nullptr;
    QLabel* m_PreviewPrompt = nullptr;
    QLabel* m_SelectRecoveryPrompt = nullptr;
    QPushButton* m_SwitchDeepScanButton = nullptr;
    QPushButton* m_PathButton = nullptr;
    QPushButton* m_TypeButton = nullptr;
    QPushButton* m_TimeButton = nullptr;
    QTabWidget* m_TreeTabView = nullptr;
    NSViewOutlineView* m_trees[3] = {};
    QLineEdit* m_Search = nullptr;
    QPushButton* m_ThumbnailButton = nullptr;
    QPushButton* m_ListButton = nullptr;
    QStackedWidget* m_fileViews = nullptr;
    QTableView* m_ShowFileList = nullptr;
    QListView* m_ShowThumbnailList = nullptr;
    SelectAllBox* m_SelecAllNameButton = nullptr;
    SelectAllBox* m_SelecAllButton = nullptr;
    FileListModel* m_fileListModel = nullptr;
    ThumbnailListModel* m_thumbnailModel = nullptr;
    ThumbnailLoader* m_loader = nullptr;
    RecoveryFileThumbnailItem* m_tiles = nullptr;

    template <class Window>
    void closePreview(QPointer<Window>& window);
    template <class Window>
    void openFilePreview(QPointer<Window>& window, const NSFileDataPtr& entry, void (NSViewControllerRecovery::*close)());
    QPointer<NSWindowPlayVideo> _NSWindowPlayVideo;
    QPointer<NSWindowPlaySound> _NSWindowPlaySound;
    QPointer<NSPreViewImage> _NSPreViewImage;
    QPointer<NSPreViewDocument> _NSPreViewDocument;
    QPointer<NSPerViewWindow> _NSOutlookPerView;
    std::shared_ptr<FileSupportManager> _FileSupportManager;
    DoubleClickGate m_SelectPreviewEventTime;
};
