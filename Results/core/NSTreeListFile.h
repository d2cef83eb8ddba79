// One node of the result trees (by folder path, by type, by date). A plain model object: the
// scan controller files entries on the scan thread and the tree views read on the main thread,
// both under the controller's one lock; a node itself is not safe for concurrent use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Results/core/IdentityIndex.h"
#include "ScanLib/FoundFiles.h"

// The result page's selection: an ordered list (the recovery order) with an identity index
// beside it, so membership costs one look-up and no entry is ever in it twice.
class FileSelection {
public:
    bool contains(const NSFileData* f) const { return m_index.contains(f); }
    void prefetch(const NSFileData* f) const { m_index.prefetch(f); }
    bool add(const NSFileDataPtr& f);    // false when already selected
    // Every entry of the list in its order, those already selected left where they are.
    void addAll(std::vector<NSFileDataPtr>&& list);
    bool remove(const NSFileData* f);    // false when not selected
    // Every entry of the list moves to the end in list order: those not yet selected join, and
    // onNew is called with each of them; those already selected only move. ahead is called with
    // entries a few places further on, so the caller can start loading what onNew will read.
    template <typename OnNew, typename Ahead>
    void appendAll(const std::vector<NSFileDataPtr>& list, OnNew&& onNew, Ahead&& ahead);
    template <typename OnNew>
    void appendAll(const std::vector<NSFileDataPtr>& list, OnNew&& onNew)
    {
        appendAll(list, onNew, [](const NSFileData*) {});
    }
    void clear();
    size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }
    // The selected entries in the order they were selected.
    std::vector<NSFileDataPtr> list() const;

private:
    // The ordered list keeps removed entries until the next compaction; an entry of it counts
    // only while the index holds the same stamp (a re-added entry gets a new one, at the end).
    std::vector<std::pair<NSFileDataPtr, uint64_t>> m_order;
    IdentityIndex m_index;
    uint64_t m_stamp = 0;
    size_t m_removed = 0;
    bool live(const std::pair<NSFileDataPtr, uint64_t>& e) const;
    void compact();
};

template <typename OnNew, typename Ahead>
void FileSelection::appendAll(const std::vector<NSFileDataPtr>& list, OnNew&& onNew, Ahead&& ahead)
{
    compact();
    m_index.reserve(m_index.size() + list.size());
    m_order.reserve(m_order.size() + list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + 16 < list.size())
            m_index.prefetch(list[i + 16].get());
        if (i + 8 < list.size())
            ahead(list[i + 8].get());
        const NSFileDataPtr& f = list[i];
        if (!f)
            continue;
        if (m_index.insert(f.get(), m_stamp + 1)) {
            onNew(*f);
        } else {
            // Already selected: the old place in the ordered list goes stale.
            *m_index.find(f.get()) = m_stamp + 1;
            ++m_removed;
        }
        m_order.emplace_back(f, ++m_stamp);
    }
}

class NSTreeListFile;
using NSTreeListFilePtr = std::shared_ptr<NSTreeListFile>;

class NSTreeListFile {
public:
    enum Mode : int64_t { TypeTree = 0, PathTree = 1, TimeTree = 2 };

    // A new node with that name, the folder icon, no entries, no children and no parent.
    static NSTreeListFilePtr initHead(const std::string& name);

    const std::string& Name() const { return m_name; }
    const std::string& ico() const { return m_ico; }
    void SetIco(const std::string& imageName) { m_ico = imageName; }
    void SetTreeMode(int64_t mode) { m_treeMode = mode; }
    int64_t GetTreeMode() const { return m_treeMode; }

    const std::vector<NSFileDataPtr>& ArrFile() const { return m_files; }
    const std::vector<NSTreeListFilePtr>& NextData() const { return m_children; }
    NSTreeListFile* UpNode() const { return m_up; }
    bool isNextData() const { return !m_children.empty(); }
    size_t FileNumber() const { return m_files.size(); }
    // Entries in the whole subtree, kept up as entries are filed.
    uint64_t subtreeFileCount() const { return m_subtreeCount; }
    // Entries filed directly in the children (deep-scan hits under the type root number on).
    uint64_t childFileCount() const { return m_childFileCount; }

    std::vector<NSFileDataPtr> AllFile() const;
    std::vector<NSFileDataPtr> KeyFile(const std::string& key) const;
    std::vector<NSFileDataPtr> AllSelectFile() const;

    int32_t GetSelectState() const { return m_selectState; }
    void SetSelectState(int32_t s) { m_selectState = s; }
    void SetAllSelect(bool all);
    void CheckAllSelect(const FileSelection* selection);
    void CheckUpNodeAllSelect(int32_t) const {}

    void AddPathFile(const NSFileDataPtr& entry, const std::string& path, NSTreeListFile* parent);
    void AddTypeFile(const NSFileDataPtr& entry, const std::string& type, NSTreeListFile* parent);
    void AddTimeFile(const NSFileDataPtr& entry, const std::string& time, NSTreeListFile* parent);

    // The date of a date node's name as yyyymmdd (other names: their digits as one number), by
    // which the time tree sorts its children.
    static int64_t dateNumber(const std::string& name);

private:
    enum class Kind { Path, Type, Time };
    void add(const NSFileDataPtr& entry, std::string_view path, NSTreeListFile* parent, Kind kind);
    // The child named head (a new one when none has that name), or a new unnamed child.
    NSTreeListFile* childFor(bool named, std::string_view head, Kind kind);
    template <typename Pick>
    void collect(std::vector<NSFileDataPtr>& out, Pick pick) const;

    std::string m_name;
    std::string m_ico = "v6-treepath_folder.png";
    std::vector<NSFileDataPtr> m_files;
    std::vector<NSTreeListFilePtr> m_children;
    // Children by name, keyed by a view of the child's own name. Names never change and a named
    // child is only made when none has its name, so one child per name; unnamed children are
    // never looked up.
    std::unordered_map<std::string_view, NSTreeListFile*> m_childByName;
    std::vector<int64_t> m_childNumbers; // time tree: dateNumber of each child, in child order
    NSTreeListFile* m_up = nullptr;
    int32_t m_selectState = 0;
    int64_t m_treeMode = 0;
    uint64_t m_subtreeCount = 0;
    uint64_t m_childFileCount = 0;
};
