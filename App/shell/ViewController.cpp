#include "App/shell/ViewController.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "App/Appearance.h"
#include "App/ApplicationNames.h"
#include "App/Configuration.h"
#include "App/ControlTweaks.h"
#include "App/Fonts.h"
#include "App/NSLanguageText.h"
#include "App/QtStringHelpers.h"
#include "Results/RecoveryCommand.h"
#include "ScanLib/ScanManager.h"
#include "SyncSource/UserActionAnalysis/NSDownloadPackageView.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerCheckUpdateApp.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerFeedback.h"
#include "SyncSource/UserActionAnalysis/NSWindowsAbout.h"
#include "SyncSource/UserActionAnalysis/ServiceWindowKit.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"
#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/NSViewControllerDiskScanMode.h"
#include "Wizard/NSViewControllerScanFile.h"
#include "Wizard/NSViewControllerSelectFileType.h"
#include "Wizard/NSViewRecoveryHead.h"
#include "Wizard/core/ScanRange.h"
#include "Wizard/core/ScanRecordFile.h"

namespace {

ViewController* g_instance = nullptr;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

const QString kLightName = QStringLiteral("NSAppearanceNameAqua");
const QString kDarkName = QStringLiteral("NSAppearanceNameDarkAqua");

// The frame's pages, each under the label of its tab item.
const char* const kStepLabels[] = {"选择磁盘", "磁盘扫描模式", "扫描文件类型", "扫描文件", "文件恢复"};

// The bar by step: which buttons show, the form of Back (-1 hidden, 0 back one step, 1 back to the
// start), the form of the save/import button and the Next title ("" leaves it as it is).
struct BarForm {
    bool next;
    int back;
    bool recovery;
    bool stop;
    int64_t saveForm;
    const char* nextTitle;
};
const BarForm kBarForms[] = {
    {true, -1, false, false, 0, "NextBt"},
    {true, 0, false, false, 0, "NextBt"},
    {true, 0, false, false, 0, "ScanBt"},
    {false, -1, false, true, 0, ""},
    {false, 1, true, false, 1, ""},
};

// The title colour of Next, Stop and Recovery.
QColor accentTitle(bool light)
{
    return light ? QColor(0, 147, 221) : QColor(Qt::black);
}

// The white buttons at the bar's right end, their titles in the accent colour.
void styleStepButton(QPushButton* button, bool light)
{
    const QColor title = accentTitle(light);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: bold; border: none; border-radius: 6px;"
                       " background: %2; padding: 0 18px; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { color: rgb(150, 154, 160); }")
            .arg(title.name(), light ? QStringLiteral("white") : QStringLiteral("rgb(226, 228, 232)"),
                 light ? QStringLiteral("rgb(222, 236, 248)") : QStringLiteral("rgb(196, 200, 206)")));
    setTextColor(button, title);
}

// The picture-and-title buttons on the left of the bar, their titles white.
void styleBarToolButton(QToolButton* button)
{
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    button->setFont(systemFontOfSize(12));
    button->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; border: none; border-radius: 6px; background: transparent; padding-top: 6px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 28); }"
        "QToolButton:pressed { background: rgba(0, 0, 0, 30); }"
        "QToolButton:disabled { color: rgba(255, 255, 255, 110); }"));
    setTextColor(button, Qt::white);
}

} // namespace

ViewController* ViewController::shareInstance()
{
    return g_instance;
}

