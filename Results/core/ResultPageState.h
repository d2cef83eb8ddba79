// What the result page shows and which files are marked, without any widgets: the three tree
// snapshots and their marks, the current tree, the shown list, the list of all files of the
// current tree, the selection and the search. The page's widgets only display this state and
// forward clicks to it, so every rule here is tested without a display. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Results/core/NSTreeListFile.h"
#include "Results/core/ResultTreeSnapshot.h"

class ResultPageState {
public:
    enum TreeMode : int64_t { TypeTree = 0, PathTree = 1, TimeTree = 2 };
    using TreePtr = std::shared_ptr<const ResultTreeSnapshot>;

    // A new scan: mode 0 deleted-file (path tree), 1 deep and 2 formatted (type tree). Empties the
    // shown list.
    void startScan(int64_t scanMode);
    int64_t scanMode() const { return m_scanMode; }
    int64_t treeMode() const { return m_treeMode; }
    // The tree buttons: the shown list becomes the files of the new tree's clicked node, or all
    // of that tree's files while none of its nodes was clicked; searches run over that tree.
    void setTreeMode(int64_t mode);

    // Re-reads the trees; call only under the lock that guards their filling. When the current
    // tree was wholly selected the selection becomes all of its files; when a node of it was
    // clicked, that node's files become the shown list. Answers whether the shown list changed.
    bool refresh(const std::vector<NSTreeListFilePtr>& pathRoots, const std::vector<NSTreeListFilePtr>& typeRoots,
                 const std::vector<NSTreeListFilePtr>& timeRoots);

    const TreePtr& tree(int64_t mode) const { return m_trees[index(mode)]; }
    // Marks are worked out when first asked for after a change, so a tree that is not shown
    // costs nothing.
    const std::vector<int32_t>& marks(int64_t mode) const;
    int32_t mark(int64_t mode, uint32_t node) const;
    // The label of a tree row: the name, and in the type and time trees the entry count.
    std::string rowLabel(int64_t mode, uint32_t node) const;

    // A click on a row of a tree: the node's list becomes the shown list (a root lists the whole
    // tree, every other node its own files).
    void clickNode(int64_t mode, uint32_t node);
    // A click on a node's check box: every file below it leaves the selection, and with on joins
    // it again in tree order.
    void selectNode(int64_t mode, uint32_t node, bool on);
    // A file's box in the list or the grid. A file is never in the selection twice.
    void addFile(const NSFileDataPtr& file);
    void removeFile(const NSFileData* file);
    // The select-all boxes: every file of the shown list leaves the selection, and with on joins.
    void selectShown(bool on);
    // The search field: the files of the current tree whose name holds the text's bytes; the
    // empty text lists every file of the current tree.
    void search(const std::string& text);

    const std::vector<NSFileDataPtr>& shown() const { return *m_shown; }
    std::shared_ptr<const std::vector<NSFileDataPtr>> shownList() const { return m_shown; }
    // Every file of the tree the shown list was last taken from.
    std::vector<NSFileDataPtr> allFiles() const;
    const FileSelection& selection() const { return m_selection; }
    bool isSelected(const NSFileData* f) const { return m_selection.contains(f); }

    // The header box of the shown list: 1 all selected, 0 none, -1 some; none when it is empty
    // (the box then keeps its state).
    std::optional<int32_t> headerState() const;
    // Bytes of the selection: the deleted file's size, or the deep hit's.
    uint64_t selectedBytes() const { return m_selectedBytes; }
    // The prompt text from the "SelectRecoveryPrompt" format, with the count and the size text.
    struct Prompt {
        std::string text, count, size;
    };
    Prompt prompt(const std::string& format) const;

    void clear();

    static size_t index(int64_t mode) { return mode == PathTree ? 1 : mode == TimeTree ? 2 : 0; }

private:
    void recomputeMarks();
    void add(const NSFileDataPtr& f);
    void remove(const NSFileData* f);
    void setShown(std::vector<NSFileDataPtr> list);
    std::vector<NSFileDataPtr> clickList(int64_t mode, uint32_t node) const;
    std::vector<NSFileDataPtr> selectList(int64_t mode, uint32_t node) const;

    int64_t m_scanMode = 0;
    int64_t m_treeMode = PathTree;
    std::array<TreePtr, 3> m_trees;
    mutable std::array<std::vector<int32_t>, 3> m_marks;
    mutable std::array<bool, 3> m_marksStale{true, true, true};
    uint64_t m_selectedBytes = 0;
    // The header box state when an operation fixed it (-2: work it out from the shown list).
    int32_t m_headerKnown = -2;
    std::array<const NSTreeListFile*, 3> m_clicked{}; // the live node last clicked, per tree
    int64_t m_allMode = PathTree; // the tree whose files allFiles() gives, as last refreshed or clicked
    std::shared_ptr<const std::vector<NSFileDataPtr>> m_shown = std::make_shared<std::vector<NSFileDataPtr>>();
    FileSelection m_selection;
};

// Byte containment of the search: case-sensitive, no normalisation; an empty name never matches.
bool NameMatches(const std::string& name, const std::string& text);
std::vector<NSFileDataPtr> SearchByName(const std::vector<NSFileDataPtr>& files, const std::string& text);
std::vector<NSFileDataPtr> SearchByName(const ResultTreeSnapshot& tree, const std::string& text);

// Whether an imported record is continued rather than only shown: a deep scan (the other scans
// list their files from the start again) with categories, stopped at a position that, counted
// from its start point, still lies inside the disk and before the end point (0: no end).
bool ResumesImportedScan(int64_t mode, bool hasCategories, uint64_t offset, uint64_t startPoint, uint64_t endPoint,
                         uint64_t diskSize);

// The scan start point rounded down to the disk's block size; a block size of 0 counts as 512.
int64_t AlignStartPoint(int64_t start, uint64_t blockSize);

// Size of an entry as the list shows it: the deleted file's, else the deep hit's, else 0.
uint64_t EntrySize(const NSFileData& f);
