#include "Results/NSViewControllerRecovery.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <unordered_set>

#include "App/Appearance.h"
#include "App/ControlTweaks.h"
#include "App/TableRowViews.h"
#include "App/NSLanguageText.h"
#include "App/QtStringHelpers.h"
#include "Results/FileListModel.h"
#include "Results/IOScanNotesWindow.h"
#include "Results/NSViewOutlineView.h"
#include "Results/RecoveryFileThumbnailItem.h"
#include "Results/ThumbnailListModel.h"
#include "Results/ThumbnailLoader.h"
#include "ScanLib/RecoverFileDeletel.h"
#include "ScanLib/ScanManager.h"
#include "Wizard/core/ScanResumeRecord.h"

namespace {

const QColor kAccent(0, 136, 211);

QString tr8(const std::string& s)
{
    return QString::fromStdString(s);
}

void setBackground(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    const bool dark = c.lightness() < 128;
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Text, dark ? QColor(Qt::white) : QColor(Qt::black));
    // Check box outlines are drawn from the window colour; keep them visible on a dark list.
    p.setColor(QPalette::Window, dark ? QColor(150, 150, 152) : QColor(239, 239, 239));
    w->setPalette(p);
}

class PanelSaveDialogs : public ScanRecordSaveDialogs {
public:
    bool askSaveWhileScanning(QWidget* page) override
    {
        QMessageBox box(QMessageBox::Information, QString(), tr8(NSLanguageText::Message("SaveScanWhenScanning")),
                        QMessageBox::NoButton, page->window());
        QAbstractButton* ok = box.addButton(tr8(NSLanguageText::RecoveryView("OKBt")), QMessageBox::AcceptRole);
        box.addButton(tr8(NSLanguageText::RecoveryView("CancelBt")), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == ok;
    }

    std::optional<std::string> chooseSavePath(QWidget* page, const std::string& proposedName) override
    {
        QFileDialog panel(page->window(), tr8(NSLanguageText::UiText("SaveScanBt")));
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setFileMode(QFileDialog::AnyFile);
        panel.setNameFilters({QStringLiteral("*.dat"), QStringLiteral("*")});
        panel.setDefaultSuffix(QStringLiteral("dat"));
        panel.selectFile(tr8(proposedName));
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
            return std::nullopt;
        return panel.selectedFiles().front().toStdString();
    }
};

} // namespace

void SelectAllBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

NSViewControllerRecovery::NSViewControllerRecovery(QWidget* parent)
    : QWidget(parent), m_RecoverFileDeletel(std::make_shared<RecoverFileDeletel>())
{
    m_makeReaders = [this](const DiskItemPtr& disk) { return DefaultThumbnailReaders(m_RecoverFileDeletel, disk); };
    m_saveDialogs = std::make_unique<PanelSaveDialogs>();
    m_scanPausedOrStopped = [] {
        ScanManager& sm = ScanManager::shareInstance();
        return sm.isPause() || sm.isStop();
    };
    m_loader = new ThumbnailLoader(this);
    buildLayout();
    m_SwitchDeepScanButton->hide();
    ThumbnailButtonEvent();
    ShowSelectRecoveryPrompt();
    ShowTypeBtColor();
    UpdateViewDarkAqua();
}

NSViewControllerRecovery::~NSViewControllerRecovery()
{
    // The loader's jobs end before the models and the state they report into.
    delete m_loader;
    m_loader = nullptr;
}

