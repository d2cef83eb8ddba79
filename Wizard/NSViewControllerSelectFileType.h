// Step 2 of the wizard: the file categories wanted and, for a deep scan, the scan range.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <map>

#include "Wizard/NSRangeSetWindow.h"
#include "Wizard/core/FileTypeChoice.h"

class NSViewControllerSelectFileType : public QWidget, public NSRangeSetWindowDelegate {
    Q_OBJECT
public:
    explicit NSViewControllerSelectFileType(QWidget* parent = nullptr);

    void reloadData();
    std::vector<std::string> getSelectFileType() const { return m_choice.getSelectFileType(); }
    void SetDiskSize(int64_t size) { m_diskSize = size; }
    void RangeBtHidden(bool hidden) { m_rangeBt->setHidden(hidden); }
    void ShowNextImage(bool modeStepSkipped);
    int64_t lStartScanPoint() const { return m_start; }
    int64_t lEndScanPoint() const { return m_end; }
    void setLStartScanPoint(int64_t v) { m_start = v; }
    void setLEndScanPoint(int64_t v) { m_end = v; }
    void ScanningRange(int64_t start, int64_t end) override;
    void RangeBtEvent();
    void setLanguage(int64_t language);

    QCheckBox* SelectAllButton() const { return m_all; }
    QCheckBox* box(const std::string& key) const { return m_boxes.at(key); }
    QPushButton* RangeBt() const { return m_rangeBt; }

private:
    void showChoice();

    FileTypeChoice m_choice;
    QCheckBox* m_all;
    std::map<std::string, QCheckBox*> m_boxes;
    QPushButton* m_rangeBt;
    QLabel* m_scanModeTitle;
    QLabel* m_selectFileTypeTitle;
    int64_t m_diskSize = 0;
    int64_t m_start = 0;
    int64_t m_end = 0;
};
