// Step 1 of the wizard: the scan modes that fit the chosen volume, one radio row each with the
// mode's name, its time estimate and its description. The chosen row is the selected one.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QWidget>

#include "Wizard/WizardStepHeader.h"

class DiskScanModeCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 100;

    DiskScanModeCell(int64_t mode, QWidget* parent = nullptr);
    // Records the flag and colours the three texts to stand on the row's selection colour.
    void SetTextColor(bool isSelect);
    int64_t mode() const { return m_mode; }
    // Where the name's text ends; the list starts every row's time at one place right of the
    // longest name, and never left of 180.
    int nameEnd() const;
    void setTimeX(int x);
    QRadioButton* SelectButton;
    QLabel* ScanName;
    QLabel* ScanTimeText;
    QLabel* ScanText;
    bool isSelect = false;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutTexts();
    int64_t m_mode;
    int m_timeX = 180;
};

class NSViewControllerDiskScanMode : public QWidget {
    Q_OBJECT
public:
    explicit NSViewControllerDiskScanMode(QWidget* parent = nullptr);
    // Offers the modes of the kind and chooses the first.
    void reloadData(const std::string& volumeKind);
    int64_t getScanMode() const { return m_selectMode; }
    void setScanMode(int64_t mode) { m_selectMode = mode; }
    void setLanguage(int64_t language);
    void UpdateViewDarkAqua();
    // The action of a click on a row; a row outside the list changes nothing.
    void SelectScanModeEvent(int row);
    QListWidget* SelectScanModeView() const { return m_list; }
    WizardStepHeader* header() const { return m_header; }
    const std::vector<int64_t>& offeredModes() const { return m_modes; }
    const std::vector<DiskScanModeCell*>& cells() const { return m_cells; }

protected:
    void changeEvent(QEvent* event) override;

private:
    WizardStepHeader* m_header;
    QListWidget* m_list;
    std::vector<int64_t> m_modes;
    std::vector<DiskScanModeCell*> m_cells;
    std::string m_diskKind;
    int64_t m_selectMode = 0;
};
