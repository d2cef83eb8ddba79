// The hexadecimal view: the first 1,920 bytes of a file as a table of 16-byte rows with three
// columns, the row's offset ("line"), the bytes as pairs of digits ("hex") and as text ("data").
// One shared window for the whole program; each call replaces what it shows.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "Preview/PreviewWindow.h"

class QTableView;

class NSHexWindow : public PreviewWindow {
    Q_OBJECT
public:
    static NSHexWindow& shareInstance();

    // Shows the bytes (at most their first 1,920) under the title "name     (size of fullSize)".
    void ShowData(const std::string& name, const std::vector<uint8_t>& data, uint64_t fullSize, QWidget* sender);

    // One entry per row: 32 upper-case digits, the last row maybe shorter.
    const std::vector<std::string>& ArrHex() const { return m_ArrHex; }
    QTableView* TableView() const { return m_TableView; }
    // The text of a cell, by the column's identifier "line", "hex" or "data"; empty for others.
    QString cellText(const QString& column, int row) const;

private:
    explicit NSHexWindow(QWidget* parent = nullptr);
    void UpdateViewDarkAqua();
    void changeEvent(QEvent* event) override;

    class Rows;
    std::vector<std::string> m_ArrHex;
    QTableView* m_TableView = nullptr;
    Rows* m_rows = nullptr;
};