ViewController::ViewController(const DiskTable& disks, std::unique_ptr<ScanSource> headSource,
                               std::unique_ptr<ScanSource> legacySource, QWidget* parent)
    : QWidget(parent), m_table(disks)
{
    setObjectName("ViewController");
    resize(kWidth, kHeight);
    m_AppView = new QWidget(this);
    m_AppView->setObjectName("AppView");
    m_Logo = new QLabel(m_AppView);
    m_Logo->setObjectName("Logo");
    m_Logo->setFixedSize(28, 28);
    m_Logo->setScaledContents(true);
    m_AppName = new QLabel(m_AppView);
    m_AppName->setObjectName("AppName");
    m_AppName->setFont(systemFontOfSize(15));
    m_AppName->setTextFormat(Qt::PlainText);

    m_HomeRecoveryView = new QStackedWidget(this);
    m_HomeRecoveryView->setObjectName("HomeRecoveryView");

    m_NavigationButtonView = new QWidget(this);
    m_NavigationButtonView->setObjectName("NavigationButtonView");
    m_NavigationBackground = new QLabel(m_NavigationButtonView);
    m_NavigationBackground->setObjectName("NavigationBackground");
    m_NavigationBackground->setScaledContents(true);
    auto toolButton = [this](const char* name) {
        auto* b = new QToolButton(m_NavigationButtonView);
        b->setObjectName(name);
        styleBarToolButton(b);
        return b;
    };
    m_MobileButton = toolButton("MobileButton");
    m_QQButton = toolButton("QQButton");
    m_SaveScanButton = toolButton("SaveScanButton");
    m_LineView = new QLabel(m_NavigationButtonView);
    m_LineView->setObjectName("LineView");
    m_LineView->setScaledContents(true);
    m_BackHomeButton = toolButton("BackHomeButton");
    auto stepButton = [this](const char* name) {
        auto* b = new QPushButton(m_NavigationButtonView);
        b->setObjectName(name);
        b->setFont(systemFontOfSize(14));
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    m_NextButton = stepButton("NextButton");
    m_RecoveryButton = stepButton("RecoveryButton");
    m_StopScanButton = stepButton("StopScanButton");

    connect(m_NextButton, &QPushButton::clicked, this, &ViewController::NextButtonEvent);
    connect(m_BackHomeButton, &QToolButton::clicked, this, &ViewController::BackHomeButtonEvent);
    connect(m_RecoveryButton, &QPushButton::clicked, this, &ViewController::RecoveryButtonEvent);
    connect(m_StopScanButton, &QPushButton::clicked, this, &ViewController::StopScanButtonEvent);
    connect(m_SaveScanButton, &QToolButton::clicked, this, &ViewController::SaveScanDataButtonEvent);
    connect(m_QQButton, &QToolButton::clicked, this, &ViewController::QQConsultingButtonEvent);
    connect(m_MobileButton, &QToolButton::clicked, this, &ViewController::MobileRecoveryButtonEvent);

    m_importPanel = [this]() -> std::optional<QUrl> {
        QFileDialog panel(window());
        panel.setObjectName("ImportPanel");
        panel.setAcceptMode(QFileDialog::AcceptOpen);
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setNameFilter(QStringLiteral("*.dat"));
        panel.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
        if (panel.exec() != QDialog::Accepted || panel.selectedUrls().isEmpty())
            return std::nullopt;
        return panel.selectedUrls().front();
    };
    m_askResume = [this] {
        QMessageBox box(QMessageBox::Information, qs(NSLanguageText::Message("Prompt")), qs(NSLanguageText::Message("Prompt")),
                        QMessageBox::NoButton, window());
        box.setObjectName("ResumeOffer");
        box.setWindowModality(Qt::ApplicationModal);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(qs(NSLanguageText::Message("IsContinue")));
        QAbstractButton* go = box.addButton(qs(NSLanguageText::Message("Continue")), QMessageBox::AcceptRole);
        box.addButton(qs(NSLanguageText::Message("RetScan")), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == go;
    };
    m_resumePath = ScanResumeRecordPath;
    m_openUrl = [](const QUrl& url) {
        if (!url.isEmpty())
            QDesktopServices::openUrl(url);
    };
    m_usageSink = [](const std::string& code) { UserActionAnalysis::shareInstance().AddLog(code, 1, false, ""); };

    m_NSViewCntrollerSelectDisk = new NSViewCntrollerSelectDisk(disks);
    m_NSViewControllerDiskScanMode = new NSViewControllerDiskScanMode;
    m_NSViewControllerSelectFileType = new NSViewControllerSelectFileType;
    m_NSViewControllerScanFile = new NSViewControllerScanFile(std::move(legacySource));
    m_head = new NSViewRecoveryHead(std::move(headSource));
    m_NSViewControllerRecovery = new NSViewControllerRecovery;
    connect(m_NSViewCntrollerSelectDisk, &NSViewCntrollerSelectDisk::diskListChanged, this,
            &ViewController::diskListChanged);
    viewDidLoad();
}

ViewController::~ViewController()
{
    setScanNotesWindow(nullptr);
    // The shared command outlives this window; it must not call back into it.
    if (m_fed) {
        m_fed->setScanState(nullptr, nullptr);
        m_fed->setDiskWritable(nullptr);
    }
    if (g_instance == this)
        g_instance = nullptr;
}

void ViewController::viewDidLoad()
{
    g_instance = this;
    m_AppName->setText(applicationDisplayName());
    m_Logo->setPixmap(appearanceImage(QStringLiteral("logo"), true));
    initView();
    layoutFrame();
}

void ViewController::initView()
{
    m_NSViewControllerRecovery->setScanHeader(m_head, &m_head->core());
    m_NSViewControllerRecovery->setDelegate(this);
    QWidget* const pages[] = {m_NSViewCntrollerSelectDisk, m_NSViewControllerDiskScanMode,
                              m_NSViewControllerSelectFileType, m_NSViewControllerScanFile,
                              m_NSViewControllerRecovery};
    for (size_t i = 0; i < std::size(pages); ++i) {
        pages[i]->setAccessibleName(QString::fromUtf8(kStepLabels[i]));
        m_HomeRecoveryView->addWidget(pages[i]);
    }
    m_HomeRecoveryView->setCurrentWidget(m_NSViewControllerRecovery);
    ShowSelectDiskView();
    setLanguage(Configuration::shareInstance().getLanguage());
    setScanNotesWindow(&IOScanNotesWindow::shareInstance());
}

void ViewController::setScanNotesWindow(IOScanNotesWindow* window)
{
    if (m_notes && m_notes->delegate() == this) {
        m_notes->setDelegate(nullptr);
        m_notes->setDiskTable(nullptr);
    }
    m_notes = window;
    m_NSViewControllerRecovery->setScanNotesWindow(window);
    if (window) {
        window->setDelegate(this);
        window->setDiskTable(&m_table);
    }
}

// ---- Layout ----

void ViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFrame();
    viewWillLayout();
}

void ViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    viewWillLayout();
}

