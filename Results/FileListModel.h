// The shown list as the table of the list mode sees it: five columns (name with its check box,
// size, type, time, preview). Every text is plain text. A click on a box asks the page, which
// changes its selection and then tells the model that the boxes changed.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <climits>
#include <memory>
#include <vector>

#include "Results/core/ResultPageState.h"

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ListName = 0, ListSize, ListType, ListTime, ListPreview, ColumnCount };

    explicit FileListModel(const ResultPageState& state, QObject* parent = nullptr);

    // The shown list was replaced.
    void reload();
    // The selection changed: the boxes are read again.
    // The selection changed: the boxes of rows first to last are read again (the views draw
    // the others from the model when they come into view).
    void marksChanged(int first = 0, int last = INT_MAX);
    void setTitles(const QStringList& titles);
    NSFileDataPtr entry(int row) const;
    int size() const { return m_list ? static_cast<int>(m_list->size()) : 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The texts of a row's size, type and time cells.
    static QString sizeText(const NSFileData& f);
    static QString typeText(const NSFileData& f);
    static QString timeText(const NSFileData& f);

signals:
    void checkRequested(const NSFileDataPtr& entry, bool on);

private:
    const ResultPageState& m_state;
    std::shared_ptr<const std::vector<NSFileDataPtr>> m_list;
    QStringList m_titles;
};
