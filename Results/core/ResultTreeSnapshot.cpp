#include "Results/core/ResultTreeSnapshot.h"

#include <algorithm>

std::shared_ptr<const ResultTreeSnapshot> ResultTreeSnapshot::take(const std::vector<NSTreeListFilePtr>& roots)
{
    auto snap = std::make_shared<ResultTreeSnapshot>();
    size_t total = 0;
    for (const auto& r : roots)
        if (r)
            total += r->subtreeFileCount();
    snap->m_files.reserve(total);
    snap->m_keep = std::make_shared<const std::vector<NSTreeListFilePtr>>(roots);

    // Depth-first without recursion: a deep path tree from a hostile volume must not exhaust the
    // stack. Each frame is a live node and the index of its next child to visit.
    struct Frame {
        const NSTreeListFile* live;
        uint32_t index;
        size_t nextChild;
    };
    std::vector<Frame> stack;
    auto open = [&](const NSTreeListFile* live, uint32_t parent, uint32_t row) {
        uint32_t index = static_cast<uint32_t>(snap->m_nodes.size());
        Node n;
        n.name = live->Name();
        n.icon = live->ico();
        n.source = live;
        n.parent = parent;
        n.row = row;
        n.ownBegin = snap->m_files.size();
        for (const auto& f : live->ArrFile())
            snap->m_files.push_back(f.get());
        n.ownEnd = snap->m_files.size();
        snap->m_nodes.push_back(std::move(n));
        snap->m_bySource.emplace(live, index);
        if (parent != npos)
            snap->m_nodes[parent].children.push_back(index);
        stack.push_back({live, index, 0});
        return index;
    };
    for (const auto& r : roots) {
        if (!r)
            continue;
        uint32_t rootIndex = open(r.get(), npos, static_cast<uint32_t>(snap->m_roots.size()));
        snap->m_roots.push_back(rootIndex);
        while (!stack.empty()) {
            Frame& top = stack.back();
            const auto& kids = top.live->NextData();
            if (top.nextChild < kids.size()) {
                const NSTreeListFile* child = kids[top.nextChild].get();
                uint32_t parent = top.index;
                uint32_t row = static_cast<uint32_t>(top.nextChild++);
                if (child)
                    open(child, parent, row);
                continue;
            }
            snap->m_nodes[top.index].subtreeEnd = snap->m_files.size();
            stack.pop_back();
        }
    }
    // Rows count only the children actually kept.
    for (auto& n : snap->m_nodes)
        for (uint32_t i = 0; i < n.children.size(); ++i)
            snap->m_nodes[n.children[i]].row = i;
    return snap;
}

std::vector<NSFileDataPtr> ResultTreeSnapshot::slice(size_t begin, size_t end) const
{
    std::vector<NSFileDataPtr> out;
    end = std::min(end, m_files.size());
    if (begin >= end)
        return out;
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i)
        out.emplace_back(m_keep, m_files[i]);
    return out;
}

std::vector<NSFileDataPtr> ResultTreeSnapshot::ownFiles(uint32_t node) const
{
    const Node& n = m_nodes[node];
    return slice(n.ownBegin, n.ownEnd);
}

std::vector<NSFileDataPtr> ResultTreeSnapshot::subtreeFiles(uint32_t node) const
{
    const Node& n = m_nodes[node];
    return slice(n.ownBegin, n.subtreeEnd);
}

uint32_t ResultTreeSnapshot::find(const NSTreeListFile* source) const
{
    auto it = m_bySource.find(source);
    return it == m_bySource.end() ? npos : it->second;
}

std::vector<int32_t> ResultTreeMarks::compute(const ResultTreeSnapshot& tree, const FileSelection& selection)
{
    std::vector<int32_t> marks(tree.m_nodes.size(), 0);
    if (selection.empty())
        return marks;
    // prefix[i]: selected entries among files()[0, i).
    std::vector<uint32_t> prefix(tree.m_files.size() + 1, 0);
    uint32_t count = 0;
    const size_t n = tree.m_files.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 16 < n)
            selection.prefetch(tree.m_files[i + 16]);
        count += selection.contains(tree.m_files[i]) ? 1 : 0;
        prefix[i + 1] = count;
    }
    for (size_t i = 0; i < tree.m_nodes.size(); ++i) {
        const auto& n = tree.m_nodes[i];
        size_t total = n.subtreeEnd - n.ownBegin;
        size_t selected = prefix[n.subtreeEnd] - prefix[n.ownBegin];
        marks[i] = total == 0 || selected == 0 ? 0 : (selected == total ? 1 : -1);
    }
    return marks;
}

bool ResultTreeMarks::allRootsSelected(const ResultTreeSnapshot& tree, const std::vector<int32_t>& marks)
{
    for (uint32_t r : tree.roots())
        if (marks[r] != 1)
            return false;
    return true;
}