void ViewController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        viewWillLayout();
}

void ViewController::viewWillLayout()
{
    const QString current = isLightAppearance(this) ? kLightName : kDarkName;
    if (current != m_NSAppearanceNameAquaState)
        UpdateViewDarkAqua();
}

void ViewController::layoutFrame()
{
    const int w = width(), h = height();
    m_AppView->setGeometry(0, 0, w, kTitleHeight);
    m_HomeRecoveryView->setGeometry(0, kTitleHeight, w, std::max(0, h - kTitleHeight - kBarHeight));
    m_NavigationButtonView->setGeometry(0, h - kBarHeight, w, kBarHeight);
    m_NavigationBackground->setGeometry(m_NavigationButtonView->rect());
    layoutTitle();
    adapterbButton();
}

void ViewController::layoutTitle()
{
    // The name and the logo are centred together, the logo 5 points left of the name.
    const float w = widthForString(m_AppName->text(), static_cast<float>(m_AppName->font().pointSizeF())) + 5;
    const int x = static_cast<int>(m_AppView->width() / 2.0 - w / 2 + m_Logo->width() / 2.0);
    setBottomUpFrame(m_AppName, x, 14, static_cast<int>(w), 19);
    setBottomUpOrigin(m_Logo, x - m_Logo->width() - 5, 8);
}

float ViewController::widthForString(const QString& text, float fontSize)
{
    return WidthForString(text, fontSize);
}

void ViewController::adapterbButton()
{
    int x = 10;
    for (QToolButton* b : {m_MobileButton, m_QQButton, m_SaveScanButton}) {
        const int w = std::max(48, static_cast<int>(widthForString(b->text(), static_cast<float>(b->font().pointSizeF())) + 5));
        setBottomUpFrame(b, x, 8, w, 76);
        x += w + 20;
    }
    setBottomUpFrame(m_LineView, x, 8, 10, 76);
    x += 10 + 20;
    const QToolButton* back = m_BackHomeButton;
    const int backWidth =
        std::max(31, static_cast<int>(widthForString(back->text(), static_cast<float>(back->font().pointSizeF())) + 5));
    setBottomUpFrame(m_BackHomeButton, x, 13, backWidth, 64);
    // The step buttons stand at the bar's right end, centred on its height.
    const int right = m_NavigationButtonView->width() - 24;
    for (QPushButton* b : {m_NextButton, m_RecoveryButton, m_StopScanButton}) {
        const int w = std::max(120, static_cast<int>(widthForString(b->text(), static_cast<float>(b->font().pointSizeF())) + 44));
        setBottomUpFrame(b, right - w, (kBarHeight - 40) / 2, w, 40);
    }
}

// ---- Appearance and language ----

