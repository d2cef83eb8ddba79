// A copy of one result tree taken while the scan controller holds its lock, so the tree views,
// clicks and selection marks never read a tree the scan thread is filing into. The entries are
// laid out in one flat list in the order AllFile gives them (a node's own entries, then each
// child's block), so a node's own list and its whole subtree are both slices of it. The flat
// list holds plain addresses: the copy keeps the roots (and so every entry) alive, and the
// entries it hands out share the copy's ownership, so a refresh costs no count per entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Results/core/NSTreeListFile.h"

class ResultTreeSnapshot {
public:
    static constexpr uint32_t npos = UINT32_MAX;

    struct Node {
        std::string name;
        std::string icon;
        const NSTreeListFile* source = nullptr; // identity of the live node; never read
        uint32_t parent = npos;
        uint32_t row = 0; // index among its parent's children (or among the roots)
        std::vector<uint32_t> children;
        size_t ownBegin = 0, ownEnd = 0, subtreeEnd = 0; // slices of files()
        int32_t selectState = 0;                         // 1 all, 0 none, -1 some
    };

    ResultTreeSnapshot() = default;
    // Call only under the lock that guards the roots' filling.
    static std::shared_ptr<const ResultTreeSnapshot> take(const std::vector<NSTreeListFilePtr>& roots);

    const std::vector<Node>& nodes() const { return m_nodes; }
    const Node& node(uint32_t index) const { return m_nodes[index]; }
    const std::vector<uint32_t>& roots() const { return m_roots; }
    // Every entry of the tree, the roots' AllFile lists one after the other.
    const std::vector<NSFileData*>& files() const { return m_files; }
    std::vector<NSFileDataPtr> allFiles() const { return slice(0, m_files.size()); }
    NSFileDataPtr entry(size_t i) const { return NSFileDataPtr(m_keep, m_files[i]); }
    std::vector<NSFileDataPtr> slice(size_t begin, size_t end) const;
    std::vector<NSFileDataPtr> ownFiles(uint32_t node) const;
    std::vector<NSFileDataPtr> subtreeFiles(uint32_t node) const;
    uint64_t subtreeCount(uint32_t node) const { return m_nodes[node].subtreeEnd - m_nodes[node].ownBegin; }
    // The snapshot node of a live node, or npos.
    uint32_t find(const NSTreeListFile* source) const;

private:
    friend class ResultTreeMarks;
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_roots;
    std::vector<NSFileData*> m_files;
    std::unordered_map<const NSTreeListFile*, uint32_t> m_bySource;
    // The roots: they keep the live nodes and their entries alive, so addresses stay valid and
    // identities unique.
    std::shared_ptr<const std::vector<NSTreeListFilePtr>> m_keep;
};

// The check-box marks of one snapshot's nodes, recomputed from a selection: a node is 1 when
// every entry below it is selected, 0 when none is (or there is none), -1 otherwise.
class ResultTreeMarks {
public:
    static std::vector<int32_t> compute(const ResultTreeSnapshot& tree, const FileSelection& selection);
    // True when every root is wholly selected, or there are no roots.
    static bool allRootsSelected(const ResultTreeSnapshot& tree, const std::vector<int32_t>& marks);
};
