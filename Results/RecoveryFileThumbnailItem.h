// Draws one tile of the thumbnail grid and takes its clicks: the framed picture area with the
// thumbnail, the text excerpt or the type icon, a play button on audio and video tiles, and the
// check box titled with the file name below. Names and texts are drawn as plain text. Drawing a
// tile without a cached thumbnail starts its job, so only tiles on screen are ever read.
#pragma once

#include <QStyledItemDelegate>

#include "Results/core/ThumbnailPlan.h"

class ThumbnailListModel;
class ThumbnailLoader;

class RecoveryFileThumbnailItem : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kTileWidth = 132;
    static constexpr int kTileHeight = 150;

    RecoveryFileThumbnailItem(ThumbnailListModel* model, ThumbnailLoader* loader, QObject* parent = nullptr);

    void setDark(bool dark) { m_dark = dark; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the parts of a tile lie, for a tile drawn in rect.
    static QRect pictureRect(const QRect& rect);
    static QRect checkRect(const QRect& rect);
    static QRect playRect(const QRect& rect);

signals:
    void ThumbnailItemAddRecovery(const NSFileDataPtr& entry);
    void ThumbnailItemRemoveRecovery(const NSFileDataPtr& entry);
    void SelectThumbnailItem(const NSFileDataPtr& entry);
    void PlayPreviewFile(const NSFileDataPtr& entry);

private:
    ThumbnailListModel* m_model;
    ThumbnailLoader* m_loader;
    bool m_dark = false;
    bool m_enabled = true;
    TileClickTimer m_clicks;
    const NSFileData* m_lastClicked = nullptr;
};
