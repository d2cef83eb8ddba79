#include "Results/RecoveryCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "App/Appearance.h"
#include "App/NSLanguageText.h"
#include "App/core/TextFormat.h"
#include "ScanLib/ScanManager.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// An informational box with the text in its informative line and the given buttons; the index
// of the button pressed, -1 when closed otherwise. A check box given is the box's own and goes
// with it, so its state is answered in boxChecked. A picture given stands in the box's icon.
int runBox(QWidget* parent, const std::string& message, const std::string& informative,
           const std::vector<std::string>& buttons, QCheckBox* box = nullptr, bool* boxChecked = nullptr,
           const QPixmap& icon = QPixmap())
{
    QMessageBox alert(parent);
    alert.setObjectName("RecoveryCommandBox");
    if (icon.isNull())
        alert.setIcon(QMessageBox::Information);
    else
        alert.setIconPixmap(icon);
    alert.setText(qs(message));
    alert.setInformativeText(qs(informative));
    alert.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> added;
    for (const std::string& b : buttons)
        added.push_back(alert.addButton(qs(b), added.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (box)
        alert.setCheckBox(box);
    alert.exec();
    if (box && boxChecked)
        *boxChecked = box->isChecked();
    for (size_t i = 0; i < added.size(); ++i)
        if (alert.clickedButton() == added[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace

bool QtRecoveryDialogs::askRecoverWhileScanning()
{
    return runBox(m_parent(), "", NSLanguageText::Message("RecoverWhenScanning"),
                  {NSLanguageText::RecoveryView("OKBt"), NSLanguageText::RecoveryView("CancelBt")}) == 0;
}

bool QtRecoveryDialogs::confirmRecovery(uint64_t fileCount, bool& createFolders)
{
    auto* box = new QCheckBox(qs(NSLanguageText::RecoveryView("isCreateChildFileBt")));
    box->setChecked(createFolders);
    box->setStyleSheet("color: rgb(0, 136, 211);");
    // The program's name over the question, beside its logo.
    const std::string name = QApplication::applicationDisplayName().toStdString();
    const QWidget* parent = m_parent();
    const QPixmap logo = appearanceIcon(QStringLiteral("logo"), true).pixmap(QSize(64, 64),
                                                                              parent ? parent->devicePixelRatioF() : 1.0);
    bool checked = createFolders;
    const int answer =
        runBox(m_parent(), name, FormatText(NSLanguageText::RecoveryView("CreateChildFileTitle"), {fileCount}),
               {NSLanguageText::RecoveryView("OKBt"), NSLanguageText::RecoveryView("CancelBt")}, box, &checked, logo);
    if (answer == 0)
        createFolders = checked;
    return answer == 0;
}

std::optional<std::string> QtRecoveryDialogs::chooseTargetFolder()
{
    QFileDialog panel(m_parent());
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setLabelText(QFileDialog::Accept, "Save");
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().front().toStdString();
}

void QtRecoveryDialogs::refuseTarget(TargetVolumeCheck::Verdict why)
{
    const char* key = why == TargetVolumeCheck::Verdict::NtfsNotWritable ? "NtfsNotWrite" : "SavePathNotWritable";
    runBox(m_parent(), "", NSLanguageText::Message(key), {NSLanguageText::UiText("ReSelectBt")});
}

bool QtRecoveryDialogs::warnSameVolume()
{
    return runBox(m_parent(), "", NSLanguageText::TitleText("SavePathDiskTitle"),
                  {NSLanguageText::UiText("ReSelectBt"), NSLanguageText::UiText("ContinueBt")}) == 1;
}

std::string QtRecoveryDialogs::finishText(const RecoveryReport& report)
{
    std::string text = FormatText(NSLanguageText::TitleText("SavePathTitle"), {report.target});
    const uint64_t failed = report.notRecovered();
    const uint64_t written = report.targetMissing ? 0 : report.written;
    text += "\n" + FormatText(NSLanguageText::TitleText("RecoverWrittenCount"), {written});
    if (failed > 0)
        text += "\n" + FormatText(NSLanguageText::TitleText("RecoverFailedCount"), {failed});
    if (report.diskFull)
        text += "\n" + NSLanguageText::TitleText("RecoverDiskFull");
    return text;
}

void QtRecoveryDialogs::folderNotOpened(const std::string& folder)
{
    runBox(m_parent(), "", FormatText(NSLanguageText::Message("OpenFolderFailed"), {folder}),
           {NSLanguageText::UiText("OKBt")});
}

bool QtRecoveryDialogs::showFinishReport(const RecoveryReport& report)
{
    return runBox(m_parent(), "", finishText(report),
                  {NSLanguageText::UiText("OpenBt"), NSLanguageText::UiText("CancelBt")}) == 0;
}

RecoveryCommand& RecoveryCommand::shareInstance()
{
    // Never destroyed, like the recovery window it drives.
    static RecoveryCommand* command = new RecoveryCommand();
    return *command;
}

RecoveryCommand::RecoveryCommand(std::unique_ptr<RecoveryDialogs> dialogs, NSRecvoeryFileWindow* window)
    : m_dialogs(std::move(dialogs)), m_window(window ? window : &NSRecvoeryFileWindow::shareInstance())
{
    if (!m_dialogs)
        m_dialogs = std::make_unique<QtRecoveryDialogs>([this]() -> QWidget* {
            return m_page ? m_page->window() : QApplication::activeWindow();
        });
    m_isScanComplete = [] { return true; };
    m_pauseScan = [] {};
    m_usageSink = [](const UsageEvent& e) {
        UserActionAnalysis::shareInstance().AddLog(e.code, e.times, e.hasValue, e.value);
    };
    const TargetVolumeCheck check;
    m_check = [check](const std::string& folder, const DiskItem& disk) { return check.check(folder, disk); };
    m_openFolder = [](const std::string& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    };
    RecoveryCommandFlow::Services services;
    services.scanComplete = [this] { return m_isScanComplete(); };
    services.scanPausedOrStopped = [] {
        ScanManager& sm = ScanManager::shareInstance();
        return sm.isPause() || sm.isStop();
    };
    services.pauseScan = [this] { m_pauseScan(); };
    services.scheduleUsageReport = [this] { QTimer::singleShot(100, this, [this] { AddUserActionRecovery(); }); };
    services.recoveryRunning = [this] { return m_window->isRecovery(); };
    services.startRecovery = [this](RecoveryRequest r) {
        m_window->setDelegate(this);
        m_window->StartRecoveryFile(r.files, r.target, r.createFolders, m_page, r.disk);
    };
    services.openFolder = [this](const std::string& folder) { return m_openFolder(folder); };
    services.checkTarget = [this](const std::string& folder, const DiskItem& disk) {
        if (m_isDiskWritable && !m_isDiskWritable(folder))
            return TargetVolumeCheck::Verdict::NtfsNotWritable;
        return m_check(folder, disk);
    };
    m_flow = std::make_unique<RecoveryCommandFlow>(*m_dialogs, std::move(services));
}

RecoveryCommand::~RecoveryCommand()
{
    if (m_window->delegate() == this)
        m_window->setDelegate(nullptr);
}

int64_t RecoveryCommand::RecoveryEvent(const std::vector<NSFileDataPtr>& selection, const DiskItemPtr& disk,
                                       QWidget* page)
{
    m_page = page;
    m_disk = disk;
    m_lastSelection = selection;
    return m_flow->RecoveryEvent(selection, disk);
}

void RecoveryCommand::setScanState(std::function<bool()> isScanComplete, std::function<void()> pause)
{
    m_isScanComplete = isScanComplete ? std::move(isScanComplete) : [] { return true; };
    m_pauseScan = pause ? std::move(pause) : [] {};
}

void RecoveryCommand::setSelectionSource(std::function<std::vector<NSFileDataPtr>()> source)
{
    m_selectionSource = std::move(source);
}

void RecoveryCommand::setUsageSink(std::function<void(const UsageEvent&)> sink)
{
    m_usageSink = std::move(sink);
}

void RecoveryCommand::setTargetCheck(std::function<TargetVolumeCheck::Verdict(const std::string&, const DiskItem&)> check)
{
    m_check = std::move(check);
}

void RecoveryCommand::setOpenFolder(std::function<bool(const std::string&)> open)
{
    m_openFolder = std::move(open);
}

void RecoveryCommand::setDiskWritable(std::function<bool(const std::string&)> isDiskWritable)
{
    m_isDiskWritable = std::move(isDiskWritable);
}

bool RecoveryCommand::CheckSavePathIsDiskPath(const std::string& path)
{
    return m_flow->CheckSavePathIsDiskPath(path, m_disk);
}

void RecoveryCommand::SaveFileFinish(const RecoveryReport& report)
{
    m_flow->SaveFileFinish(report);
}

void RecoveryCommand::AddUserActionRecovery()
{
    const std::vector<NSFileDataPtr> files = m_selectionSource ? m_selectionSource() : m_lastSelection;
    for (const UsageEvent& e : m_flow->AddUserActionRecovery(m_disk ? m_disk->VolumeKind : "", files))
        if (m_usageSink)
            m_usageSink(e);
}
