// The main window's contents: the title area with the logo and the program's name, the five
// steps of the recovery (disk, scan mode, file types, the older scanning page, the scan and its
// results) and the bottom bar with its buttons. It walks the user from step to step, offers to
// continue an interrupted deep scan, carries the bar's commands (save or load a scan record,
// recover, the service page, the phone companion) and follows the appearance and the language.
// One instance, made with the main window; main thread only.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Results/IOScanNotesWindow.h"
#include "Results/NSViewControllerRecovery.h"
#include "Wizard/core/DiskListRows.h"
#include "Wizard/core/RecoveryHeadController.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class NSViewCntrollerSelectDisk;
class NSViewControllerDiskScanMode;
class NSViewControllerSelectFileType;
class NSViewControllerScanFile;
class NSViewRecoveryHead;
class RecoveryCommand;

class ViewController : public QWidget, public NSViewControllerRecoveryDelegate, public IOScanNotesWindowDelegate {
    Q_OBJECT
public:
    // The steps, in the order of the frame's pages.
    enum HomeType : int64_t { SelectDisk = 0, DiskScanMode = 1, SelectFileType = 2, ScanFile = 3, Recovery = 4 };
    static constexpr int kWidth = 960, kHeight = 680;
    static constexpr int kTitleHeight = 44, kBarHeight = 92;

    // The instance while it exists; null before the main window is made.
    static ViewController* shareInstance();

    // The scan header and the older scanning page each take a scan coordinator; the page's is
    // the process's own when none is given.
    ViewController(const DiskTable& disks, std::unique_ptr<ScanSource> headSource,
                   std::unique_ptr<ScanSource> legacySource = nullptr, QWidget* parent = nullptr);
    ~ViewController() override;

    // Steps.
    void ShowSelectDiskView();
    void ShowSelectScanModeView();
    void ShowSelectFileTypeView();
    void ShowScanFileView();
    void ShowRecoveryFileView();
    void NextButtonEvent();
    void BackHomeButtonEvent();
    // The resume offer for a disk: true when the user chose to continue its interrupted deep
    // scan, whose record is then being imported.
    bool isAutoImportScan(const DiskItemPtr& disk);

    // The bar's commands.
    void SaveScanDataButtonEvent();
    void RecoveryButtonEvent();
    void QQConsultingButtonEvent();
    void MobileRecoveryButtonEvent();
    void StopScanButtonEvent();
    void AddUserActionScanType(int64_t scanMode);
    void AddUserActionScanRecord(int32_t kind);
    // 1: the user stopped a scan; nothing reports it yet.
    void AddUserActionOtheEvent(int32_t kind);
    // Closes the main window as its close button does, which ends the run.
    void CloseWin();

    // Button forms and the bar's layout.
    void ShowSaveScan(int64_t form);
    void ShowBackHome(bool isBackHome);
    void adapterbButton();
    static float widthForString(const QString& text, float fontSize);

    void UpdateViewDarkAqua();
    void setLanguage(int64_t language);

    // NSViewControllerRecoveryDelegate
    void StartSearchFileNotify() override;
    void EndSearchFileNotify() override;
    // IOScanNotesWindowDelegate
    void IOScanNotesStratNotify() override;
    void IOScanNotesEndNotify() override;
    void ImportCompleteNotify(const TreeRoots& filePathData, const TreeRoots& fileTypeData,
                              const TreeRoots& fileTimeData, int64_t scanMode, const DiskItemPtr& disk,
                              uint64_t scanCurrentPost, uint64_t startScanPoint, uint64_t endScanPoint,
                              const std::vector<std::string>& arrType, const ScanResumeRecord& importFileInfo) override;

    // Stand-ins for tests. The recover command (the shared one by default), the scan-record
    // window (the shared one), the open panel of a record to load, the resume question (true to
    // continue), the opening of web addresses and where usage events go.
    void setRecoveryCommand(RecoveryCommand* command) { m_command = command; }
    void setScanNotesWindow(IOScanNotesWindow* window);
    void setImportPanel(std::function<std::optional<QUrl>()> panel) { m_importPanel = std::move(panel); }
    void setResumeQuestion(std::function<bool()> ask) { m_askResume = std::move(ask); }
    void setResumeRecordPath(std::function<std::string(const std::string& mediaName)> path) { m_resumePath = std::move(path); }
    void setOpenUrl(std::function<void(const QUrl&)> open) { m_openUrl = std::move(open); }
    void setUsageSink(std::function<void(const std::string& code)> sink) { m_usageSink = std::move(sink); }

