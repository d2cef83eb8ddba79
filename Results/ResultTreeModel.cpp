#include "Results/ResultTreeModel.h"

#include "Results/ResultIcons.h"

ResultTreeModel::ResultTreeModel(const ResultPageState& state, int64_t treeMode, QObject* parent)
    : QAbstractItemModel(parent), m_state(state), m_mode(treeMode), m_shown(state.tree(treeMode))
{
}

const ResultTreeSnapshot* ResultTreeModel::tree() const
{
    return m_shown.get();
}

void ResultTreeModel::reload()
{
    beginResetModel();
    m_shown = m_state.tree(m_mode);
    endResetModel();
}

void ResultTreeModel::marksChanged()
{
    const ResultTreeSnapshot* t = tree();
    if (!t || t->roots().empty())
        return;
    // One change per sibling range, from the roots down.
    emit dataChanged(index(0, 0), index(static_cast<int>(t->roots().size()) - 1, 0), {Qt::CheckStateRole});
    for (uint32_t n = 0; n < t->nodes().size(); ++n) {
        const auto& kids = t->node(n).children;
        if (kids.empty())
            continue;
        QModelIndex parent = indexOf(n);
        emit dataChanged(index(0, 0, parent), index(static_cast<int>(kids.size()) - 1, 0, parent),
                         {Qt::CheckStateRole});
    }
}

uint32_t ResultTreeModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return ResultTreeSnapshot::npos;
    return static_cast<uint32_t>(index.internalId() - 1);
}

QModelIndex ResultTreeModel::indexOf(uint32_t node) const
{
    const ResultTreeSnapshot* t = tree();
    if (!t || node >= t->nodes().size())
        return {};
    return createIndex(static_cast<int>(t->node(node).row), 0, static_cast<quintptr>(node) + 1);
}

QModelIndex ResultTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const ResultTreeSnapshot* t = tree();
    if (!t || row < 0 || column != 0)
        return {};
    const std::vector<uint32_t>* list = &t->roots();
    if (parent.isValid()) {
        uint32_t p = nodeOf(parent);
        if (p >= t->nodes().size())
            return {};
        list = &t->node(p).children;
    }
    if (static_cast<size_t>(row) >= list->size())
        return {};
    return createIndex(row, 0, static_cast<quintptr>((*list)[row]) + 1);
}

QModelIndex ResultTreeModel::parent(const QModelIndex& child) const
{
    const ResultTreeSnapshot* t = tree();
    uint32_t n = nodeOf(child);
    if (!t || n >= t->nodes().size())
        return {};
    return indexOf(t->node(n).parent);
}

int ResultTreeModel::rowCount(const QModelIndex& parent) const
{
    const ResultTreeSnapshot* t = tree();
    if (!t || parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return static_cast<int>(t->roots().size());
    uint32_t n = nodeOf(parent);
    return n < t->nodes().size() ? static_cast<int>(t->node(n).children.size()) : 0;
}

int ResultTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool ResultTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant ResultTreeModel::data(const QModelIndex& index, int role) const
{
    const ResultTreeSnapshot* t = tree();
    uint32_t n = nodeOf(index);
    if (!t || n >= t->nodes().size())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // The label as the page state gives it, from this model's own copy of the tree.
        const auto& node = t->node(n);
        QString name = QString::fromStdString(node.name);
        if (m_mode == ResultPageState::PathTree)
            return name;
        return QStringLiteral("%1 (%2)").arg(name).arg(t->subtreeCount(n));
    }
    case Qt::CheckStateRole: {
        // Marks belong to the state's current copy; a stale copy shows its boxes off.
        int32_t m = m_state.tree(m_mode).get() == t ? m_state.mark(m_mode, n) : 0;
        return m == 1 ? Qt::Checked : m == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
    }
    case Qt::DecorationRole:
        return ResultIcon(t->node(n).icon);
    default:
        return {};
    }
}

bool ResultTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    uint32_t n = nodeOf(index);
    if (role != Qt::CheckStateRole || !tree() || n >= tree()->nodes().size())
        return false;
    emit checkRequested(m_mode, n, value.toInt() != Qt::Unchecked);
    return true;
}

Qt::ItemFlags ResultTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}
