// Step 0 of the wizard: whole disks with their partitions beneath, the chosen one marked. It
// follows the disk watcher's arrivals and removals.
#pragma once

#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include "DiskLib/DiskManager.h"
#include "Wizard/WizardStepHeader.h"
#include "Wizard/core/DiskListRows.h"

class NSViewCntrollerSelectDisk : public QWidget, public DiskManagerDelegate {
    Q_OBJECT
public:
    explicit NSViewCntrollerSelectDisk(const DiskTable& table, QWidget* parent = nullptr);

    // Empties the list and fills it again after 1.0 s.
    void reloadData();
    // Rebuilds the rows now; keeps the choice by name when that disk is still listed.
    void LoadSelectDiskData();
    DiskItemPtr getSelectDiskItem() const { return m_selectDiskItem; }
    // The recovery-target rule for a folder.
    bool isDiskWritable(const std::string& path) const { return ::isDiskWritable(m_table.getPathDiskItem(path)); }
    void setLanguage(int64_t language);
    // The list's background, the header pictures and the row pictures of the appearance.
    void UpdateViewDarkAqua();
    QTreeWidget* DiskSelectOutlineView() const { return m_outline; }
    WizardStepHeader* header() const { return m_header; }
    // Whether the row shows the selection mark.
    static bool showsSelectionMark(const QTreeWidgetItem* row);
    // Middle slot of the header: true when the scan-mode step will be offered.
    bool showsScanModeSlot() const { return m_scanModeSlot; }

    void removableDiskAppeared(DiskManager*, const DiskItemPtr&, const std::string&, const std::string&,
                               const std::string&) override;
    void removableDiskDisappeared(DiskManager*, const std::string&, const std::string&, const std::string&) override;

signals:
    void diskListChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void SelectChildDiskEvent();
    void ShowNextImage();
    void showMarks();
    QTreeWidgetItem* makeItem(const SelectDiskDataModel& row);

    const DiskTable& m_table;
    std::vector<SelectDiskDataModel> m_allDiskInfo;
    DiskItemPtr m_selectDiskItem;
    QTreeWidget* m_outline;
    WizardStepHeader* m_header;
    bool m_scanModeSlot = true;
    bool m_filling = false;
};
