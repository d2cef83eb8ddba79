#include "Results/RecoveryFileThumbnailItem.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "App/core/StringHelpers.h"
#include "Results/ResultIcons.h"
#include "Results/ThumbnailListModel.h"
#include "Results/ThumbnailLoader.h"
#include "Results/core/FileTypeIcons.h"

RecoveryFileThumbnailItem::RecoveryFileThumbnailItem(ThumbnailListModel* model, ThumbnailLoader* loader,
                                                     QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_loader(loader)
{
}

QRect RecoveryFileThumbnailItem::pictureRect(const QRect& rect)
{
    return QRect(rect.left() + 4, rect.top() + 4, rect.width() - 8, rect.height() - 38);
}

QRect RecoveryFileThumbnailItem::checkRect(const QRect& rect)
{
    return QRect(rect.left() + 4, rect.bottom() - 28, rect.width() - 8, 22);
}

QRect RecoveryFileThumbnailItem::playRect(const QRect& rect)
{
    QRect p = pictureRect(rect);
    return QRect(p.center().x() - 16, p.center().y() - 16, 32, 32);
}

QSize RecoveryFileThumbnailItem::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kTileWidth, kTileHeight);
}

void RecoveryFileThumbnailItem::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    NSFileDataPtr entry = m_model->entry(index.row());
    if (!entry)
        return;
    painter->save();
    const QRect tile = option.rect;
    // A 1-point frame around the picture area, its colours swapped in the dark appearance.
    QRect frame = pictureRect(tile);
    painter->fillRect(frame, m_dark ? Qt::white : Qt::darkGray);
    QRect inner = frame.adjusted(1, 1, -1, -1);
    painter->fillRect(inner, m_dark ? Qt::darkGray : Qt::white);

    const std::string ext = Suffix(entry->FileName);
    ThumbnailAction action = PlanThumbnail(*entry);
    if (action == ThumbnailAction::Load) {
        m_loader->request(entry, index.row(), m_model->generation());
    }
    QRect picture = inner.adjusted(4, 4, -4, -4);
    bool drawn = false;
    if (action == ThumbnailAction::ShowCached) {
        if (isThumbnailPicture(ext)) {
            QImage image = m_loader->picture(*entry);
            if (!image.isNull()) {
                QSize s = image.size().scaled(picture.size(), Qt::KeepAspectRatio);
                if (s.width() > image.width() || s.height() > image.height())
                    s = image.size();
                QRect target(QPoint(0, 0), s);
                target.moveCenter(picture.center());
                painter->drawImage(target, image);
                drawn = true;
            }
        } else {
            // A text excerpt: the bytes as UTF-8, drawn as plain text; bytes that are no UTF-8
            // leave the icon.
            const auto& bytes = *entry->thumbnail;
            QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(std::min<size_t>(bytes.size(), 4096)));
            if (bytes.empty() || !text.contains(QChar::ReplacementCharacter)) {
                QFont f = painter->font();
                f.setPointSizeF(std::max(6.0, f.pointSizeF() - 3));
                painter->setFont(f);
                painter->setPen(m_dark ? Qt::white : Qt::black);
                painter->drawText(picture, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
                painter->setFont(option.font);
                drawn = true;
            }
        }
    }
    if (!drawn) {
        QImage icon = ResultIconImage(FileLogoName(entry->FileName), 48);
        QRect target(QPoint(0, 0), icon.size().scaled(QSize(48, 48), Qt::KeepAspectRatio));
        target.moveCenter(picture.center());
        painter->drawImage(target, icon);
    }
    if (action == ThumbnailAction::PlayButton) {
        const QImage play = ResultIconImage("v6-thumbnail_play", 32);
        painter->drawImage(playRect(tile), play);
    }

    // The check box titled with the name, elided to the tile's width.
    QStyleOptionButton box;
    box.rect = checkRect(tile);
    box.state = (m_enabled ? QStyle::State_Enabled : QStyle::State_None) |
                (m_model->isSelected(entry.get()) ? QStyle::State_On : QStyle::State_Off);
    box.fontMetrics = option.fontMetrics;
    box.palette = option.palette;
    if (m_dark) {
        box.palette.setColor(QPalette::Base, QColor(60, 60, 62));
        box.palette.setColor(QPalette::Window, QColor(150, 150, 152));
        box.palette.setColor(QPalette::WindowText, Qt::white);
        box.palette.setColor(QPalette::ButtonText, Qt::white);
    }
    int indicator = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth, &box) + 6;
    box.text = option.fontMetrics.elidedText(QString::fromStdString(entry->FileName), Qt::ElideMiddle,
                                             box.rect.width() - indicator);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
    painter->restore();
}

bool RecoveryFileThumbnailItem::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                            const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    NSFileDataPtr entry = m_model->entry(index.row());
    if (!entry)
        return false;
    QPoint at = mouse->position().toPoint();
    if (checkRect(option.rect).contains(at)) {
        if (!m_enabled)
            return true;
        if (m_model->isSelected(entry.get()))
            emit ThumbnailItemRemoveRecovery(entry);
        else
            emit ThumbnailItemAddRecovery(entry);
        return true;
    }
    if (playRect(option.rect).contains(at) && PlanThumbnail(*entry) == ThumbnailAction::PlayButton) {
        emit PlayPreviewFile(entry);
        return true;
    }
    // A first click on another tile starts its own count.
    if (m_lastClicked != entry.get()) {
        m_clicks = TileClickTimer();
        m_lastClicked = entry.get();
    }
    if (m_clicks.click(static_cast<double>(QDateTime::currentMSecsSinceEpoch())))
        emit SelectThumbnailItem(entry);
    return false;
}
