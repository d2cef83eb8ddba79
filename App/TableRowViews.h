// The selection colours of the lists: the disk list, the result list and the result trees draw
// their rows through BDTableRowView, the scan-mode list through BDTableRowBlueView. Only the
// selected row's background is replaced; the rest of each item is drawn as usual.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QAbstractItemView;

class TableRowSelectionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TableRowSelectionDelegate(const QColor& light, const QColor& dark, QObject* parent);
    // The selection colour for the appearance of the item's view.
    QColor selectionColour(const QStyleOptionViewItem& option) const;
    // A tree draws the part of a row left of its items (the branch lines) itself, in the
    // view's highlight: give it the selection colour of the appearance.
    void colourBranches(QAbstractItemView* view, bool light) const;
    // Every row that high (0: as the item asks).
    void setRowHeight(int height) { m_rowHeight = height; }
    // A cell that holds a picture and no text shows the picture in its middle.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QColor m_light;
    QColor m_dark;
    int m_rowHeight = 0;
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
