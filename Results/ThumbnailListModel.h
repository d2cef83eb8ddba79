// The shown list as the grid of the thumbnail mode sees it. Each reload starts a new
// generation; a thumbnail that comes back for a row of an older generation, or for a row that
// now shows another entry, is not shown there (its entry still keeps it in its cache).
#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <climits>
#include <memory>
#include <vector>

#include "Results/core/ResultPageState.h"

class ThumbnailListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ThumbnailListModel(const ResultPageState& state, QObject* parent = nullptr);

    void reload();
    // The selection changed: the boxes of rows first to last are read again (the views draw
    // the others from the model when they come into view).
    void marksChanged(int first = 0, int last = INT_MAX);
    NSFileDataPtr entry(int row) const;
    int size() const { return m_list ? static_cast<int>(m_list->size()) : 0; }
    uint64_t generation() const { return m_generation; }
    bool isSelected(const NSFileData* f) const { return m_state.isSelected(f); }
    // A background result for a tile: repaints the row when it still shows that entry.
    bool thumbnailArrived(const NSFileData* entry, int row, uint64_t generation);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const ResultPageState& m_state;
    std::shared_ptr<const std::vector<NSFileDataPtr>> m_list;
    uint64_t m_generation = 1;
};
