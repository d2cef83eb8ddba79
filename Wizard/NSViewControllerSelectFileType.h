// Step 2 of the wizard: the file categories wanted, each a check box with its picture, its name
// and what it holds, and, for a deep scan, the button of the scan range.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <map>

#include "Wizard/NSRangeSetWindow.h"
#include "Wizard/WizardStepHeader.h"
#include "Wizard/core/FileTypeChoice.h"

class NSViewControllerSelectFileType : public QWidget, public NSRangeSetWindowDelegate {
    Q_OBJECT
public:
    // The All box and each category: its box, picture, name and description.
    struct Row {
        QCheckBox* box = nullptr;
        QLabel* icon = nullptr;
        QLabel* text = nullptr;
        QLabel* title = nullptr;
        QString iconName;
    };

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
    void UpdateViewDarkAqua();

    QCheckBox* SelectAllButton() const { return m_all.box; }
    QCheckBox* box(const std::string& key) const { return m_rows.at(key).box; }
    // "" for the All row.
    const Row& row(const std::string& key) const { return key.empty() ? m_all : m_rows.at(key); }
    QPushButton* RangeBt() const { return m_rangeBt; }
    WizardStepHeader* header() const { return m_header; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Row makeRow(const QString& iconName);
    void showChoice();
    void placeRangeButton();

    FileTypeChoice m_choice;
    WizardStepHeader* m_header;
    Row m_all;
    std::map<std::string, Row> m_rows;
    QPushButton* m_rangeBt;
    int m_rangeWidth = 120;
    bool m_modeStepSkipped = false;
    int64_t m_diskSize = 0;
    int64_t m_start = 0;
    int64_t m_end = 0;
};
