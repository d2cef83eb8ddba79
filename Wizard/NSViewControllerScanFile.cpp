#include "Wizard/NSViewControllerScanFile.h"

#include <QEvent>
#include <QVBoxLayout>

#include "App/Appearance.h"
#include "App/Fonts.h"
#include "App/core/StringHelpers.h"
#include "App/core/TextFormat.h"
#include "Configuration.h"
#include "NSLanguageText.h"

namespace {

// Bytes scaled to GB, MB or KB by powers of 1000.
std::string scaled(uint64_t n)
{
    const double v = static_cast<double>(n);
    if (v >= 1e9)
        return FixedNumber(v / 1e9, 2) + " GB";
    if (v >= 1e6)
        return FixedNumber(v / 1e6, 2) + " MB";
    return FixedNumber(v / 1e3, 2) + " KB";
}

} // namespace

NSViewControllerScanFile::NSViewControllerScanFile(std::unique_ptr<ScanSource> source, QWidget* parent)
    : QWidget(parent), m_source(source ? std::move(source) : makeScanManagerSource())
{
    setObjectName("NSViewControllerScanFile");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(80, 0, 80, 0);
    layout->setSpacing(10);
    m_scanFileText = new QLabel(this);
    m_scanFileText->setFont(systemFontOfSize(16));
    m_findFileText = new QLabel(this);
    m_findFileText->setFont(systemFontOfSize(13));
    m_scanTimeText = new QLabel(this);
    m_scanTimeText->setFont(systemFontOfSize(13));
    // Folder names come from the medium.
    for (QLabel* l : {m_scanFileText, m_findFileText, m_scanTimeText}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
    }
    m_indicator = new QProgressBar(this);
    m_indicator->setObjectName("ScanProgressIndicator");
    m_indicator->setTextVisible(false);
    m_indicator->setFixedHeight(8);
    layout->addStretch(1);
    layout->addWidget(m_scanFileText);
    layout->addWidget(m_findFileText);
    layout->addSpacing(6);
    layout->addWidget(m_indicator);
    layout->addSpacing(6);
    layout->addWidget(m_scanTimeText);
    layout->addStretch(1);
    m_timerUpdata.setInterval(100);
    m_timerSearch.setInterval(1000);
    connect(&m_timerUpdata, &QTimer::timeout, this, &NSViewControllerScanFile::UpdataSearchProgress);
    connect(&m_timerSearch, &QTimer::timeout, this, &NSViewControllerScanFile::SearchTime);
    m_source->setDelegate(this);
    m_source->setDeepScanDelegate(this);
    m_filter.SaveScanAllFileTypeDictionary();
    UpdateViewDarkAqua();
}

NSViewControllerScanFile::~NSViewControllerScanFile()
{
    // A scan this page started must not report into it once it is gone.
    if (!m_isStopSearch && isTiming()) {
        m_source->stop();
        m_source->waitForScanEnd();
    }
}

void NSViewControllerScanFile::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    m_indicator->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                       "QProgressBar::chunk { border-radius: 4px; background: rgb(0, 136, 211); }")
            .arg(light ? QStringLiteral("rgb(222, 224, 228)") : QStringLiteral("rgb(70, 72, 76)")));
    for (QLabel* l : {m_findFileText, m_scanTimeText}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, light ? QColor(Qt::darkGray) : QColor(190, 190, 190));
        l->setPalette(p);
    }
}

void NSViewControllerScanFile::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
}

void NSViewControllerScanFile::beginScan(const DiskItemPtr& disk, const std::vector<std::string>& categories,
                                         const char* findKey)
{
    // Everything the callbacks touch is set before a scan thread starts.
    m_scanFileNum = 0;
    m_scanFileNotNum = 0;
    m_scanTimeSeconds = 1;
    m_isStopSearch = false;
    m_progressMax = 2000;
    m_progressValue = 1;
    m_scanDisk = disk;
    m_filter.SaveScanAllFileTypeDictionary(categories);
    m_source->setDiskItem(disk);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_chScanText = FormatText(NSLanguageText::ScanFileView("ScanTitle"), {disk ? disk->VolumeName : ""});
        m_chFindText = NSLanguageText::ScanFileView(findKey);
    }
}

