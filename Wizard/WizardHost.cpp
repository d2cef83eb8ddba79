#include "Wizard/WizardHost.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "App/Appearance.h"
#include "NSLanguageText.h"
#include "Results/RecoveryCommand.h"
#include "ScanLib/ScanManager.h"
#include "Wizard/core/ScanRange.h"

WizardHost::WizardHost(const DiskTable& disks, std::unique_ptr<ScanSource> source, QWidget* parent)
    : QWidget(parent), m_table(disks)
{
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_disk = new NSViewCntrollerSelectDisk(disks);
    m_mode = new NSViewControllerDiskScanMode;
    m_types = new NSViewControllerSelectFileType;
    m_legacy = new NSViewControllerScanFile;
    m_head = new NSViewRecoveryHead(std::move(source));
    m_page = new NSViewControllerRecovery;
    // The page has no texts of its own until told the language, as the steps are told theirs.
    m_page->setLanguage(0);
    m_page->UpdateViewDarkAqua();
    m_page->setScanHeader(m_head, &m_head->core());
    m_page->setDelegate(this);
    m_pages->addWidget(m_disk);
    m_pages->addWidget(m_mode);
    m_pages->addWidget(m_types);
    m_pages->addWidget(m_page);
    m_pages->addWidget(m_legacy); // never shown; kept like the frame's fifth page
    layout->addWidget(m_pages, 1);
    auto* buttons = new QHBoxLayout;
    m_back = new QPushButton(QString::fromStdString(NSLanguageText::UiText("BackBt")));
    m_next = new QPushButton(QString::fromStdString(NSLanguageText::UiText("NextBt")));
    m_saveScan = new QPushButton;
    m_saveScan->setObjectName("SaveScanButton");
    buttons->addWidget(m_back);
    buttons->addWidget(m_saveScan);
    buttons->addStretch();
    m_recover = new QPushButton(QString::fromStdString(NSLanguageText::UiText("RecoveryBt")));
    m_recover->setObjectName("RecoverBt");
    buttons->addWidget(m_recover);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &WizardHost::Back);
    connect(m_next, &QPushButton::clicked, this, &WizardHost::Next);
    connect(m_recover, &QPushButton::clicked, this, &WizardHost::RecoverEvent);
    connect(m_saveScan, &QPushButton::clicked, this, &WizardHost::SaveScanDataButtonEvent);
    connect(m_disk, &NSViewCntrollerSelectDisk::diskListChanged, this, &WizardHost::diskListChanged);
    m_importPanel = [this]() -> std::optional<QUrl> {
        QFileDialog panel(this);
        panel.setAcceptMode(QFileDialog::AcceptOpen);
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setNameFilter(QStringLiteral("*.dat"));
        if (panel.exec() != QDialog::Accepted || panel.selectedUrls().isEmpty())
            return std::nullopt;
        return panel.selectedUrls().front();
    };
    setScanNotesWindow(&IOScanNotesWindow::shareInstance());
    showStep(DiskStep);
}

WizardHost::~WizardHost()
{
    setScanNotesWindow(nullptr);
    // The shared command outlives this window; it must not call back into it.
    if (m_fed) {
        m_fed->setScanState(nullptr, nullptr);
        m_fed->setDiskWritable(nullptr);
    }
}

void WizardHost::showStep(Step s)
{
    m_pages->setCurrentIndex(s);
    m_back->setEnabled(s != DiskStep);
    m_next->setVisible(s != ScanStep);
    m_recover->setVisible(s == ScanStep);
    // The results step saves its scan; every other step imports one.
    const bool light = isLightAppearance(this);
    m_saveScan->setText(QString::fromStdString(NSLanguageText::UiText(s == ScanStep ? "SaveScanBt" : "ImportScanBt")));
    m_saveScan->setIcon(appearanceIcon(s == ScanStep ? "v6-save_scan" : "v6-import_bt", light));
    m_next->setText(QString::fromStdString(NSLanguageText::UiText(s == FileTypeStep ? "ScanBt" : "NextBt")));
    if (s == DiskStep)
        m_disk->reloadData();
}

void WizardHost::alert(const std::string& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QString::fromStdString(text), QMessageBox::Ok, this);
    box->setObjectName("HostAlert");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void WizardHost::Next()
{
    switch (step()) {
    case DiskStep: {
        m_chosen = m_disk->getSelectDiskItem();
        if (!m_chosen)
            return;
        m_modeStepShown = offersScanModeStep(m_chosen->VolumeKind);
        if (m_modeStepShown) {
            m_mode->reloadData(m_chosen->VolumeKind);
            showStep(ScanModeStep);
            return;
        }
        m_mode->setScanMode(1);
        [[fallthrough]];
    }
    case ScanModeStep:
        m_types->reloadData();
        m_types->setLStartScanPoint(0);
        m_types->setLEndScanPoint(0);
        m_types->SetDiskSize(static_cast<int64_t>(m_chosen->MediaByteSize));
        m_types->ShowNextImage(!ScanManager::isDeleteScan(m_chosen->VolumeKind));
        m_types->RangeBtHidden(m_mode->getScanMode() != 1);
        showStep(FileTypeStep);
        return;
    case FileTypeStep:
        Scan();
        return;
    default:
        return;
    }
}

