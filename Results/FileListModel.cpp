#include "Results/FileListModel.h"

#include <algorithm>

#include <QDateTime>

#include "App/core/StringHelpers.h"
#include "Results/ResultIcons.h"

FileListModel::FileListModel(const ResultPageState& state, QObject* parent)
    : QAbstractTableModel(parent), m_state(state), m_list(state.shownList())
{
    m_titles = {QString(), QString(), QString(), QString(), QString()};
}

void FileListModel::reload()
{
    beginResetModel();
    m_list = m_state.shownList();
    endResetModel();
}

void FileListModel::marksChanged(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, size() - 1);
    if (first <= last)
        emit dataChanged(index(first, ListName), index(last, ListName), {Qt::CheckStateRole});
}

void FileListModel::setTitles(const QStringList& titles)
{
    for (int i = 0; i < ColumnCount && i < titles.size(); ++i)
        m_titles[i] = titles[i];
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

NSFileDataPtr FileListModel::entry(int row) const
{
    if (!m_list || row < 0 || row >= size())
        return nullptr;
    return (*m_list)[row];
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FileListModel::sizeText(const NSFileData& f)
{
    return QString::fromStdString(byte(EntrySize(f)));
}

QString FileListModel::typeText(const NSFileData& f)
{
    if (f.FileName.empty())
        return QString::fromUtf8("未知");
    return QString::fromStdString(Suffix(f.FileName));
}

QString FileListModel::timeText(const NSFileData& f)
{
    if (f._DeletedFile)
        return QString::fromStdString(f._DeletedFile->WriteTime);
    // A deep-scan hit carries no time of its own.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    NSFileDataPtr f = index.isValid() ? entry(index.row()) : nullptr;
    if (!f)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ListName:
            return QString::fromStdString(f->FileName);
        case ListSize:
            return sizeText(*f);
        case ListType:
            return typeText(*f);
        case ListTime:
            return timeText(*f);
        default:
            return {};
        }
    }
    if (role == Qt::CheckStateRole && index.column() == ListName)
        return m_state.isSelected(f.get()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DecorationRole && index.column() == ListName)
        return ResultIcon("v6-ListFile-ico.png");
    if (role == Qt::DecorationRole && index.column() == ListPreview)
        return ResultIcon("v6-FileList_preview_bt");
    return {};
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    NSFileDataPtr f = index.isValid() ? entry(index.row()) : nullptr;
    if (!f || role != Qt::CheckStateRole || index.column() != ListName)
        return false;
    emit checkRequested(f, value.toInt() != Qt::Unchecked);
    return true;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ListName)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return m_titles[section];
}
