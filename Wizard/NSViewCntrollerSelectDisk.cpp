#include "Wizard/NSViewCntrollerSelectDisk.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "Appearance.h"
#include "Configuration.h"
#include "TableRowViews.h"
#include "NSLanguageText.h"

namespace {

enum Column { DiskName, DiskType, DiskAllSpace, DiskAvailableSpace, DiskSelectIco };
constexpr int kDiskRole = Qt::UserRole + 1;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

NSViewCntrollerSelectDisk::NSViewCntrollerSelectDisk(const DiskTable& table, QWidget* parent)
    : QWidget(parent), m_table(table)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_header = new WizardStepHeader(this);
    layout->addWidget(m_header);
    m_outline = new QTreeWidget(this);
    m_outline->setObjectName("DiskSelectOutlineView");
    m_outline->setColumnCount(5);
    m_outline->setRootIsDecorated(true);
    m_outline->setIndentation(18);
    m_outline->setUniformRowHeights(true);
    m_outline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_outline->setFocusPolicy(Qt::NoFocus);
    m_outline->setFrameShape(QFrame::NoFrame);
    m_outline->setIconSize(QSize(18, 18));
    m_outline->setTextElideMode(Qt::ElideMiddle);
    auto* rows = new BDTableRowView(m_outline);
    rows->setRowHeight(30);
    m_outline->setItemDelegate(rows);
    // The name takes what the four fixed columns leave, so names show whole at the first size.
    QHeaderView* columns = m_outline->header();
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(DiskName, QHeaderView::Stretch);
    const int widths[] = {0, 150, 120, 120, 64};
    for (int c = DiskType; c <= DiskSelectIco; ++c) {
        columns->setSectionResizeMode(c, QHeaderView::Fixed);
        columns->resizeSection(c, widths[c]);
    }
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    auto* list = new QHBoxLayout;
    list->setContentsMargins(20, 0, 20, 0);
    list->addWidget(m_outline);
    layout->addLayout(list, 1);
    connect(m_outline, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            SelectChildDiskEvent();
    });
    setLanguage(Configuration::shareInstance().getLanguage());
    UpdateViewDarkAqua();
}

void NSViewCntrollerSelectDisk::setLanguage(int64_t)
{
    NSLanguageText& t = NSLanguageText::shareInstance();
    m_header->setTitle(WizardStepHeader::DiskSlot, qs(t.getUiText("SelectDiskTitle")));
    m_header->setTitle(WizardStepHeader::LastSlot, qs(t.getUiText("SelectFileTypeTitle")));
    m_header->setTitleColour(WizardStepHeader::MiddleSlot, Qt::gray);
    m_header->setTitleColour(WizardStepHeader::LastSlot, Qt::gray);
    m_header->setTitleFonts(Configuration::shareInstance().getLanguage());
    m_outline->setHeaderLabels({qs(t.getUiText("DiskListName")), qs(t.getUiText("DiskListType")),
                                qs(t.getUiText("DiskListAllSpace")), qs(t.getUiText("DiskListCanSpace")),
                                qs(t.getUiText("DiskListPos"))});
    m_header->setImage(WizardStepHeader::LastSlot, qs(t.getUiText("SelectScanModeImageType")));
    ShowNextImage();
    UpdateViewDarkAqua();
}

void NSViewCntrollerSelectDisk::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    QPalette p = m_outline->palette();
    p.setColor(QPalette::Base, light ? QColor(Qt::white) : darkPanelColour());
    p.setColor(QPalette::Text, light ? QColor(Qt::black) : QColor(Qt::white));
    m_outline->setPalette(p);
    static_cast<BDTableRowView*>(m_outline->itemDelegate())->colourBranches(m_outline, light);
    m_header->setImage(WizardStepHeader::DiskSlot, qs(NSLanguageText::UiText("SelectDisk2")));
    m_header->updateImages();
    m_header->setTitleColour(WizardStepHeader::DiskSlot, light ? Qt::white : Qt::black);
    for (QTreeWidgetItemIterator it(m_outline); *it; ++it)
        (*it)->setIcon(DiskName, appearanceIcon((*it)->data(DiskName, Qt::UserRole).toString(), light));
    showMarks();
}

void NSViewCntrollerSelectDisk::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
}

void NSViewCntrollerSelectDisk::reloadData()
{
    m_filling = true;
    m_allDiskInfo.clear();
    m_selectDiskItem.reset();
    m_outline->clear();
    m_filling = false;
    QTimer::singleShot(1000, this, [this] { LoadSelectDiskData(); });
    UpdateViewDarkAqua();
}

