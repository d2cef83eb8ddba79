#include "Results/ThumbnailListModel.h"

#include <algorithm>

ThumbnailListModel::ThumbnailListModel(const ResultPageState& state, QObject* parent)
    : QAbstractListModel(parent), m_state(state), m_list(state.shownList())
{
}

void ThumbnailListModel::reload()
{
    beginResetModel();
    m_list = m_state.shownList();
    ++m_generation;
    endResetModel();
}

void ThumbnailListModel::marksChanged(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, size() - 1);
    if (first <= last)
        emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
}

NSFileDataPtr ThumbnailListModel::entry(int row) const
{
    if (!m_list || row < 0 || row >= size())
        return nullptr;
    return (*m_list)[row];
}

bool ThumbnailListModel::thumbnailArrived(const NSFileData* e, int row, uint64_t generation)
{
    if (generation != m_generation || entry(row).get() != e)
        return false;
    emit dataChanged(index(row), index(row), {Qt::DecorationRole});
    return true;
}

int ThumbnailListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant ThumbnailListModel::data(const QModelIndex& index, int role) const
{
    NSFileDataPtr f = index.isValid() ? entry(index.row()) : nullptr;
    if (!f)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(f->FileName);
    if (role == Qt::CheckStateRole)
        return m_state.isSelected(f.get()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

Qt::ItemFlags ThumbnailListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
