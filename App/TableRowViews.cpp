#include "TableRowViews.h"

#include <QAbstractItemView>
#include <QIcon>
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

void TableRowSelectionDelegate::colourBranches(QAbstractItemView* view, bool light) const
{
    QPalette p = view->palette();
    const QColor c = light ? m_light : m_dark;
    // Under a see-through colour the branches would show the style's own highlight.
    QColor solid = c;
    if (c.alphaF() < 1) {
        const QColor base = p.color(QPalette::Base);
        const double a = c.alphaF();
        solid = QColor::fromRgbF(base.redF() * (1 - a) + c.redF() * a, base.greenF() * (1 - a) + c.greenF() * a,
                                 base.blueF() * (1 - a) + c.blueF() * a);
    }
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Highlight, solid);
    view->setPalette(p);
}

QSize TableRowSelectionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_rowHeight > 0)
        size.setHeight(m_rowHeight);
    return size;
}

void TableRowSelectionDelegate::paintItem(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const QVariant picture = index.data(Qt::DecorationRole);
    if (!picture.isValid() || !index.data(Qt::DisplayRole).toString().isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QIcon icon = picture.value<QIcon>();
    const QSize size = option.decorationSize;
    const QRect place(option.rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
    icon.paint(painter, place);
}

void TableRowSelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (!(option.state & QStyle::State_Selected)) {
        paintItem(painter, option, index);
        return;
    }
    // The colour lies over the list's own background, not over the style's highlight.
    painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
    painter->fillRect(option.rect, selectionColour(option));
    // The item itself is drawn as unselected, so the style adds no highlight of its own.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    plain.state &= ~QStyle::State_HasFocus;
    paintItem(painter, plain, index);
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
