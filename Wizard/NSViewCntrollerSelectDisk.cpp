#include "Wizard/NSViewCntrollerSelectDisk.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "Appearance.h"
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
    auto* header = new QHBoxLayout;
    m_selectDiskTitle = new QLabel(this);
    m_scanModeTitle = new QLabel(this);
    m_selectFileTypeTitle = new QLabel(this);
    header->addWidget(m_selectDiskTitle);
    header->addWidget(m_scanModeTitle);
    header->addWidget(m_selectFileTypeTitle);
    layout->addLayout(header);
    m_outline = new QTreeWidget(this);
    m_outline->setObjectName("DiskSelectOutlineView");
    m_outline->setColumnCount(5);
    m_outline->setRootIsDecorated(true);
    m_outline->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_outline);
    connect(m_outline, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            SelectChildDiskEvent();
    });
    setLanguage(0);
}

void NSViewCntrollerSelectDisk::setLanguage(int64_t)
{
    NSLanguageText& t = NSLanguageText::shareInstance();
    m_selectDiskTitle->setText(qs(t.getUiText("SelectDiskTitle")));
    m_scanModeTitle->setText(qs(t.getUiText(m_scanModeSlot ? "ScanModeTitle" : "SelectFileTypeTitle")));
    m_selectFileTypeTitle->setText(qs(t.getUiText("SelectFileTypeTitle")));
    m_outline->setHeaderLabels({qs(t.getUiText("DiskListName")), qs(t.getUiText("DiskListType")),
                                qs(t.getUiText("DiskListAllSpace")), qs(t.getUiText("DiskListCanSpace")),
                                qs(t.getUiText("DiskListPos"))});
}

void NSViewCntrollerSelectDisk::reloadData()
{
    m_filling = true;
    m_allDiskInfo.clear();
    m_selectDiskItem.reset();
    m_outline->clear();
    m_filling = false;
    QTimer::singleShot(1000, this, [this] { LoadSelectDiskData(); });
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

void NSViewCntrollerSelectDisk::showMarks()
{
    const QString chosen = m_selectDiskItem ? qs(m_selectDiskItem->BsdName) : QString();
    for (QTreeWidgetItemIterator it(m_outline); *it; ++it)
        (*it)->setText(DiskSelectIco,
                       !chosen.isEmpty() && (*it)->data(DiskName, kDiskRole).toString() == chosen ? "\u2713" : "");
}

void NSViewCntrollerSelectDisk::ShowNextImage()
{
    // A missing kind is offered every scan, so no choice shows the three-slot header.
    m_scanModeSlot = offersScanModeStep(m_selectDiskItem ? m_selectDiskItem->VolumeKind : std::string());
    m_scanModeTitle->setText(qs(NSLanguageText::UiText(m_scanModeSlot ? "ScanModeTitle" : "SelectFileTypeTitle")));
    m_selectFileTypeTitle->setVisible(m_scanModeSlot);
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