    // State and parts.
    int64_t e_HomeType() const { return m_e_HomeType; }
    bool isBackHome() const { return m_isBackHome; }
    int64_t e_ScanIO() const { return m_e_ScanIO; }
    uint64_t ScanOffsetPost() const { return m_ScanOffsetPost; }
    int64_t e_RecoveryType() const { return m_e_RecoveryType; }
    const QString& NSAppearanceNameAquaState() const { return m_NSAppearanceNameAquaState; }
    DiskItemPtr chosenDisk() const { return m_chosen; }
    NSViewCntrollerSelectDisk* diskStep() const { return m_NSViewCntrollerSelectDisk; }
    NSViewControllerDiskScanMode* scanModeStep() const { return m_NSViewControllerDiskScanMode; }
    NSViewControllerSelectFileType* fileTypeStep() const { return m_NSViewControllerSelectFileType; }
    NSViewControllerScanFile* scanFileStep() const { return m_NSViewControllerScanFile; }
    NSViewControllerRecovery* resultPage() const { return m_NSViewControllerRecovery; }
    NSViewRecoveryHead* head() const { return m_head; }
    QStackedWidget* HomeRecoveryView() const { return m_HomeRecoveryView; }
    QLabel* AppName() const { return m_AppName; }
    QLabel* Logo() const { return m_Logo; }
    QWidget* AppView() const { return m_AppView; }
    QWidget* NavigationButtonView() const { return m_NavigationButtonView; }
    QLabel* NavigationBackground() const { return m_NavigationBackground; }
    QLabel* LineView() const { return m_LineView; }
    QToolButton* MobileButton() const { return m_MobileButton; }
    QToolButton* QQButton() const { return m_QQButton; }
    QToolButton* SaveScanButton() const { return m_SaveScanButton; }
    QToolButton* BackHomeButton() const { return m_BackHomeButton; }
    QPushButton* NextButton() const { return m_NextButton; }
    QPushButton* RecoveryButton() const { return m_RecoveryButton; }
    QPushButton* StopScanButton() const { return m_StopScanButton; }
    // The picture names the bar shows now, for tests.
    QString imageNameOf(const QWidget* element) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void viewDidLoad();
    void initView();
    void viewWillLayout();
    void layoutFrame();
    void layoutTitle();
    void showStep(HomeType step);
    // The bar's images and title colours for one appearance.
    void applyBarLook(bool light);
    void setNextTitle(const char* key);
    void diskListChanged();
    void startDiskStep();
    // A sheet on the main window, without waiting; done gets the index of the button pressed.
    void showSheet(const char* name, const std::string& informative, const std::vector<std::string>& buttons,
                   bool warning, std::function<void(int)> done = nullptr);
    void queueUsage(const char* code);
    void setImage(QWidget* element, const QString& name, bool light);

    const DiskTable& m_table;
    QWidget* m_AppView = nullptr;
    QLabel* m_Logo = nullptr;
    QLabel* m_AppName = nullptr;
    QStackedWidget* m_HomeRecoveryView = nullptr;
    QWidget* m_NavigationButtonView = nullptr;
    QLabel* m_NavigationBackground = nullptr;
    QToolButton* m_MobileButton = nullptr;
    QToolButton* m_QQButton = nullptr;
    QToolButton* m_SaveScanButton = nullptr;
    QLabel* m_LineView = nullptr;
    QToolButton* m_BackHomeButton = nullptr;
    QPushButton* m_NextButton = nullptr;
    QPushButton* m_RecoveryButton = nullptr;
    QPushButton* m_StopScanButton = nullptr;

    NSViewCntrollerSelectDisk* m_NSViewCntrollerSelectDisk = nullptr;
    NSViewControllerDiskScanMode* m_NSViewControllerDiskScanMode = nullptr;
    NSViewControllerSelectFileType* m_NSViewControllerSelectFileType = nullptr;
    NSViewControllerScanFile* m_NSViewControllerScanFile = nullptr;
    NSViewControllerRecovery* m_NSViewControllerRecovery = nullptr;
    NSViewRecoveryHead* m_head = nullptr;

    int64_t m_e_HomeType = SelectDisk;
    bool m_isBackHome = false;
    int64_t m_e_ScanIO = 0;
    QString m_NSAppearanceNameAquaState;
    uint64_t m_ScanOffsetPost = 0;
    int64_t m_e_RecoveryType = 0;
    // The disk the steps were walked with, kept by name while the disk list changes.
    DiskItemPtr m_chosen;
    std::map<const QWidget*, QString> m_imageNames;

    RecoveryCommand* m_command = nullptr;
    RecoveryCommand* m_fed = nullptr; // the command given this window's scan state
    QPointer<IOScanNotesWindow> m_notes;
    std::function<std::optional<QUrl>()> m_importPanel;
    std::function<bool()> m_askResume;
    std::function<std::string(const std::string&)> m_resumePath;
    std::function<void(const QUrl&)> m_openUrl;
    std::function<void(const std::string&)> m_usageSink;
};
