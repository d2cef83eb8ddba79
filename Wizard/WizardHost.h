// A small host for the wizard's steps: disk list, scan mode, file types, then the result page
// with the scan header on top and the recover button below. It stands in for the main window's
// step frame until that is built.
#pragma once

#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/NSViewControllerDiskScanMode.h"
#include "Wizard/NSViewControllerScanFile.h"
#include "Wizard/NSViewControllerSelectFileType.h"
#include "Results/IOScanNotesWindow.h"
#include "Results/NSViewControllerRecovery.h"
#include "Wizard/NSViewRecoveryHead.h"

class RecoveryCommand;

class WizardHost : public QWidget, public NSViewControllerRecoveryDelegate, public IOScanNotesWindowDelegate {
    Q_OBJECT
public:
    enum Step { DiskStep = 0, ScanModeStep = 1, FileTypeStep = 2, ScanStep = 3 };

    WizardHost(const DiskTable& disks, std::unique_ptr<ScanSource> source, QWidget* parent = nullptr);
    ~WizardHost() override;

    int step() const { return m_pages->currentIndex(); }
    void Next();
    void Back();
    // The Scan button of the file-type step.
    void Scan();
    // The recover button under the result page.
    void RecoverEvent();
    // The recover command the button drives; by default the shared one (tests bring their own).
    void setRecoveryCommand(RecoveryCommand* command) { m_command = command; }
    // The save and import button: on the result page it saves the results, on the other steps
    // it imports a record file chosen in the open panel.
    void SaveScanDataButtonEvent();
    // The scan-record window it drives (the shared one by default) and the open panel.
    void setScanNotesWindow(IOScanNotesWindow* window);
    void setImportPanel(std::function<std::optional<QUrl>()> panel) { m_importPanel = std::move(panel); }
    DiskItemPtr chosenDisk() const { return m_chosen; }

    NSViewCntrollerSelectDisk* diskStep() const { return m_disk; }
    NSViewControllerDiskScanMode* scanModeStep() const { return m_mode; }
    NSViewControllerSelectFileType* fileTypeStep() const { return m_types; }
    NSViewRecoveryHead* head() const { return m_head; }
    QPushButton* backButton() const { return m_back; }
    NSViewControllerRecovery* resultPage() const { return m_page; }
    QPushButton* recoverButton() const { return m_recover; }
    QPushButton* saveScanButton() const { return m_saveScan; }

    void StartSearchFileNotify() override;
    void EndSearchFileNotify() override;

    void IOScanNotesStratNotify() override;
    void IOScanNotesEndNotify() override;
    void ImportCompleteNotify(const TreeRoots& filePathData, const TreeRoots& fileTypeData,
                              const TreeRoots& fileTimeData, int64_t scanMode, const DiskItemPtr& disk,
                              uint64_t scanCurrentPost, uint64_t startScanPoint, uint64_t endScanPoint,
                              const std::vector<std::string>& arrType, const ScanResumeRecord& importFileInfo) override;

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
    NSViewControllerRecovery* m_page;
    QPushButton* m_back;
    QPushButton* m_recover;
    QPushButton* m_next;
    QPushButton* m_saveScan;
    IOScanNotesWindow* m_notes = nullptr;
    std::function<std::optional<QUrl>()> m_importPanel;
    // Added to an imported record's position before it is continued (0 for a file the user chose).
    uint64_t m_ScanOffsetPost = 0;
    DiskItemPtr m_chosen;
    RecoveryCommand* m_command = nullptr;
    RecoveryCommand* m_fed = nullptr; // the command given this window's scan state
    bool m_modeStepShown = true;
};
