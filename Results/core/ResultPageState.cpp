#include "Results/core/ResultPageState.h"

#include <cstdint>

#include "App/core/StringHelpers.h"
#include "App/core/TextFormat.h"

void ResultPageState::startScan(int64_t scanMode)
{
    m_scanMode = scanMode;
    m_treeMode = scanMode == 0 ? PathTree : TypeTree;
    m_allMode = m_treeMode;
    m_clicked = {};
    setShown({});
}

void ResultPageState::setTreeMode(int64_t mode)
{
    m_treeMode = mode == PathTree || mode == TimeTree ? mode : TypeTree;
    // The list follows the tree now shown: its clicked node's files, or the whole tree until a
    // node of it is clicked. A search runs over that tree from now on.
    m_allMode = m_treeMode;
    const TreePtr& t = tree(m_treeMode);
    if (!t) {
        setShown({});
        return;
    }
    const uint32_t node = m_clicked[index(m_treeMode)] ? t->find(m_clicked[index(m_treeMode)]) : ResultTreeSnapshot::npos;
    setShown(node == ResultTreeSnapshot::npos ? t->allFiles() : selectList(m_treeMode, node));
}

bool ResultPageState::refresh(const std::vector<NSTreeListFilePtr>& pathRoots,
                              const std::vector<NSTreeListFilePtr>& typeRoots,
                              const std::vector<NSTreeListFilePtr>& timeRoots)
{
    const std::vector<NSTreeListFilePtr>* roots[3] = {&typeRoots, &pathRoots, &timeRoots};
    size_t cur = index(m_treeMode);
    // Wholly selected means every root was marked on before this refresh (new roots are off);
    // no roots at all counts as wholly selected.
    bool allSelected = true;
    const std::vector<int32_t>& oldMarks = marks(m_treeMode);
    for (const auto& r : *roots[cur]) {
        if (!r)
            continue;
        uint32_t old = m_trees[cur] ? m_trees[cur]->find(r.get()) : ResultTreeSnapshot::npos;
        if (old == ResultTreeSnapshot::npos || oldMarks[old] != 1) {
            allSelected = false;
            break;
        }
    }
    for (size_t i = 0; i < 3; ++i)
        m_trees[i] = ResultTreeSnapshot::take(*roots[i]);
    m_allMode = m_treeMode;
    if (allSelected) {
        m_selection.clear();
        m_selectedBytes = 0;
        m_selection.appendAll(m_trees[cur]->allFiles(), [this](const NSFileData& f) { m_selectedBytes += EntrySize(f); });
    }
    recomputeMarks();
    const NSTreeListFile* clicked = m_clicked[cur];
    if (!clicked)
        return false;
    uint32_t node = m_trees[cur]->find(clicked);
    if (node == ResultTreeSnapshot::npos)
        return false;
    setShown(selectList(m_treeMode, node));
    return true;
}

namespace {

// Loads an entry and then its record ahead of use: size sums over a million entries otherwise
// wait on two cache misses each.
inline void prefetchEntry(const NSFileData* f, bool record)
{
    if (!f)
        return;
    if (!record) {
        __builtin_prefetch(f);
        return;
    }
    if (f->_DeletedFile)
        __builtin_prefetch(f->_DeletedFile.get());
    else if (f->_DeepScanFile)
        __builtin_prefetch(f->_DeepScanFile.get());
}

} // namespace

const std::vector<int32_t>& ResultPageState::marks(int64_t mode) const
{
    size_t i = index(mode);
    if (m_marksStale[i]) {
        m_marks[i] = m_trees[i] ? ResultTreeMarks::compute(*m_trees[i], m_selection) : std::vector<int32_t>{};
        m_marksStale[i] = false;
    }
    return m_marks[i];
}

int32_t ResultPageState::mark(int64_t mode, uint32_t node) const
{
    const auto& m = marks(mode);
    return node < m.size() ? m[node] : 0;
}

std::string ResultPageState::rowLabel(int64_t mode, uint32_t node) const
{
    const auto& n = tree(mode)->node(node);
    if (mode == PathTree)
        return n.name;
    return n.name + " (" + std::to_string(tree(mode)->subtreeCount(node)) + ")";
}

std::vector<NSFileDataPtr> ResultPageState::clickList(int64_t mode, uint32_t node) const
{
    const auto& t = *tree(mode);
    const auto& n = t.node(node);
    // A root lists its whole tree: "All", "All Time", and the volume, whose files mostly lie in
    // its folders (its own list alone is empty on most volumes).
    if ((mode == PathTree && n.parent == ResultTreeSnapshot::npos) || (mode == TypeTree && n.name == "All") ||
        (mode == TimeTree && n.name == "All Time"))
        return t.subtreeFiles(node);
    return t.ownFiles(node);
}

std::vector<NSFileDataPtr> ResultPageState::selectList(int64_t mode, uint32_t node) const
{
    const auto& t = *tree(mode);
    // The path view repeats the type view's rule here: a folder named "All" lists its subtree.
    if (mode == PathTree && t.node(node).name == "All")
        return t.subtreeFiles(node);
    return clickList(mode, node);
}

void ResultPageState::clickNode(int64_t mode, uint32_t node)
{
    const TreePtr& t = tree(mode);
    if (!t || node >= t->nodes().size())
        return;
    m_clicked[index(mode)] = t->node(node).source;
    m_allMode = mode;
    setShown(clickList(mode, node));
}