void ViewController::setImage(QWidget* element, const QString& name, bool light)
{
    m_imageNames[element] = light || name.endsWith("_black") ? name : name + "_black";
    if (auto* label = qobject_cast<QLabel*>(element))
        label->setPixmap(appearanceImage(name, light));
    else if (auto* button = qobject_cast<QToolButton*>(element))
        button->setIcon(appearanceIcon(name, light));
}

QString ViewController::imageNameOf(const QWidget* element) const
{
    const auto it = m_imageNames.find(element);
    return it == m_imageNames.end() ? QString() : it->second;
}

void ViewController::applyBarLook(bool light)
{
    // The two backgrounds are pictures of their own, not one picture's two forms.
    setImage(m_NavigationBackground,
             light ? QStringLiteral("NavigationBackground_white") : QStringLiteral("NavigationBackground_black"), true);
    setImage(m_LineView, QStringLiteral("v6-bottom_line"), light);
    setImage(m_MobileButton, QStringLiteral("mobileRecovery_bt"), light);
    setImage(m_QQButton, qs(NSLanguageText::UiText("QQBtImage")), light);
    setImage(m_SaveScanButton, m_e_ScanIO ? QStringLiteral("v6-save_scan") : QStringLiteral("v6-import_bt"), light);
    setImage(m_BackHomeButton, m_isBackHome ? QStringLiteral("v6-back_home") : QStringLiteral("v6-back"), light);
    for (QPushButton* b : {m_NextButton, m_StopScanButton, m_RecoveryButton})
        styleStepButton(b, light);
    m_Logo->setPixmap(appearanceImage(QStringLiteral("logo"), light));
    QPalette p = m_AppName->palette();
    p.setColor(QPalette::WindowText, light ? QColor(51, 51, 51) : QColor(236, 236, 236));
    m_AppName->setPalette(p);
}

void ViewController::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    m_NSAppearanceNameAquaState = light ? kLightName : kDarkName;
    applyBarLook(light);
    if (NSDownloadPackageView::isWindowLoaded())
        NSDownloadPackageView::shareInstance().UpdateViewDarkAqua();
    if (NSWindowControllerCheckUpdateApp::isWindowLoaded())
        NSWindowControllerCheckUpdateApp::shareInstance().UpdateViewDarkAqua();
    if (NSWindowControllerFeedback::isWindowLoaded())
        NSWindowControllerFeedback::shareInstance().UpdateViewDarkAqua();
    if (NSWindowsAbout::isWindowLoaded())
        NSWindowsAbout::shareInstance().UpdateViewDarkAqua();
    if (m_notes && m_notes->isWindowLoaded())
        m_notes->UpdateViewDarkAqua();
    m_NSViewControllerRecovery->UpdateViewDarkAqua();
    m_NSViewCntrollerSelectDisk->UpdateViewDarkAqua();
    m_NSViewControllerSelectFileType->UpdateViewDarkAqua();
    m_NSViewControllerDiskScanMode->UpdateViewDarkAqua();
}

void ViewController::setLanguage(int64_t language)
{
    setNextTitle(m_e_HomeType == SelectFileType ? "ScanBt" : "NextBt");
    m_StopScanButton->setText(qs(NSLanguageText::UiText("StopScanBt")));
    m_RecoveryButton->setText(qs(NSLanguageText::UiText("RecoveryBt")));
    m_QQButton->setText(qs(NSLanguageText::UiText("QQBt")));
    m_MobileButton->setText(qs(NSLanguageText::UiText("MobileBt")));
    m_NSViewCntrollerSelectDisk->setLanguage(language);
    m_NSViewControllerDiskScanMode->setLanguage(language);
    m_NSViewControllerSelectFileType->setLanguage(language);
    m_NSViewControllerRecovery->setLanguage(language);
    if (NSDownloadPackageView::isWindowLoaded())
        NSDownloadPackageView::shareInstance().setLanguage(language);
    // The pictures of the appearance shown now, so a language change never brings the light set
    // into a dark window.
    applyBarLook(isLightAppearance(this));
    m_SaveScanButton->setText(qs(NSLanguageText::UiText(m_e_ScanIO ? "SaveScanBt" : "ImportScanBt")));
    m_BackHomeButton->setText(qs(NSLanguageText::UiText(m_isBackHome ? "BackHomeBt" : "BackBt")));
    adapterbButton();
}