void NSViewControllerRecovery::buildLayout()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_headerSlot = new QVBoxLayout;
    page->addLayout(m_headerSlot);

    m_PromptView = new TitleViewBackgroundView(this);
    m_PromptView->setObjectName("PromptView");
    m_PromptView->setDelegate(this);
    m_PromptView->setFixedHeight(34);
    auto* prompt = new QHBoxLayout(m_PromptView);
    prompt->setContentsMargins(12, 4, 10, 4);
    m_SelectRecoveryPrompt = new QLabel(m_PromptView);
    m_SelectRecoveryPrompt->setTextFormat(Qt::RichText); // our own count and size only
    m_PreviewPrompt = new QLabel(m_PromptView);
    m_PreviewPrompt->setTextFormat(Qt::PlainText);
    m_SwitchDeepScanButton = new QPushButton(m_PromptView);
    m_SwitchDeepScanButton->setStyleSheet("QPushButton { color: white; background: #0088d3; padding: 3px 10px; }");
    prompt->addWidget(m_SelectRecoveryPrompt);
    prompt->addSpacing(20);
    prompt->addWidget(m_PreviewPrompt);
    prompt->addStretch(1);
    // The switch button is placed by the bar's drawing, at its right end.
    m_SwitchDeepScanButton->setFixedHeight(24);
    page->addWidget(m_PromptView);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    page->addLayout(body, 1);

    // Left: the tree buttons over the three trees.
    auto* left = new QVBoxLayout;
    auto* treeButtons = new QHBoxLayout;
    m_TypeButton = new QPushButton(this);
    m_PathButton = new QPushButton(this);
    m_TimeButton = new QPushButton(this);
    for (QPushButton* b : {m_TypeButton, m_PathButton, m_TimeButton}) {
        b->setFlat(true);
        treeButtons->addWidget(b);
    }
    treeButtons->addStretch(1);
    left->addLayout(treeButtons);
    m_TreeTabView = new QTabWidget(this);
    m_TreeTabView->tabBar()->hide();
    m_TreeTabView->setDocumentMode(true);
    const int64_t modes[3] = {ResultPageState::TypeTree, ResultPageState::PathTree, ResultPageState::TimeTree};
    const char* labels[3] = {"类型", "路径", "类型"};
    for (int i = 0; i < 3; ++i) {
        auto* view = new NSViewOutlineView(m_state, modes[i], m_TreeTabView);
        m_trees[ResultPageState::index(modes[i])] = view;
        m_TreeTabView->addTab(view, QString::fromUtf8(labels[i]));
        connect(view, &NSViewOutlineView::SelectTreeListEvent, this, &NSViewControllerRecovery::SelectTreeListEvent);
        connect(view, &NSViewOutlineView::SelectStateEvent, this, &NSViewControllerRecovery::SelectStateEvent);
    }
    m_TreeTabView->setMinimumWidth(260);
    left->addWidget(m_TreeTabView, 1);
    body->addLayout(left, 0);

    // Right: search, mode buttons and select-all over the table or the grid.
    auto* right = new QVBoxLayout;
    auto* bar = new QHBoxLayout;
    m_SelecAllButton = new SelectAllBox(this);
    m_SelecAllButton->setTristate(true);
    m_SelecAllNameButton = new SelectAllBox(this);
    m_SelecAllNameButton->setTristate(true);
    bar->addWidget(m_SelecAllButton);
    bar->addWidget(m_SelecAllNameButton);
    bar->addStretch(1);
    m_ThumbnailButton = new QPushButton(this);
    m_ListButton = new QPushButton(this);
    m_ThumbnailButton->setObjectName("ThumbnailButton");
    m_ListButton->setObjectName("ListButton");
    // Borderless: each button is its picture and its title.
    for (QPushButton* b : {m_ThumbnailButton, m_ListButton}) {
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(16, 16));
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 2px; text-align: left; }"));
        bar->addWidget(b);
    }
    m_Search = new QLineEdit(this);
    m_Search->setClearButtonEnabled(true);
    m_Search->setFixedWidth(200);
    bar->addSpacing(20);
    bar->addWidget(m_Search);
    right->addLayout(bar);

    m_fileViews = new QStackedWidget(this);
    m_thumbnailModel = new ThumbnailListModel(m_state, this);
    m_ShowThumbnailList = new QListView(m_fileViews);
    m_ShowThumbnailList->setViewMode(QListView::IconMode);
    m_ShowThumbnailList->setMovement(QListView::Static);
    m_ShowThumbnailList->setResizeMode(QListView::Adjust);
    m_ShowThumbnailList->setUniformItemSizes(true);
    m_ShowThumbnailList->setGridSize(
        QSize(RecoveryFileThumbnailItem::kTileWidth + 8, RecoveryFileThumbnailItem::kTileHeight + 8));
    m_ShowThumbnailList->setSelectionMode(QAbstractItemView::NoSelection);
    m_ShowThumbnailList->setModel(m_thumbnailModel);
    m_tiles = new RecoveryFileThumbnailItem(m_thumbnailModel, m_loader, this);
    m_ShowThumbnailList->setItemDelegate(m_tiles);
    m_fileViews->addWidget(m_ShowThumbnailList);

    m_fileListModel = new FileListModel(m_state, this);
    m_ShowFileList = new QTableView(m_fileViews);
    m_ShowFileList->setModel(m_fileListModel);
    m_ShowFileList->verticalHeader()->hide();
    m_ShowFileList->verticalHeader()->setDefaultSectionSize(24);
    m_ShowFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ShowFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ShowFileList->setShowGrid(false);
    m_ShowFileList->setWordWrap(false);
    m_ShowFileList->setTextElideMode(Qt::ElideMiddle);
    auto* rows = new BDTableRowView(m_ShowFileList);
    rows->setRowHeight(24);
    m_ShowFileList->setItemDelegate(rows);
    // The name takes the room the fixed columns leave; the header keeps these across reloads.
    QHeaderView* columns = m_ShowFileList->horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setMinimumSectionSize(40);
    const std::pair<int, int> fixed[] = {{FileListModel::ListSize, 90}, {FileListModel::ListType, 70},
                                         {FileListModel::ListTime, 150}, {FileListModel::ListPreview, 64}};
    auto layoutColumns = [columns, fixed] {
        columns->setSectionResizeMode(FileListModel::ListName, QHeaderView::Stretch);
        for (const auto& [column, width] : fixed) {
            columns->setSectionResizeMode(column, QHeaderView::Fixed);
            columns->resizeSection(column, width);
        }
    };
    layoutColumns();
    connect(m_fileListModel, &QAbstractItemModel::modelReset, columns, layoutColumns);
    m_fileViews->addWidget(m_ShowFileList);
    right->addWidget(m_fileViews, 1);
    body->addLayout(right, 1);

    connect(m_PathButton, &QPushButton::clicked, this, &NSViewControllerRecovery::PathButtonEvent);
    connect(m_TypeButton, &QPushButton::clicked, this, &NSViewControllerRecovery::TypeButtonEvent);
    connect(m_TimeButton, &QPushButton::clicked, this, &NSViewControllerRecovery::TimeButtonEvent);
    connect(m_ThumbnailButton, &QPushButton::clicked, this, &NSViewControllerRecovery::ThumbnailButtonEvent);
    connect(m_ListButton, &QPushButton::clicked, this, &NSViewControllerRecovery::ListButtonEvent);
    connect(m_SelecAllNameButton, &QCheckBox::clicked, this, &NSViewControllerRecovery::SelectAllNameButtonEvent);
    connect(m_SelecAllButton, &QCheckBox::clicked, this, &NSViewControllerRecovery::SelectAllButtonEvent);
    connect(m_Search, &QLineEdit::textChanged, this, &NSViewControllerRecovery::SearchEvent);
    connect(m_SwitchDeepScanButton, &QPushButton::clicked, this, &NSViewControllerRecovery::SwitchDeepScanBtEvent);

    connect(m_fileListModel, &FileListModel::checkRequested, this, [this](const NSFileDataPtr& f, bool on) {
        on ? ListCellAddRecovery(f) : ListCellRemoveRecovery(f);
    });
    connect(m_ShowFileList, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != FileListModel::ListPreview)
            FileTypeSelectEvent(double(QDateTime::currentMSecsSinceEpoch()));
        else if (NSFileDataPtr f = m_fileListModel->entry(index.row()))
            emit previewRequested(f);
    });
    connect(this, &NSViewControllerRecovery::previewRequested, this, &NSViewControllerRecovery::PreviewEvent);
    connect(m_tiles, &RecoveryFileThumbnailItem::ThumbnailItemAddRecovery, this,
            &NSViewControllerRecovery::ThumbnailItemAddRecovery);
    connect(m_tiles, &RecoveryFileThumbnailItem::ThumbnailItemRemoveRecovery, this,
            &NSViewControllerRecovery::ThumbnailItemRemoveRecovery);
    connect(m_tiles, &RecoveryFileThumbnailItem::SelectThumbnailItem, this,
            &NSViewControllerRecovery::previewRequested);
    connect(m_tiles, &RecoveryFileThumbnailItem::PlayPreviewFile, this, &NSViewControllerRecovery::previewRequested);
    connect(m_loader, &ThumbnailLoader::thumbnailReady, this,
            [this](const NSFileData* entry, int row, quint64 generation) {
                m_thumbnailModel->thumbnailArrived(entry, row, generation);
            });
    connect(m_ShowThumbnailList->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &NSViewControllerRecovery::cancelHiddenTiles);
}