QTreeWidgetItem* NSViewCntrollerSelectDisk::makeItem(const SelectDiskDataModel& row)
{
    const DiskItem& d = *row.DiskInfo;
    auto* item = new QTreeWidgetItem;
    item->setText(DiskName, qs(diskNameText(d)));
    item->setData(DiskName, Qt::UserRole, qs(diskIconName(d)));
    item->setIcon(DiskName, appearanceIcon(qs(diskIconName(d)), isLightAppearance(m_outline)));
    item->setText(DiskType, qs(diskTypeText(d)));
    item->setText(DiskAllSpace, qs(diskAllSpaceText(d)));
    item->setText(DiskAvailableSpace, qs(diskFreeSpaceText(d)));
    item->setData(DiskName, kDiskRole, qs(d.BsdName));
    for (const auto& c : row.ChildDisk)
        item->addChild(makeItem(c));
    return item;
}

void NSViewCntrollerSelectDisk::LoadSelectDiskData()
{
    const std::string former = m_selectDiskItem ? m_selectDiskItem->BsdName : std::string();
    m_selectDiskItem.reset();
    m_allDiskInfo = ::LoadSelectDiskData(m_table);
    for (const auto& row : m_allDiskInfo) {
        if (!former.empty() && row.DiskInfo->BsdName == former)
            m_selectDiskItem = row.DiskInfo;
        for (const auto& c : row.ChildDisk)
            if (!former.empty() && c.DiskInfo->BsdName == former)
                m_selectDiskItem = c.DiskInfo;
    }
    if (!m_selectDiskItem && !m_allDiskInfo.empty())
        m_selectDiskItem = m_allDiskInfo.front().DiskInfo;
    m_filling = true;
    m_outline->clear();
    for (const auto& row : m_allDiskInfo)
        m_outline->addTopLevelItem(makeItem(row));
    m_outline->expandAll();
    m_filling = false;
    ShowNextImage();
    showMarks();
    emit diskListChanged();
}

void NSViewCntrollerSelectDisk::SelectChildDiskEvent()
{
    const auto selected = m_outline->selectedItems();
    m_selectDiskItem.reset();
    if (!selected.isEmpty())
        m_selectDiskItem = m_table.getDiskItem(selected.front()->data(DiskName, kDiskRole).toString().toStdString());
    if (m_selectDiskItem) {
        std::printf("【日志】[选择磁盘] - BsdName:%s, 磁盘类型:%s, 磁盘名称:%s, 磁盘路径:%s\n",
                    m_selectDiskItem->BsdName.c_str(), m_selectDiskItem->VolumeKind.c_str(),
                    m_selectDiskItem->VolumeName.c_str(), m_selectDiskItem->VolumePath.c_str());
        std::fflush(stdout);
    }
    ShowNextImage();
    showMarks();
}

bool NSViewCntrollerSelectDisk::showsSelectionMark(const QTreeWidgetItem* row)
{
    return row && !row->icon(DiskSelectIco).isNull();
}

void NSViewCntrollerSelectDisk::showMarks()
{
    const QString chosen = m_selectDiskItem ? qs(m_selectDiskItem->BsdName) : QString();
    const QIcon mark = appearanceIcon(QStringLiteral("v6-Disk_select"), isLightAppearance(this));
    for (QTreeWidgetItemIterator it(m_outline); *it; ++it) {
        const bool marked = !chosen.isEmpty() && (*it)->data(DiskName, kDiskRole).toString() == chosen;
        (*it)->setIcon(DiskSelectIco, marked ? mark : QIcon());
    }
}

void NSViewCntrollerSelectDisk::ShowNextImage()
{
    // A missing kind is offered every scan, so no choice shows the three-slot header.
    m_scanModeSlot = offersScanModeStep(m_selectDiskItem ? m_selectDiskItem->VolumeKind : std::string());
    m_header->setImage(WizardStepHeader::MiddleSlot,
                       qs(NSLanguageText::UiText(m_scanModeSlot ? "SelectScanMode1" : "SelectScanModeImageType")));
    m_header->setTitle(WizardStepHeader::MiddleSlot,
                       qs(NSLanguageText::UiText(m_scanModeSlot ? "ScanModeTitle" : "SelectFileTypeTitle")));
    m_header->setSlotVisible(WizardStepHeader::LastSlot, m_scanModeSlot);
}

void NSViewCntrollerSelectDisk::removableDiskAppeared(DiskManager*, const DiskItemPtr&, const std::string&,
                                                      const std::string&, const std::string&)
{
    LoadSelectDiskData();
}

void NSViewCntrollerSelectDisk::removableDiskDisappeared(DiskManager*, const std::string&, const std::string&,
                                                         const std::string&)
{
    LoadSelectDiskData();
}