void ViewController::setNextTitle(const char* key)
{
    m_NextButton->setText(qs(NSLanguageText::UiText(key)));
    styleStepButton(m_NextButton, m_NSAppearanceNameAquaState == kLightName);
    adapterbButton();
}

// ---- Steps ----

void ViewController::showStep(HomeType step)
{
    m_e_HomeType = step;
    m_HomeRecoveryView->setCurrentIndex(static_cast<int>(step));
    const BarForm& form = kBarForms[step];
    m_NextButton->setVisible(form.next);
    if (form.back < 0)
        m_BackHomeButton->setHidden(true);
    else
        ShowBackHome(form.back == 1);
    m_RecoveryButton->setVisible(form.recovery);
    m_StopScanButton->setVisible(form.stop);
    ShowSaveScan(form.saveForm);
    if (*form.nextTitle)
        setNextTitle(form.nextTitle);
}

void ViewController::ShowSelectDiskView()
{
    showStep(SelectDisk);
    m_NSViewCntrollerSelectDisk->reloadData();
}

void ViewController::ShowSelectScanModeView()
{
    m_NSViewControllerDiskScanMode->reloadData(m_chosen ? m_chosen->VolumeKind : std::string());
    showStep(DiskScanMode);
}

void ViewController::ShowSelectFileTypeView()
{
    NSViewControllerSelectFileType* types = m_NSViewControllerSelectFileType;
    types->reloadData();
    types->setLStartScanPoint(0);
    types->setLEndScanPoint(0);
    types->SetDiskSize(m_chosen ? static_cast<int64_t>(m_chosen->MediaByteSize) : 0);
    types->ShowNextImage(!m_chosen || !ScanManager::isDeleteScan(m_chosen->VolumeKind));
    types->RangeBtHidden(m_NSViewControllerDiskScanMode->getScanMode() != 1);
    showStep(SelectFileType);
}

void ViewController::ShowScanFileView()
{
    const std::vector<std::string> types = m_NSViewControllerSelectFileType->getSelectFileType();
    if (types.empty()) {
        showSheet("SelectRecoverType", NSLanguageText::TitleText("SelectRecoverType"), {NSLanguageText::Message("OK")},
                  false);
        return;
    }
    showStep(ScanFile);
    m_NSViewControllerScanFile->StartSearchFile(m_chosen, m_NSViewControllerDiskScanMode->getScanMode(), types);
    m_StopScanButton->setEnabled(true);
}

void ViewController::ShowRecoveryFileView()
{
    showStep(Recovery);
    adapterbButton();
}

void ViewController::ShowSaveScan(int64_t form)
{
    if (form == m_e_ScanIO)
        return;
    m_e_ScanIO = form;
    setImage(m_SaveScanButton, form ? QStringLiteral("v6-save_scan") : QStringLiteral("v6-import_bt"),
             m_NSAppearanceNameAquaState != kDarkName);
    m_SaveScanButton->setText(qs(NSLanguageText::UiText(form ? "SaveScanBt" : "ImportScanBt")));
    adapterbButton();
}

void ViewController::ShowBackHome(bool isBackHome)
{
    m_BackHomeButton->setHidden(false);
    if (isBackHome == m_isBackHome)
        return;
    m_isBackHome = isBackHome;
    setImage(m_BackHomeButton, isBackHome ? QStringLiteral("v6-back_home") : QStringLiteral("v6-back"),
             m_NSAppearanceNameAquaState != kDarkName);
    m_BackHomeButton->setText(qs(NSLanguageText::UiText(isBackHome ? "BackHomeBt" : "BackBt")));
    adapterbButton();
}