void NSViewControllerRecovery::setScanHeader(QWidget* header, RecoveryHeadController* controller)
{
    if (header)
        m_headerSlot->addWidget(header);
    m_ScanFileView = controller;
    if (controller)
        controller->setDelegate(this);
}

void NSViewControllerRecovery::setThumbnailReaders(std::function<ThumbnailReaders(const DiskItemPtr&)> make)
{
    m_makeReaders = std::move(make);
    resetThumbnailReaders();
}

void NSViewControllerRecovery::setSaveDialogs(std::unique_ptr<ScanRecordSaveDialogs> dialogs)
{
    m_saveDialogs = std::move(dialogs);
}

void NSViewControllerRecovery::resetThumbnailReaders()
{
    m_loader->setReaders(m_makeReaders ? m_makeReaders(m_DiskItem) : ThumbnailReaders{});
}

NSViewOutlineView* NSViewControllerRecovery::treeView(int64_t mode) const
{
    return m_trees[ResultPageState::index(mode)];
}

void NSViewControllerRecovery::StartSearchFile(const DiskItemPtr& disk, int64_t mode,
                                               const std::vector<std::string>& categories, int64_t startPoint,
                                               int64_t endPoint, uint64_t offset,
                                               const std::optional<ScanResumeRecord>& importFileInfo)
{
    int64_t start = AlignStartPoint(startPoint, disk ? disk->MediaBlockSize : 0);
    m_DiskItem = disk;
    m_shownRecord.reset();
    resetThumbnailReaders();
    showScanStart(mode);
    if (m_scanStarter)
        m_scanStarter(ScanStart{disk, mode, categories, start, endPoint, offset, importFileInfo});
    else if (m_ScanFileView)
        m_ScanFileView->StartSearchFile(disk, mode, categories, start, endPoint, offset, importFileInfo);
    if (m_delegate)
        m_delegate->StartSearchFileNotify();
    UpdateViewDarkAqua();
}

