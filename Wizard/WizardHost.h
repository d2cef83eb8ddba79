// A small host for the wizard's steps and the scan header: disk list, scan mode, file types,
// then the scan with its header and a count of what it found. It stands in for the main
// window's step frame until that is built.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/NSViewControllerDiskScanMode.h"
#include "Wizard/NSViewControllerScanFile.h"
#include "Wizard/NSViewControllerSelectFileType.h"
#include "Wizard/NSViewRecoveryHead.h"

class WizardHost : public QWidget, public NSViewRecoveryHeadDelegate {
    Q_OBJECT
public:
    enum Step { DiskStep = 0, ScanModeStep = 1, FileTypeStep = 2, ScanStep = 3 };

    WizardHost(const DiskTable& disks, std::unique_ptr<ScanSource> source, QWidget* parent = nullptr);

    int step() const { return m_pages->currentIndex(); }
    void Next();
    void Back();
    // The Scan button of the file-type step.
    void Scan();
    DiskItemPtr chosenDisk() const { return m_chosen; }

    NSViewCntrollerSelectDisk* diskStep() const { return m_disk; }
    NSViewControllerDiskScanMode* scanModeStep() const { return m_mode; }
    NSViewControllerSelectFileType* fileTypeStep() const { return m_types; }
    NSViewRecoveryHead* head() const { return m_head; }
    QPushButton* backButton() const { return m_back; }
    QLabel* resultText() const { return m_result; }

    void RefreshScanFile(TreeRoots& filePathData, TreeRoots& fileTypeData, TreeRoots& fileTimeData) override;
    void CompleteScanFile() override;

private:
    void showStep(Step s);
    void diskListChanged();
    void alert(const std::string& text);

    const DiskTable& m_table;
    QStackedWidget* m_pages;
    NSViewCntrollerSelectDisk* m_disk;
    NSViewControllerDiskScanMode* m_mode;
    NSViewControllerSelectFileType* m_types;
    NSViewControllerScanFile* m_legacy;
    NSViewRecoveryHead* m_head;
    QLabel* m_result;
    QPushButton* m_back;
    QPushButton* m_next;
    DiskItemPtr m_chosen;
    bool m_modeStepShown = true;
};