void ViewController::NextButtonEvent()
{
    switch (m_e_HomeType) {
    case SelectDisk: {
        DiskItemPtr disk = m_NSViewCntrollerSelectDisk->getSelectDiskItem();
        if (!disk)
            return;
        m_chosen = disk;
        // A partition whose device this user may not read: the sheet says so and helps.
        if (disk->isSIP) {
            showSheet("ProtectionSheet", NSLanguageText::UiText("HighSierraTitle"),
                      {NSLanguageText::UiText("HelpBt"), NSLanguageText::UiText("CancelBt")}, true, [this](int button) {
                          if (button == 0)
                              m_openUrl(QUrl(qs(NSLanguageText::URL("HighSierraHelpUrl"))));
                      });
            return;
        }
        try {
            startDiskStep();
        } catch (const std::exception&) {
            std::printf("【日志】进入到选择扫描类型界面崩溃！\n");
            std::fflush(stdout);
        }
        return;
    }
    case DiskScanMode:
        ShowSelectFileTypeView();
        AddUserActionScanType(m_NSViewControllerDiskScanMode->getScanMode());
        return;
    case SelectFileType: {
        const std::vector<std::string> types = m_NSViewControllerSelectFileType->getSelectFileType();
        if (types.empty()) {
            showSheet("SelectRecoverType", NSLanguageText::TitleText("SelectRecoverType"),
                      {NSLanguageText::Message("OK")}, false);
            return;
        }
        const int64_t mode = m_NSViewControllerDiskScanMode->getScanMode();
        ScanRange range{m_NSViewControllerSelectFileType->lStartScanPoint(),
                        m_NSViewControllerSelectFileType->lEndScanPoint()};
        // Only a deep scan reads a range; the dialog's thumbs cannot leave the disk, but a range
        // outside it must never reach the scan.
        if (mode != 1)
            range = {};
        else if (!isValidScanRange(range, static_cast<int64_t>(m_chosen->MediaByteSize))) {
            showSheet("ScanRangeInvalid", NSLanguageText::Message("ScanRangeInvalid"), {NSLanguageText::Message("OK")},
                      true);
            return;
        }
        ShowRecoveryFileView();
        m_NSViewControllerRecovery->StartSearchFile(m_chosen, mode, types, range.start, range.end, 0);
        return;
    }
    default:
        return;
    }
}

void ViewController::startDiskStep()
{
    if (isAutoImportScan(m_chosen))
        return;
    if (ScanManager::isDeleteScan(m_chosen->VolumeKind) || ScanManager::isFormattedScan(m_chosen->VolumeKind)) {
        ShowSelectScanModeView();
        return;
    }
    m_NSViewControllerDiskScanMode->setScanMode(1);
    ShowSelectFileTypeView();
    AddUserActionScanType(1);
}

void ViewController::BackHomeButtonEvent()
{
    if (m_isBackHome) {
        ShowSelectDiskView();
        m_NSViewControllerScanFile->ClearData();
        m_NSViewControllerRecovery->ClearData();
        adapterbButton();
        return;
    }
    switch (m_e_HomeType) {
    case ScanFile:
        ShowSelectFileTypeView();
        return;
    case SelectFileType:
        if (m_chosen && (ScanManager::isDeleteScan(m_chosen->VolumeKind) || ScanManager::isFormattedScan(m_chosen->VolumeKind)))
            ShowSelectScanModeView();
        else
            ShowSelectDiskView();
        return;
    case DiskScanMode:
        ShowSelectDiskView();
        return;
    default:
        return;
    }
}

bool ViewController::isAutoImportScan(const DiskItemPtr& disk)
{
    if (!disk || !m_notes)
        return false;
    const std::string path = m_resumePath(disk->MediaName);
    const std::optional<ScanResumeRecord> record = path.empty() ? std::nullopt : readScanRecord(path);
    if (!record)
        return false;
    const auto field = [&](const char* key) {
        const auto it = record->DiskInfo.find(key);
        return it == record->DiskInfo.end() ? std::optional<std::string>() : it->second;
    };
    if (field("VolumeKind") != disk->VolumeKind || field("MediaName") != disk->MediaName)
        return false;
    if (!m_askResume())
        return false;
    m_notes->showWindow(this);
    m_notes->ImportScanFileInfo(QUrl::fromLocalFile(qs(path)));
    m_ScanOffsetPost = 0xA00000;
    return true;
}

void ViewController::diskListChanged()
{
    if (m_e_HomeType != DiskScanMode && m_e_HomeType != SelectFileType)
        return;
    // The choice is kept by name while the disk is there; without it the wizard starts over.
    DiskItemPtr again = m_chosen ? m_table.getDiskItem(m_chosen->BsdName) : nullptr;
    if (again) {
        m_chosen = again;
        return;
    }
    m_chosen.reset();
    ShowSelectDiskView();
}

// ---- Commands ----

void ViewController::SaveScanDataButtonEvent()
{
    if (m_e_ScanIO) {
        AddUserActionScanRecord(2);
        m_NSViewControllerRecovery->SaveScanData();
        return;
    }
    AddUserActionScanRecord(1);
    const std::optional<QUrl> file = m_importPanel ? m_importPanel() : std::nullopt;
    if (!file || !m_notes)
        return;
    m_notes->showWindow(this);
    m_notes->ImportScanFileInfo(*file);
    m_ScanOffsetPost = 0;
}