void NSViewControllerRecovery::showScanStart(int64_t mode)
{
    m_state.startScan(mode);
    m_SwitchDeepScanButton->setVisible(mode == 0);
    m_PreviewPrompt->setVisible(mode != 0);
    ShowTypeBtColor();
    reloadDataFileList(true);
    ThumbnailButtonEvent();
    m_SelecAllButton->setCheckState(Qt::Unchecked);
    m_SelecAllNameButton->setCheckState(Qt::Unchecked);
    m_PathButton->setVisible(mode != 1);
    m_TimeButton->setVisible(mode != 1);
    ShowSelectRecoveryPrompt();
}

void NSViewControllerRecovery::dropResults()
{
    m_loader->cancelAll();
    m_loader->dropPictures();
    m_state.clear();
    m_shownRecord.reset();
    m_nSelectFileAllSize = 0;
    {
        QSignalBlocker block(m_Search);
        m_Search->clear();
    }
    for (NSViewOutlineView* t : m_trees)
        t->LoadData();
}

void NSViewControllerRecovery::SwitchDeepScanBtEvent()
{
    if (m_state.scanMode() != 0)
        return;
    if (m_ScanFileView)
        m_ScanFileView->SwitchDeepScan();
    // What the deleted-file scan found goes with its trees; nothing of it stays selected.
    dropResults();
    showScanStart(1);
    UpdateViewDarkAqua();
    if (m_delegate)
        m_delegate->StartSearchFileNotify();
}

