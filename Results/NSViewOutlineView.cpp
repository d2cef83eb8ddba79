#include "Results/NSViewOutlineView.h"

#include <QHeaderView>
#include <unordered_set>

#include "App/Appearance.h"
#include "App/TableRowViews.h"

NSViewOutlineView::NSViewOutlineView(const ResultPageState& state, int64_t treeMode, QWidget* parent)
    : QTreeView(parent), m_state(state), m_model(new ResultTreeModel(state, treeMode, this))
{
    setModel(m_model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
    setTextElideMode(Qt::ElideMiddle);
    setFrameShape(QFrame::NoFrame);
    auto* rows = new BDTableRowView(this);
    rows->setRowHeight(22);
    setItemDelegate(rows);
    if (treeMode == ResultPageState::PathTree) {
        header()->setStretchLastSection(false);
        header()->resizeSection(0, 900);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        uint32_t node = m_model->nodeOf(index);
        if (node != ResultTreeSnapshot::npos)
            emit SelectTreeListEvent(m_model->treeMode(), node);
    });
    connect(m_model, &ResultTreeModel::checkRequested, this,
            [this](int64_t mode, uint32_t node, bool on) { emit SelectStateEvent(mode, node, on); });
}

void NSViewOutlineView::LoadData()
{
    // Open nodes and the current row are kept by the identity of their live nodes, which a
    // refresh never replaces.
    std::unordered_set<const NSTreeListFile*> open;
    const NSTreeListFile* current = nullptr;
    std::vector<QModelIndex> stack;
    for (int r = 0; r < m_model->rowCount(); ++r)
        stack.push_back(m_model->index(r, 0));
    // The model still shows its previous copy here; read the sources from it.
    auto sourceOf = [this](const QModelIndex& index) -> const NSTreeListFile* {
        uint32_t n = m_model->nodeOf(index);
        const ResultTreeSnapshot* t = m_model->shownTree();
        return t && n < t->nodes().size() ? t->node(n).source : nullptr;
    };
    while (!stack.empty()) {
        QModelIndex index = stack.back();
        stack.pop_back();
        if (!isExpanded(index))
            continue;
        open.insert(sourceOf(index));
        for (int r = 0; r < m_model->rowCount(index); ++r)
            stack.push_back(m_model->index(r, 0, index));
    }
    current = sourceOf(currentIndex());

    m_model->reload();

    const ResultTreeSnapshot* t = m_model->shownTree();
    if (!t)
        return;
    for (const NSTreeListFile* s : open) {
        uint32_t n = t->find(s);
        if (n != ResultTreeSnapshot::npos)
            expand(m_model->indexOf(n));
    }
    if (current) {
        uint32_t n = t->find(current);
        if (n != ResultTreeSnapshot::npos)
            setCurrentIndex(m_model->indexOf(n));
    }
}

void NSViewOutlineView::setDark(bool dark)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, dark ? darkPanelColour() : QColor(Qt::white));
    p.setColor(QPalette::Text, dark ? QColor(Qt::white) : QColor(Qt::black));
    // Check box outlines are drawn from the window colour; keep them visible on a dark list.
    p.setColor(QPalette::Window, dark ? QColor(150, 150, 152) : QColor(239, 239, 239));
    setPalette(p);
    static_cast<BDTableRowView*>(itemDelegate())->colourBranches(this, !dark);
}

void NSViewOutlineView::CheckAllSelect()
{
    if (!isVisible()) {
        viewport()->update();
        return;
    }
    const int bottom = viewport()->height();
    for (QModelIndex i = indexAt(QPoint(1, 1)); i.isValid(); i = indexBelow(i)) {
        emit m_model->dataChanged(i, i, {Qt::CheckStateRole});
        if (visualRect(i).top() > bottom)
            break;
    }
}