void ViewController::RecoveryButtonEvent()
{
    RecoveryCommand& command = m_command ? *m_command : RecoveryCommand::shareInstance();
    RecoveryHeadController& head = m_head->core();
    command.setScanState([&head] { return head.isScanComplete(); }, [&head] { head.Pause(); });
    command.setDiskWritable([this](const std::string& path) { return m_NSViewCntrollerSelectDisk->isDiskWritable(path); });
    m_fed = &command;
    m_e_RecoveryType = command.RecoveryEvent(m_NSViewControllerRecovery->state().selection().list(),
                                             m_NSViewControllerRecovery->diskItem(), m_NSViewControllerRecovery);
    if (m_e_RecoveryType == 1)
        showSheet("SelectRecoverFile", NSLanguageText::TitleText("SelectRecoverFile"), {NSLanguageText::Message("OK")},
                  false);
}

void ViewController::QQConsultingButtonEvent()
{
    m_openUrl(QUrl(qs(NSLanguageText::URL("ServiceURL"))));
}

void ViewController::MobileRecoveryButtonEvent()
{
    NSDownloadPackageView& download = NSDownloadPackageView::shareInstance();
    download.DownloadPackage(this);
    download.setDelegate(nullptr);
}

void ViewController::StopScanButtonEvent()
{
    m_StopScanButton->setEnabled(false);
    m_NSViewControllerScanFile->StopSearch();
}

void ViewController::queueUsage(const char* code)
{
    if (m_usageSink)
        m_usageSink(code);
}

void ViewController::AddUserActionScanType(int64_t scanMode)
{
    static const char* const codes[] = {"OnRecoverFile", "OnDeepRecover", "OnFormattedRecover"};
    if (scanMode >= 0 && scanMode < static_cast<int64_t>(std::size(codes)))
        queueUsage(codes[scanMode]);
}

void ViewController::AddUserActionScanRecord(int32_t kind)
{
    if (kind == 1)
        queueUsage("OnLoadScanRecord");
    else if (kind == 2)
        queueUsage("OnSaveScanRecord");
}

void ViewController::AddUserActionOtheEvent(int32_t kind)
{
    if (kind == 1)
        queueUsage("OnStopScan");
}

void ViewController::CloseWin()
{
    window()->close();
}

void ViewController::showSheet(const char* name, const std::string& informative, const std::vector<std::string>& buttons,
                               bool warning, std::function<void(int)> done)
{
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, applicationDisplayName(),
                                QString(), QMessageBox::NoButton, window());
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(qs(informative));
    std::vector<QAbstractButton*> added;
    for (const std::string& b : buttons)
        added.push_back(box->addButton(qs(b), added.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (done)
        connect(box, &QMessageBox::buttonClicked, this, [added, done](QAbstractButton* clicked) {
            const auto it = std::find(added.begin(), added.end(), clicked);
            done(it == added.end() ? -1 : static_cast<int>(it - added.begin()));
        });
    box->open();
}

// ---- Notices ----

void ViewController::StartSearchFileNotify()
{
    m_BackHomeButton->setEnabled(false);
}

void ViewController::EndSearchFileNotify()
{
    m_BackHomeButton->setEnabled(true);
}

void ViewController::IOScanNotesStratNotify()
{
    m_SaveScanButton->setEnabled(false);
}

void ViewController::IOScanNotesEndNotify()
{
    m_SaveScanButton->setEnabled(true);
}

void ViewController::ImportCompleteNotify(const TreeRoots& filePathData, const TreeRoots& fileTypeData,
                                          const TreeRoots& fileTimeData, int64_t scanMode, const DiskItemPtr& disk,
                                          uint64_t scanCurrentPost, uint64_t startScanPoint, uint64_t endScanPoint,
                                          const std::vector<std::string>& arrType,
                                          const ScanResumeRecord& importFileInfo)
{
    m_chosen = disk;
    ShowRecoveryFileView();
    m_NSViewControllerRecovery->ImportScanData(scanMode, disk, filePathData, fileTypeData, fileTimeData, arrType,
                                               scanCurrentPost + m_ScanOffsetPost, startScanPoint, endScanPoint,
                                               importFileInfo);
}