void NSViewControllerRecovery::SaveScanData()
{
    const bool complete = !m_ScanFileView || m_ScanFileView->isScanComplete();
    if (!complete && !(m_scanPausedOrStopped && m_scanPausedOrStopped())) {
        if (!m_saveDialogs->askSaveWhileScanning(this))
            return;
        m_ScanFileView->Pause();
    }
    const std::string volume = m_DiskItem ? m_DiskItem->VolumeName : std::string();
    const std::optional<std::string> path =
        m_saveDialogs->chooseSavePath(this, volume.empty() ? std::string() : SafeRecordFileName(volume) + ".dat");
    if (!path)
        return;
    // The list then holds everything the scan filed before it paused, up to the saved position.
    if (!complete)
        m_ScanFileView->refresh();
    IOScanNotesWindow& window = m_scanNotesWindow ? *m_scanNotesWindow : IOScanNotesWindow::shareInstance();
    window.showWindow(this);
    const uint64_t position = complete ? 0 : m_ScanFileView->getScanResumePost();
    if (m_shownRecord || !m_ScanFileView)
        window.SaveScanFileInfo(m_state.allFiles(), m_DiskItem, m_state.scanMode(), *path, position,
                                m_shownRecord ? m_shownRecord->startPoint : 0,
                                m_shownRecord ? m_shownRecord->endPoint : 0,
                                m_shownRecord ? m_shownRecord->categories : std::vector<std::string>{});
    else
        window.SaveScanFileInfo(m_state.allFiles(), m_DiskItem, m_state.scanMode(), *path, position,
                                m_ScanFileView->getStartScanPoint(), m_ScanFileView->getEndScanPoint(),
                                m_ScanFileView->ScanFileType());
}

void NSViewControllerRecovery::ImportScanData(int64_t mode, const DiskItemPtr& disk, TreeRoots filePathData,
                                              TreeRoots fileTypeData, TreeRoots fileTimeData,
                                              const std::vector<std::string>& arr, uint64_t offset,
                                              uint64_t startScanPoint, uint64_t endScanPoint,
                                              const std::optional<ScanResumeRecord>& importFileInfo)
{
    if (disk && ResumesImportedScan(mode, !arr.empty(), offset, startScanPoint, endScanPoint, disk->MediaByteSize)) {
        dropResults();
        StartSearchFile(disk, mode, arr, static_cast<int64_t>(startScanPoint), static_cast<int64_t>(endScanPoint),
                        offset, importFileInfo);
        if (m_ScanFileView)
            m_ScanFileView->ImportScanFile(std::move(filePathData), std::move(fileTypeData), std::move(fileTimeData));
        return;
    }
    dropResults();
    m_DiskItem = disk;
    m_shownRecord = ShownRecord{arr, startScanPoint, endScanPoint};
    resetThumbnailReaders();
    m_state.startScan(mode);
    ThumbnailButtonEvent();
    m_SelecAllButton->setCheckState(Qt::Unchecked);
    m_SelecAllNameButton->setCheckState(Qt::Unchecked);
    m_PathButton->setVisible(mode != 1);
    m_TimeButton->setVisible(mode != 1);
    m_state.refresh(filePathData, fileTypeData, fileTimeData);
    for (NSViewOutlineView* t : m_trees)
        t->LoadData();
    ShowSelectRecoveryPrompt();
    ShowTypeBtColor();
    reloadDataFileList(true);
    if (m_ScanFileView)
        m_ScanFileView->ImportScanTitle(disk, mode, static_cast<int64_t>(m_state.allFiles().size()));
    m_SwitchDeepScanButton->hide();
    UpdateViewDarkAqua();
}

void NSViewControllerRecovery::RefreshScanFile(TreeRoots& filePathData, TreeRoots& fileTypeData,
                                               TreeRoots& fileTimeData)
{
    // The only place the live trees are read: the scan controller holds its lock meanwhile.
    bool shownChanged = m_state.refresh(filePathData, fileTypeData, fileTimeData);
    for (NSViewOutlineView* t : m_trees)
        t->LoadData();
    ShowTypeBtColor();
    if (shownChanged)
        reloadDataFileList(false);
    else {
        marksInView();
        updateHeaderBoxes();
    }
    ShowSelectRecoveryPrompt();
}

void NSViewControllerRecovery::CompleteScanFile()
{
    if (m_delegate)
        m_delegate->EndSearchFileNotify();
}

void NSViewControllerRecovery::ClearData()
{
    m_loader->cancelAll();
    m_loader->dropPictures();
    m_state.clear();
    m_DiskItem.reset();
    m_shownRecord.reset();
    resetThumbnailReaders();
    m_nSelectFileAllSize = 0;
    {
        QSignalBlocker block(m_Search);
        m_Search->clear();
    }
    for (NSViewOutlineView* t : m_trees)
        t->LoadData();
    reloadDataFileList(true);
    ShowSelectRecoveryPrompt();
    if (m_ScanFileView)
        m_ScanFileView->ClearData();
}

