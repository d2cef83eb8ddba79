// Step 1 of the wizard: the scan modes that fit the chosen volume, one radio row each.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QWidget>

class DiskScanModeCell : public QWidget {
    Q_OBJECT
public:
    DiskScanModeCell(int64_t mode, QWidget* parent = nullptr);
    void SetTextColor(bool isSelect);
    int64_t mode() const { return m_mode; }
    QRadioButton* SelectButton;
    QLabel* ScanName;
    QLabel* ScanTimeText;
    QLabel* ScanText;
    bool isSelect = false;

private:
    int64_t m_mode;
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
    // The action of a click on a row; a row outside the list changes nothing.
    void SelectScanModeEvent(int row);
    QListWidget* SelectScanModeView() const { return m_list; }
    const std::vector<int64_t>& offeredModes() const { return m_modes; }

private:
    QListWidget* m_list;
    std::vector<int64_t> m_modes;
    std::vector<DiskScanModeCell*> m_cells;
    std::string m_diskKind;
    int64_t m_selectMode = 0;
};