void ResultPageState::selectNode(int64_t mode, uint32_t node, bool on)
{
    const TreePtr& t = tree(mode);
    if (!t || node >= t->nodes().size())
        return;
    const auto& n = t->node(node);
    if (on) {
        m_selection.appendAll(t->subtreeFiles(node), [this](const NSFileData& f) { m_selectedBytes += EntrySize(f); });
    } else {
        for (size_t i = n.ownBegin; i < n.subtreeEnd; ++i)
            remove(t->files()[i]);
    }
    recomputeMarks();
}

void ResultPageState::addFile(const NSFileDataPtr& file)
{
    if (!file)
        return;
    add(file);
    recomputeMarks();
}

void ResultPageState::removeFile(const NSFileData* file)
{
    remove(file);
    recomputeMarks();
}

void ResultPageState::add(const NSFileDataPtr& f)
{
    if (m_selection.add(f))
        m_selectedBytes += EntrySize(*f);
}

void ResultPageState::remove(const NSFileData* f)
{
    if (f && m_selection.remove(f))
        m_selectedBytes -= EntrySize(*f);
}

void ResultPageState::selectShown(bool on)
{
    const auto& shown = *m_shown;
    const size_t n = shown.size();
    if (on) {
        size_t i = 0;
        m_selection.appendAll(
            shown, [this](const NSFileData& f) { m_selectedBytes += EntrySize(f); },
            [&](const NSFileData* f) {
                prefetchEntry(f, false);
                if (i + 16 < n)
                    prefetchEntry(shown[i + 16].get(), false);
                prefetchEntry(f, true);
                ++i;
            });
    } else {
        for (size_t i = 0; i < n; ++i) {
            if (i + 24 < n)
                prefetchEntry(shown[i + 24].get(), false);
            if (i + 16 < n) {
                m_selection.prefetch(shown[i + 16].get());
                prefetchEntry(shown[i + 16].get(), true);
            }
            remove(shown[i].get());
        }
    }
    recomputeMarks();
    if (!shown.empty())
        m_headerKnown = on ? 1 : 0;
}

void ResultPageState::search(const std::string& text)
{
    const TreePtr& t = m_trees[index(m_allMode)];
    if (!t)
        setShown({});
    else if (text.empty())
        setShown(t->allFiles());
    else
        setShown(SearchByName(*t, text));
}

std::vector<NSFileDataPtr> ResultPageState::allFiles() const
{
    const TreePtr& t = m_trees[index(m_allMode)];
    return t ? t->allFiles() : std::vector<NSFileDataPtr>{};
}

std::optional<int32_t> ResultPageState::headerState() const
{
    if (m_shown->empty())
        return std::nullopt;
    if (m_headerKnown != -2)
        return m_headerKnown;
    const auto& shown = *m_shown;
    size_t selected = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (i + 16 < shown.size())
            m_selection.prefetch(shown[i + 16].get());
        selected += m_selection.contains(shown[i].get()) ? 1 : 0;
    }
    if (selected == m_shown->size())
        return 1;
    return selected == 0 ? 0 : -1;
}

ResultPageState::Prompt ResultPageState::prompt(const std::string& format) const
{
    Prompt p;
    p.count = std::to_string(m_selection.size());
    p.size = byte(selectedBytes());
    p.text = FormatText(format, {p.count, p.size});
    return p;
}

void ResultPageState::clear()
{
    for (auto& t : m_trees)
        t.reset();
    for (auto& m : m_marks)
        m.clear();
    m_clicked = {};
    m_selection.clear();
    m_selectedBytes = 0;
    setShown({});
    recomputeMarks();
}

void ResultPageState::recomputeMarks()
{
    m_marksStale = {true, true, true};
    m_headerKnown = -2;
}

void ResultPageState::setShown(std::vector<NSFileDataPtr> list)
{
    m_shown = std::make_shared<const std::vector<NSFileDataPtr>>(std::move(list));
    m_headerKnown = -2;
}

bool NameMatches(const std::string& name, const std::string& text)
{
    if (name.empty())
        return false;
    return name.find(text) != std::string::npos;
}

std::vector<NSFileDataPtr> SearchByName(const std::vector<NSFileDataPtr>& files, const std::string& text)
{
    std::vector<NSFileDataPtr> out;
    for (const auto& f : files)
        if (f && NameMatches(f->FileName, text))
            out.push_back(f);
    return out;
}

std::vector<NSFileDataPtr> SearchByName(const ResultTreeSnapshot& tree, const std::string& text)
{
    std::vector<NSFileDataPtr> out;
    const auto& files = tree.files();
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i] && NameMatches(files[i]->FileName, text))
            out.push_back(tree.entry(i));
    return out;
}

bool ResumesImportedScan(int64_t mode, bool hasCategories, uint64_t offset, uint64_t startPoint, uint64_t endPoint,
                         uint64_t diskSize)
{
    if (mode != 1 || !hasCategories || offset == 0 || startPoint >= diskSize || offset >= diskSize - startPoint)
        return false;
    const uint64_t at = startPoint + offset;
    return endPoint == 0 || at < endPoint;
}

int64_t AlignStartPoint(int64_t start, uint64_t blockSize)
{
    if (start <= 0)
        return start;
    int64_t block = blockSize == 0 || blockSize > static_cast<uint64_t>(INT64_MAX) ? 512 : static_cast<int64_t>(blockSize);
    return start - start % block;
}

uint64_t EntrySize(const NSFileData& f)
{
    if (f._DeletedFile)
        return f._DeletedFile->FileSize;
    if (f._DeepScanFile)
        return f._DeepScanFile->FileSize;
    return 0;
}