void NSViewControllerRecovery::reloadDataFileList(bool scrollToTop)
{
    m_loader->cancelAll();
    m_fileListModel->reload();
    m_thumbnailModel->reload();
    updateHeaderBoxes();
    if (scrollToTop) {
        m_ShowThumbnailList->scrollToTop();
        m_ShowFileList->scrollToTop();
    }
}

void NSViewControllerRecovery::marksInView()
{
    // Only the rows and tiles in view are told; the rest read the selection when drawn.
    auto range = [](QAbstractItemView* view, int size) {
        QRect area = view->viewport()->rect();
        QModelIndex first = view->indexAt(area.topLeft() + QPoint(1, 1));
        QModelIndex last = view->indexAt(area.bottomRight() - QPoint(1, 1));
        int a = first.isValid() ? first.row() : 0;
        // Past the last item indexAt finds nothing; a screen holds far fewer than 256 tiles.
        int b = last.isValid() ? last.row() : a + 256;
        return std::pair<int, int>(a, std::min(size - 1, std::max(a, b) + 64));
    };
    if (m_ShowFileList->isVisible()) {
        auto [a, b] = range(m_ShowFileList, m_fileListModel->size());
        m_fileListModel->marksChanged(a, b);
    }
    m_ShowFileList->viewport()->update();
    if (m_ShowThumbnailList->isVisible()) {
        auto [a, b] = range(m_ShowThumbnailList, m_thumbnailModel->size());
        m_thumbnailModel->marksChanged(a, b);
    }
    m_ShowThumbnailList->viewport()->update();
}

void NSViewControllerRecovery::afterSelectionChange()
{
    for (NSViewOutlineView* t : m_trees)
        t->CheckAllSelect();
    marksInView();
    updateHeaderBoxes();
    ShowSelectRecoveryPrompt();
}

void NSViewControllerRecovery::updateHeaderBoxes()
{
    std::optional<int32_t> s = m_state.headerState();
    if (!s)
        return; // an empty list leaves the boxes as they are
    Qt::CheckState c = *s == 1 ? Qt::Checked : *s == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
    m_SelecAllNameButton->setCheckState(c);
    m_SelecAllButton->setCheckState(c);
}

QString NSViewControllerRecovery::promptText() const
{
    return m_SelectRecoveryPrompt->text();
}

void NSViewControllerRecovery::ShowSelectRecoveryPrompt()
{
    ResultPageState::Prompt p = m_state.prompt(NSLanguageText::RecoveryView("SelectRecoveryPrompt"));
    m_nSelectFileAllSize = m_state.selectedBytes();
    m_SelectRecoveryPrompt->setText(TextColor(tr8(p.text), tr8(p.count), Qt::red, tr8(p.size), Qt::red));
}

void NSViewControllerRecovery::ShowTypeBtColor()
{
    const int64_t mode = m_state.treeMode();
    QColor on = isDark() ? QColor(Qt::white) : kAccent;
    auto paint = [&](QPushButton* b, bool current) {
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 8px; }")
                             .arg(current ? on.name() : QColor(Qt::darkGray).name()));
    };
    paint(m_TypeButton, mode == ResultPageState::TypeTree);
    paint(m_PathButton, mode == ResultPageState::PathTree);
    paint(m_TimeButton, mode == ResultPageState::TimeTree);
    m_TreeTabView->setCurrentWidget(treeView(mode));
}

void NSViewControllerRecovery::PathButtonEvent()
{
    m_state.setTreeMode(ResultPageState::PathTree);
    ShowTypeBtColor();
    reloadDataFileList(true);
}

void NSViewControllerRecovery::TypeButtonEvent()
{
    m_state.setTreeMode(ResultPageState::TypeTree);
    ShowTypeBtColor();
    reloadDataFileList(true);
}

void NSViewControllerRecovery::TimeButtonEvent()
{
    m_state.setTreeMode(ResultPageState::TimeTree);
    ShowTypeBtColor();
    reloadDataFileList(true);
}

