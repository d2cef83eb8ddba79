// One result tree (type, path or time) as an item model over the page state's copy of it: rows
// are the copy's nodes, the label is plain text, the check box shows the node's mark. A click on
// a box does not change the model: it asks the page, which changes its selection and then
// tells every tree model that the marks changed.
#pragma once

#include <QAbstractItemModel>

#include "Results/core/ResultPageState.h"

class ResultTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    ResultTreeModel(const ResultPageState& state, int64_t treeMode, QObject* parent = nullptr);

    int64_t treeMode() const { return m_mode; }
    // The copy of the tree was replaced (a refresh or a clear).
    void reload();
    // The selection changed: every check box is read again.
    void marksChanged();
    // The node of an index, or npos for the invisible top.
    uint32_t nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(uint32_t node) const;
    // The copy the model shows now (the state may hold a newer one until reload).
    const ResultTreeSnapshot* shownTree() const { return m_shown.get(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void checkRequested(int64_t treeMode, uint32_t node, bool on);

private:
    const ResultTreeSnapshot* tree() const;
    const ResultPageState& m_state;
    int64_t m_mode;
    ResultPageState::TreePtr m_shown; // the copy the views see until the next reload
};
