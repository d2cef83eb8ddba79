// One of the three result tree views (type, path or time): a tree view over its model that
// keeps the open folders open across refreshes and reports row clicks to the page.
#pragma once

#include <QTreeView>

#include "Results/ResultTreeModel.h"

class NSViewOutlineView : public QTreeView {
    Q_OBJECT
public:
    NSViewOutlineView(const ResultPageState& state, int64_t treeMode, QWidget* parent = nullptr);

    ResultTreeModel* model() const { return m_model; }
    // The tree copy was replaced: reload, opening again the nodes that were open.
    void LoadData();
    // The selection changed: the boxes of the rows in view are read again; the others are read
    // when they come into view.
    void CheckAllSelect();
    void setDark(bool dark);

signals:
    void SelectTreeListEvent(int64_t treeMode, uint32_t node);
    void SelectStateEvent(int64_t treeMode, uint32_t node, bool on);

private:
    const ResultPageState& m_state;
    ResultTreeModel* m_model;
};