void WizardHost::Back()
{
    if (step() == ScanStep && !m_head->core().isScanComplete())
        return;
    if (step() == FileTypeStep && m_modeStepShown)
        showStep(ScanModeStep);
    else {
        m_legacy->ClearData();
        if (step() == ScanStep)
            m_page->ClearData();
        showStep(DiskStep);
    }
}

void WizardHost::Scan()
{
    const std::vector<std::string> types = m_types->getSelectFileType();
    if (types.empty()) {
        alert(NSLanguageText::TitleText("SelectRecoverType"));
        return;
    }
    const int64_t mode = m_mode->getScanMode();
    ScanRange range{m_types->lStartScanPoint(), m_types->lEndScanPoint()};
    if (mode == 1) {
        if (!isValidScanRange(range, static_cast<int64_t>(m_chosen->MediaByteSize))) {
            alert(NSLanguageText::shareInstance().getMessage("ScanRangeInvalid"));
            return;
        }
        if (m_chosen->MediaBlockSize)
            range.start -= range.start % static_cast<int64_t>(m_chosen->MediaBlockSize);
    } else {
        range = {};
    }
    showStep(ScanStep);
    m_back->setEnabled(false);
    m_page->StartSearchFile(m_chosen, mode, types, range.start, range.end, 0);
}

void WizardHost::RecoverEvent()
{
    RecoveryCommand& command = m_command ? *m_command : RecoveryCommand::shareInstance();
    RecoveryHeadController& head = m_head->core();
    command.setScanState([&head] { return head.isScanComplete(); }, [&head] { head.Pause(); });
    command.setDiskWritable([this](const std::string& path) { return m_disk->isDiskWritable(path); });
    m_fed = &command;
    if (command.RecoveryEvent(m_page->state().selection().list(), m_chosen, m_page) == 1)
        alert(NSLanguageText::TitleText("SelectRecoverFile"));
}

void WizardHost::setScanNotesWindow(IOScanNotesWindow* window)
{
    if (m_notes && m_notes->delegate() == this) {
        m_notes->setDelegate(nullptr);
        m_notes->setDiskTable(nullptr);
    }
    m_notes = window;
    m_page->setScanNotesWindow(window);
    if (window) {
        window->setDelegate(this);
        window->setDiskTable(&m_table);
    }
}

void WizardHost::SaveScanDataButtonEvent()
{
    if (step() == ScanStep) {
        m_page->SaveScanData();
        return;
    }
    const std::optional<QUrl> file = m_importPanel ? m_importPanel() : std::nullopt;
    if (!file || !m_notes)
        return;
    m_notes->showWindow(this);
    m_notes->ImportScanFileInfo(*file);
    m_ScanOffsetPost = 0;
}

void WizardHost::StartSearchFileNotify()
{
    m_back->setEnabled(false);
}

void WizardHost::EndSearchFileNotify()
{
    m_back->setEnabled(true);
}

void WizardHost::IOScanNotesStratNotify()
{
    m_saveScan->setEnabled(false);
}

void WizardHost::IOScanNotesEndNotify()
{
    m_saveScan->setEnabled(true);
}

void WizardHost::ImportCompleteNotify(const TreeRoots& filePathData, const TreeRoots& fileTypeData,
                                      const TreeRoots& fileTimeData, int64_t scanMode, const DiskItemPtr& disk,
                                      uint64_t scanCurrentPost, uint64_t startScanPoint, uint64_t endScanPoint,
                                      const std::vector<std::string>& arrType, const ScanResumeRecord& importFileInfo)
{
    m_chosen = disk;
    showStep(ScanStep);
    m_page->ImportScanData(scanMode, disk, filePathData, fileTypeData, fileTimeData, arrType,
                           scanCurrentPost + m_ScanOffsetPost, startScanPoint, endScanPoint, importFileInfo);
}

void WizardHost::diskListChanged()
{
    if (step() != ScanModeStep && step() != FileTypeStep)
        return;
    // The choice is kept by name while the disk is there; without it the wizard starts over.
    DiskItemPtr again = m_chosen ? m_table.getDiskItem(m_chosen->BsdName) : nullptr;
    if (again) {
        m_chosen = again;
        return;
    }
    m_chosen.reset();
    showStep(DiskStep);
}
