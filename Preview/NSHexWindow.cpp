#include "Preview/NSHexWindow.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "App/Appearance.h"
#include "Preview/core/HexLayout.h"

namespace {
const QString kColumns[] = {QStringLiteral("line"), QStringLiteral("hex"), QStringLiteral("data")};
}

// Rows are rebuilt from their digits each time the table asks, as there are at most 120.
class NSHexWindow::Rows : public QAbstractTableModel {
public:
    explicit Rows(NSHexWindow* window) : QAbstractTableModel(window), m_window(window) {}
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_window->m_ArrHex.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return m_window->cellText(kColumns[index.column()], index.row());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    NSHexWindow* m_window;
};

NSHexWindow& NSHexWindow::shareInstance()
{
    static NSHexWindow* window = new NSHexWindow;
    return *window;
}

NSHexWindow::NSHexWindow(QWidget* parent) : PreviewWindow(640, 560, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rows = new Rows(this);
    m_TableView = new QTableView(this);
    m_TableView->setModel(m_rows);
    m_TableView->verticalHeader()->hide();
    m_TableView->horizontalHeader()->hide();
    m_TableView->verticalHeader()->setDefaultSectionSize(20);
    m_TableView->setShowGrid(false);
    m_TableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_TableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_TableView->setFocusPolicy(Qt::NoFocus);
    m_TableView->setWordWrap(false);
    m_TableView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_TableView->horizontalHeader()->resizeSection(0, 90);
    m_TableView->horizontalHeader()->resizeSection(1, 390);
    m_TableView->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_TableView);
    // The window stays to be shown again; its own close button only hides it.
    setClosesItself(true);
    UpdateViewDarkAqua();
}

void NSHexWindow::ShowData(const std::string& name, const std::vector<uint8_t>& data, uint64_t fullSize, QWidget* sender)
{
    showWindow(sender);
    m_ArrHex.clear();
    setWindowTitle(QString::fromStdString(hexWindowTitle(name, fullSize)));
    m_ArrHex = hexRows(data);
    m_rows->reload();
    m_TableView->scrollToTop();
}

QString NSHexWindow::cellText(const QString& column, int row) const
{
    if (row < 0 || size_t(row) >= m_ArrHex.size())
        return {};
    const std::string& digits = m_ArrHex[size_t(row)];
    if (column == kColumns[0])
        return QString::fromStdString(hexLineText(size_t(row)));
    if (column == kColumns[1])
        return QString::fromStdString(hexPairsText(digits));
    if (column == kColumns[2])
        return QString::fromLatin1(hexDataText(digits)); // ASCII only
    return {};
}

void NSHexWindow::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    QPalette p = m_TableView->palette();
    p.setColor(QPalette::Base, light ? QColor(Qt::white) : darkPanelColour());
    p.setColor(QPalette::AlternateBase, light ? QColor(244, 245, 247) : QColor(42, 43, 45));
    p.setColor(QPalette::Text, light ? QColor(Qt::black) : QColor(Qt::white));
    m_TableView->setPalette(p);
    m_TableView->setAlternatingRowColors(true);
}

void NSHexWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
    PreviewWindow::changeEvent(event);
}
