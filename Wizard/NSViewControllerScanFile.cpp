#include "Wizard/NSViewControllerScanFile.h"

#include <QVBoxLayout>

#include "App/core/StringHelpers.h"
#include "App/core/TextFormat.h"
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

NSViewControllerScanFile::NSViewControllerScanFile(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_scanFileText = new QLabel(this);
    m_findFileText = new QLabel(this);
    m_scanTimeText = new QLabel(this);
    m_indicator = new QProgressBar(this);
    for (QWidget* w : {static_cast<QWidget*>(m_scanFileText), static_cast<QWidget*>(m_findFileText),
                       static_cast<QWidget*>(m_indicator), static_cast<QWidget*>(m_scanTimeText)})
        layout->addWidget(w);
    m_timerUpdata.setInterval(100);
    connect(&m_timerUpdata, &QTimer::timeout, this, &NSViewControllerScanFile::UpdataSearchProgress);
    m_filter.SaveScanAllFileTypeDictionary();
}

void NSViewControllerScanFile::StartSearchFile(const DiskItemPtr& disk, int64_t mode, const std::vector<std::string>& categories)
{
    m_scanDisk = disk;
    m_scanMode = mode;
    m_filter.SaveScanAllFileTypeDictionary(categories);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_chScanText = FormatText(NSLanguageText::ScanFileView("ScanTitle"), {disk ? disk->VolumeName : ""});
        m_chFindText = NSLanguageText::ScanFileView(mode == 1 ? "LoadText" : "ScanText");
    }
    m_scanFileNum = 0;
    m_scanFileNotNum = 0;
    m_isStopSearch = false;
    m_progressMax = 2000;
    m_progressValue = 1;
    m_timerUpdata.start();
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
    if (m_isStopSearch)
        m_timerUpdata.stop();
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
