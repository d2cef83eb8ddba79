#include "TableRowViews.h"

#include <QPainter>

#include "Appearance.h"

TableRowSelectionDelegate::TableRowSelectionDelegate(const QColor& light, const QColor& dark, QObject* parent)
    : QStyledItemDelegate(parent), m_light(light), m_dark(dark)
{
}

QColor TableRowSelectionDelegate::selectionColour(const QStyleOptionViewItem& option) const
{
    const bool light = option.widget ? isLightAppearance(option.widget) : isLightAppearance(option.palette);
    return light ? m_light : m_dark;
}

void TableRowSelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (!(option.state & QStyle::State_Selected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The colour lies over the list's own background, not over the style's highlight.
    painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
    painter->fillRect(option.rect, selectionColour(option));
    // The item itself is drawn as unselected, so the style adds no highlight of its own.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}

BDTableRowView::BDTableRowView(QObject* parent)
    : TableRowSelectionDelegate(rgbColour(215, 215, 215), rgbColour(225, 249, 254, 0.2), parent)
{
}

BDTableRowBlueView::BDTableRowBlueView(QObject* parent)
    : TableRowSelectionDelegate(rgbColour(0, 146, 237), rgbColour(229, 229, 229), parent)
{
}

BDTableRowGrayView::BDTableRowGrayView(QObject* parent)
    : TableRowSelectionDelegate(rgbColour(214, 214, 214), rgbColour(214, 214, 214), parent)
{
}
