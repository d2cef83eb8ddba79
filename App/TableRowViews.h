// The selection colours of the lists: the disk list, the result list and the result trees draw
// their rows through BDTableRowView, the scan-mode list through BDTableRowBlueView. Only the
// selected row's background is replaced; the rest of each item is drawn as usual.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class TableRowSelectionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TableRowSelectionDelegate(const QColor& light, const QColor& dark, QObject* parent);
    // The selection colour for the appearance of the item's view.
    QColor selectionColour(const QStyleOptionViewItem& option) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor m_light;
    QColor m_dark;
};

class BDTableRowView : public TableRowSelectionDelegate {
    Q_OBJECT
public:
    explicit BDTableRowView(QObject* parent = nullptr);
};

class BDTableRowBlueView : public TableRowSelectionDelegate {
    Q_OBJECT
public:
    explicit BDTableRowBlueView(QObject* parent = nullptr);
};

class BDTableRowGrayView : public TableRowSelectionDelegate {
    Q_OBJECT
public:
    explicit BDTableRowGrayView(QObject* parent = nullptr);
};