void NSViewControllerRecovery::showModeImages()
{
    // The button of the mode shown takes its "1" picture, in its dark form in the dark.
    const bool light = !isDark();
    m_ThumbnailButton->setIcon(m_thumbnailMode ? appearanceIcon(QStringLiteral("v6-Recovery_thumbnail1"), light)
                                               : appearanceIcon(QStringLiteral("v6-Recovery_thumbnail"), true));
    m_ListButton->setIcon(m_thumbnailMode ? appearanceIcon(QStringLiteral("v6-Recovery_list"), true)
                                          : appearanceIcon(QStringLiteral("v6-Recovery_list1"), light));
    const QColor on = light ? kAccent : QColor(Qt::white), off = light ? QColor(Qt::darkGray) : QColor(170, 170, 170);
    setTextColor(m_ThumbnailButton, m_thumbnailMode ? on : off);
    setTextColor(m_ListButton, m_thumbnailMode ? off : on);
}

void NSViewControllerRecovery::ThumbnailButtonEvent()
{
    m_thumbnailMode = true;
    showModeImages();
    m_fileViews->setCurrentWidget(m_ShowThumbnailList);
    m_SelecAllNameButton->hide();
    m_SelecAllButton->show();
}

void NSViewControllerRecovery::ListButtonEvent()
{
    m_thumbnailMode = false;
    m_loader->cancelAll();
    showModeImages();
    m_fileViews->setCurrentWidget(m_ShowFileList);
    m_SelecAllNameButton->show();
    m_SelecAllButton->hide();
}

void NSViewControllerRecovery::SelectAllNameButtonEvent()
{
    m_state.selectShown(m_SelecAllNameButton->checkState() != Qt::Unchecked);
    afterSelectionChange();
}

void NSViewControllerRecovery::SelectAllButtonEvent()
{
    if (m_state.shown().empty()) {
        m_SelecAllButton->setCheckState(Qt::Unchecked);
        return;
    }
    m_state.selectShown(m_SelecAllButton->checkState() != Qt::Unchecked);
    afterSelectionChange();
}

void NSViewControllerRecovery::SearchEvent()
{
    m_state.search(m_Search->text().toStdString());
    reloadDataFileList(true);
}

void NSViewControllerRecovery::SelectTreeListEvent(int64_t treeMode, uint32_t node)
{
    m_state.clickNode(treeMode, node);
    reloadDataFileList(true);
}

void NSViewControllerRecovery::SelectStateEvent(int64_t treeMode, uint32_t node, bool on)
{
    m_state.selectNode(treeMode, node, on);
    afterSelectionChange();
}

void NSViewControllerRecovery::ListCellAddRecovery(const NSFileDataPtr& f)
{
    m_state.addFile(f);
    afterSelectionChange();
}

void NSViewControllerRecovery::ListCellRemoveRecovery(const NSFileDataPtr& f)
{
    m_state.removeFile(f.get());
    afterSelectionChange();
}

void NSViewControllerRecovery::ThumbnailItemAddRecovery(const NSFileDataPtr& f)
{
    m_state.addFile(f);
    afterSelectionChange();
}

void NSViewControllerRecovery::ThumbnailItemRemoveRecovery(const NSFileDataPtr& f)
{
    m_state.removeFile(f.get());
    afterSelectionChange();
}

void NSViewControllerRecovery::cancelHiddenTiles()
{
    QRect area = m_ShowThumbnailList->viewport()->rect();
    QModelIndex first = m_ShowThumbnailList->indexAt(area.topLeft() + QPoint(1, 1));
    int firstRow = first.isValid() ? first.row() : 0;
    // Tiles that are in view: the first visible one and a screen's worth after it.
    int perScreen = (area.width() / RecoveryFileThumbnailItem::kTileWidth + 1) *
                    (area.height() / RecoveryFileThumbnailItem::kTileHeight + 2);
    std::unordered_set<const NSFileData*> visible;
    for (int r = firstRow; r < firstRow + perScreen && r < m_thumbnailModel->size(); ++r)
        visible.insert(m_thumbnailModel->entry(r).get());
    m_loader->cancelUnless([&](const NSFileData* e) { return visible.count(e) != 0; });
}

bool NSViewControllerRecovery::isDark() const
{
    return !isLightAppearance(this);
}