void NSViewControllerScanFile::startTimers()
{
    m_timerUpdata.start();
    m_timerSearch.start();
    m_scanTimeText->setText(QString::fromStdString(NSLanguageText::ScanFileView("ScanTimeText")));
}

void NSViewControllerScanFile::StartSearchFile(const DiskItemPtr& disk, int64_t mode,
                                               const std::vector<std::string>& categories)
{
    m_scanMode = mode;
    beginScan(disk, categories, mode == 0 || mode == 2 ? "ScanText" : "LoadText");
    const std::string root = disk ? disk->getRootDir() : std::string();
    if (mode == 0)
        m_source->start(root, true, root);
    else if (mode == 2)
        m_source->formattedScan();
    else
        m_source->deepScan(root, getDepthScanFileType(categories, Configuration::shareInstance().IsScanOtherType()), 0,
                           0, 0);
    startTimers();
}

void NSViewControllerScanFile::StartSearchFile(const DiskItemPtr& disk, RecoveryMode recoveryMode,
                                               const std::vector<std::string>& categories)
{
    m_scanMode = recoveryMode.value > 4 ? 1 : 0;
    beginScan(disk, categories, "LoadText");
    const std::string root = disk ? disk->getRootDir() : std::string();
    if (recoveryMode.value > 4)
        m_source->deepScan(root, getDepthScanFileType(categories, Configuration::shareInstance().IsScanOtherType()), 0,
                           0, 0);
    else if (recoveryMode.value == 2)
        m_source->start(root, true, root);
    else
        return;
    startTimers();
}

void NSViewControllerScanFile::StopSearch()
{
    m_source->stop();
}

void NSViewControllerScanFile::UpdataSearchProgress()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_scanFileText->setText(QString::fromStdString(m_chScanText));
        m_findFileText->setText(QString::fromStdString(m_chFindText));
    }
    const uint64_t max = m_progressMax, value = m_progressValue;
    if (max && value) {
        // The indicator counts in ints; both ends are scaled down alike.
        const uint64_t shift = max > 0x7fffffffull ? 16 : 0;
        m_indicator->setRange(0, static_cast<int>(max >> shift));
        m_indicator->setValue(static_cast<int>(std::min(value, max) >> shift));
    }
    if (m_isStopSearch) {
        m_timerUpdata.stop();
        m_timerSearch.stop();
    }
}

void NSViewControllerScanFile::SearchTime()
{
    ++m_scanTimeSeconds;
    m_scanTimeText->setText(QString::fromStdString(RemainingTimeText(
        m_scanTimeSeconds, static_cast<double>(m_progressValue.load()), static_cast<double>(m_progressMax.load()))));
}

void NSViewControllerScanFile::scanProgress(uint64_t done, uint64_t total, const std::string& dir)
{
    const std::string volume = m_scanDisk ? m_scanDisk->VolumeName : std::string();
    std::lock_guard<std::mutex> lock(m_lock);
    m_chScanText = FormatText(NSLanguageText::ScanFileView(m_scanMode == 2 ? "ScanText2" : "ScanText3"),
                              {volume, done, total});
    m_chFindText = dir;
    m_progressValue = done;
    m_progressMax = total;
}

void NSViewControllerScanFile::addDeletedFile(const DeletedFilePtr& file)
{
    ++m_scanFileNum;
    if (!file || !m_filter.isScanFileType(Suffix(file->FileName)))
        ++m_scanFileNotNum;
}

void NSViewControllerScanFile::deepScanBytes(uint64_t done, uint64_t total, uint64_t findFileCount)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_chScanText = FormatText(NSLanguageText::ScanFileView("ScanText4"), {scaled(done), scaled(total)});
    m_chFindText = FormatText(NSLanguageText::ScanFileView("FindText"), {findFileCount});
    m_progressValue = done;
    m_progressMax = total;
}
