#include "Wizard/WizardHost.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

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
    m_head->setMinimumHeight(60);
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
    buttons->addWidget(m_back);
    buttons->addStretch();
    m_recover = new QPushButton(QString::fromStdString(NSLanguageText::UiText("RecoveryBt")));
    m_recover->setObjectName("RecoverBt");
    buttons->addWidget(m_recover);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &WizardHost::Back);
    connect(m_next, &QPushButton::clicked, this, &WizardHost::Next);
    connect(m_recover, &QPushButton::clicked, this, &WizardHost::RecoverEvent);
    connect(m_disk, &NSViewCntrollerSelectDisk::diskListChanged, this, &WizardHost::diskListChanged);
    connect(m_page, &NSViewControllerRecovery::switchDeepScanRequested, this, [this] {
        m_back->setEnabled(false);
        m_page->SwitchDeepScan();
    });
    showStep(DiskStep);
}

WizardHost::~WizardHost()
{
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

void WizardHost::EndSearchFileNotify()
{
    m_back->setEnabled(true);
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