void NSViewControllerRecovery::UpdateViewDarkAqua()
{
    bool dark = isDark();
    QColor background = dark ? darkPanelColour() : QColor(Qt::white);
    setBackground(m_ShowThumbnailList, background);
    setBackground(m_ShowFileList, background);
    // The select-all boxes keep a visible face and outline on the dark page.
    for (QCheckBox* box : {static_cast<QCheckBox*>(m_SelecAllButton), static_cast<QCheckBox*>(m_SelecAllNameButton)}) {
        QPalette p = palette();
        if (dark) {
            p.setColor(QPalette::Base, QColor(62, 64, 68));
            p.setColor(QPalette::Window, QColor(150, 150, 152));
        }
        box->setPalette(p);
    }
    for (NSViewOutlineView* t : m_trees)
        t->setDark(dark);
    m_tiles->setDark(dark);
    ShowTypeBtColor();
    showModeImages();
    static_cast<BDTableRowView*>(m_ShowFileList->itemDelegate())->colourBranches(m_ShowFileList, !dark);
    m_ShowThumbnailList->viewport()->update();
    m_PromptView->update();
}

void NSViewControllerRecovery::drawRect(QPainter& painter, const QRect& dirty)
{
    painter.fillRect(dirty, isDark() ? QColor(40, 41, 43) : QColor(246, 246, 247));
    const QSize size = m_SwitchDeepScanButton->size();
    const int x = m_PromptView->width() - size.width() - 10;
    const int y = (m_PromptView->height() - size.height()) / 2;
    if (m_SwitchDeepScanButton->pos() != QPoint(x, y))
        m_SwitchDeepScanButton->move(x, y);
}

void NSViewControllerRecovery::RefreshButton()
{
    // Widths by their titles' drawn widths plus 20, the picture's room on top.
    for (QPushButton* b : {m_ThumbnailButton, m_ListButton}) {
        const int w = static_cast<int>(std::ceil(WidthForString(b->text(), static_cast<float>(b->font().pointSizeF())))) + 20;
        b->setFixedSize(w + b->iconSize().width(), 22);
    }
    const int w = static_cast<int>(std::ceil(WidthForString(m_SwitchDeepScanButton->text(),
                                                              static_cast<float>(m_SwitchDeepScanButton->font().pointSizeF())))) +
                  20;
    m_SwitchDeepScanButton->setFixedWidth(w);
    m_PromptView->update();
}

void NSViewControllerRecovery::setLanguage(int64_t language)
{
    auto text = [](const char* key) { return tr8(NSLanguageText::RecoveryView(key)); };
    m_Search->setPlaceholderText(text("Search"));
    m_TypeButton->setText(text("TypeBt"));
    m_PathButton->setText(text("PathBt"));
    m_TimeButton->setText(text("TimeBt"));
    m_SelecAllNameButton->setText(text("SelecAllNameBt"));
    m_SelecAllButton->setText(text("SelecAllBt"));
    m_fileListModel->setTitles({text("SelecAllNameBt"), text("ListSizeTitle"), text("ListTypeTitle"),
                                text("ListTimeTitle"), text("ListPreviewTitle")});
    m_PreviewPrompt->setText(text("PreviewPrompt"));
    m_ThumbnailButton->setText(text("PreviewMode"));
    m_ListButton->setText(text("ListMode"));
    m_SwitchDeepScanButton->setText(text("SwitchDeepScanBt"));
    ShowSelectRecoveryPrompt();
    RefreshButton();
    if (m_ScanFileView)
        m_ScanFileView->setLanguage(language);
    ShowTypeBtColor();
    // White file views until the next appearance update, in every appearance.
    setBackground(m_ShowThumbnailList, Qt::white);
    setBackground(m_ShowFileList, Qt::white);
    m_tiles->setDark(false);
}

void NSViewControllerRecovery::setEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_PathButton, m_TypeButton, m_TimeButton, m_ThumbnailButton,
                                                      m_ListButton, m_ShowFileList, m_SelecAllNameButton,
                                                      m_SelecAllButton})
        w->setEnabled(enabled);
    m_tiles->setEnabled(enabled);
    m_ShowThumbnailList->viewport()->update();
}

void NSViewControllerRecovery::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
    QWidget::changeEvent(event);
}
