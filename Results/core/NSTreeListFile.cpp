#include "Results/core/NSTreeListFile.h"

#include <algorithm>
#include <unordered_set>

namespace {
// How many entries ahead the loops over a million entries ask for memory.
constexpr size_t kAhead = 8;
} // namespace

bool FileSelection::live(const std::pair<NSFileDataPtr, uint64_t>& e) const
{
    const uint64_t* stamp = m_index.find(e.first.get());
    return stamp && *stamp == e.second;
}

bool FileSelection::add(const NSFileDataPtr& f)
{
    compact();
    if (!f || !m_index.insert(f.get(), m_stamp + 1))
        return false;
    m_order.emplace_back(f, ++m_stamp);
    return true;
}

void FileSelection::addAll(std::vector<NSFileDataPtr>&& list)
{
    compact();
    m_index.reserve(m_index.size() + list.size());
    m_order.reserve(m_order.size() + list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + kAhead < list.size())
            m_index.prefetch(list[i + kAhead].get());
        auto& f = list[i];
        if (f && m_index.insert(f.get(), m_stamp + 1))
            m_order.emplace_back(std::move(f), ++m_stamp);
    }
}

bool FileSelection::remove(const NSFileData* f)
{
    if (!m_index.erase(f))
        return false;
    if (m_index.empty())
        clear();
    else
        ++m_removed;
    return true;
}

void FileSelection::compact()
{
    // Removal is lazy: the ordered list is compacted before it grows, once half of it is stale.
    if (m_removed > 1024 && m_removed > m_order.size() / 2) {
        std::erase_if(m_order, [this](const auto& e) { return !live(e); });
        m_removed = 0;
    }
}

void FileSelection::clear()
{
    m_order.clear();
    m_index.clear();
    m_removed = 0;
}

std::vector<NSFileDataPtr> FileSelection::list() const
{
    std::vector<NSFileDataPtr> out;
    out.reserve(m_index.size());
    for (const auto& e : m_order)
        if (m_removed == 0 || live(e))
            out.push_back(e.first);
    return out;
}

NSTreeListFilePtr NSTreeListFile::initHead(const std::string& name)
{
    auto n = std::make_shared<NSTreeListFile>();
    n->m_name = name;
    return n;
}

int64_t NSTreeListFile::dateNumber(const std::string& name)
{
    // A date "year-month-day" with a month and a day of one or two digits reads as the number
    // yyyymmdd, so 2020-2-8 comes before 2020-1-10 no longer; zero-padded dates read the same
    // either way.
    int64_t part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    size_t piece = 0, i = 0;
    for (; i < name.size() && piece < 3; ++i) {
        const char c = name[i];
        if (c == '-' && digits[piece] > 0 && piece < 2) {
            ++piece;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (++digits[piece] > 9)
            break;
        part[piece] = part[piece] * 10 + (c - '0');
    }
    if (digits[0] > 0 && digits[0] <= 9 && digits[1] > 0 && digits[1] <= 2 && digits[2] > 0 && digits[2] <= 2 &&
        (i == name.size() || name[i] < '0' || name[i] > '9'))
        return part[0] * 10000 + part[1] * 100 + part[2];
    // Any other name: its leading digits, "-" skipped, as one number.
    int64_t v = 0;
    for (char c : name) {
        if (c == '-')
            continue;
        if (c < '0' || c > '9')
            break;
        if (v > (INT64_MAX - 9) / 10)
            break; // more digits than a number holds: keep what fits
        v = v * 10 + (c - '0');
    }
    return v;
}

void NSTreeListFile::AddPathFile(const NSFileDataPtr& entry, const std::string& path, NSTreeListFile* parent)
{
    add(entry, path, parent, Kind::Path);
}

void NSTreeListFile::AddTypeFile(const NSFileDataPtr& entry, const std::string& type, NSTreeListFile* parent)
{
    add(entry, type, parent, Kind::Type);
}

void NSTreeListFile::AddTimeFile(const NSFileDataPtr& entry, const std::string& time, NSTreeListFile* parent)
{
    m_up = parent;
    ++m_subtreeCount;
    if (time.empty()) {
        m_files.push_back(entry);
        return;
    }
    // The date part: up to the first blank, with "/" turned into "-".
    std::string key = time.substr(0, time.find(' '));
    std::replace(key.begin(), key.end(), '/', '-');
    NSTreeListFile* child = childFor(!key.empty(), key, Kind::Time);
    child->m_up = this;
    ++child->m_subtreeCount;
    ++m_childFileCount;
    child->m_files.push_back(entry);
}

void NSTreeListFile::add(const NSFileDataPtr& entry, std::string_view path, NSTreeListFile* parent, Kind kind)
{
    // Iterative walk down the path; each node passed counts the entry in its subtree.
    NSTreeListFile* node = this;
    node->m_up = parent;
    std::string_view rest = path;
    bool hasRest = true;
    for (;;) {
        ++node->m_subtreeCount;
        if (!hasRest || rest.empty() || (kind == Kind::Path && rest == "/")) {
            node->m_files.push_back(entry);
            if (node->m_up)
                ++node->m_up->m_childFileCount;
            return;
        }
        // Head: the first non-empty piece; rest: everything after the "/" that ends it.
        const size_t start = rest.find_first_not_of('/');
        std::string_view head;
        if (start != std::string_view::npos) {
            const size_t end = rest.find('/', start);
            head = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            hasRest = end != std::string_view::npos;
            rest = hasRest ? rest.substr(end + 1) : std::string_view();
        } else {
            hasRest = false;
        }
        NSTreeListFile* child = node->childFor(start != std::string_view::npos, head, kind);
        child->m_up = node;
        node = child;
    }
}

NSTreeListFile* NSTreeListFile::childFor(bool named, std::string_view head, Kind kind)
{
    if (named) {
        auto it = m_childByName.find(head);
        if (it != m_childByName.end())
            return it->second;
    }
    auto child = initHead(named ? std::string(head) : std::string());
    child->m_treeMode = kind == Kind::Path ? PathTree : kind == Kind::Type ? TypeTree : TimeTree;
    child->m_ico = kind == Kind::Type ? "v6-treetype_other_ico.png" : "v6-treepath_folder.png";
    NSTreeListFile* raw = child.get();
    if (named)
        m_childByName.emplace(raw->m_name, raw);
    if (kind == Kind::Time) {
        // Children stay in ascending order of their dates; a new one goes after its equals.
        const int64_t number = dateNumber(raw->m_name);
        auto pos = std::upper_bound(m_childNumbers.begin(), m_childNumbers.end(), number);
        const auto at = pos - m_childNumbers.begin();
        m_childNumbers.insert(pos, number);
        m_children.insert(m_children.begin() + at, std::move(child));
    } else {
        m_children.push_back(std::move(child));
    }
    return raw;
}

template <typename Pick>
void NSTreeListFile::collect(std::vector<NSFileDataPtr>& out, Pick pick) const
{
    if (pick(*this)) {
        // Copying an entry touches its reference count; load the entries a few ahead.
        const size_t n = m_files.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                __builtin_prefetch(m_files[i + kAhead].get());
            out.push_back(m_files[i]);
        }
    }
    for (const auto& c : m_children)
        c->collect(out, pick);
}

namespace {
// The union rule for subtrees whose entries are not all distinct: a child's block moves every
// entry it holds to the end. Only reached when an entry was filed twice in one tree.
template <typename Node, typename Pick>
std::vector<NSFileDataPtr> exactUnion(const Node& n, Pick pick)
{
    std::vector<NSFileDataPtr> out;
    if (pick(n))
        out = n.ArrFile();
    for (const auto& c : n.NextData()) {
        auto block = exactUnion(*c, pick);
        std::unordered_set<const NSFileData*> inBlock;
        for (const auto& e : block)
            inBlock.insert(e.get());
        std::erase_if(out, [&](const NSFileDataPtr& e) { return inBlock.count(e.get()) != 0; });
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// Whether some entry stands twice in the list. One bit per hashed address, in a table small
// enough to stay in cache, picks out the few entries that may repeat; a second pass counts
// exactly only the entries whose bit a suspect shares.
bool hasRepeats(const std::vector<NSFileDataPtr>& list)
{
    if (list.size() < 2)
        return false;
    size_t bits = 64;
    while (bits < list.size() * 16)
        bits *= 2;
    std::vector<uint64_t> marks(bits / 64), suspectMarks(bits / 64);
    IdentityIndex suspects;
    for (const auto& e : list) {
        if (!e)
            continue;
        const size_t h = IdentityIndex::hash(e.get()) & (bits - 1);
        const uint64_t bit = uint64_t(1) << (h % 64);
        if (marks[h / 64] & bit) {
            suspects.insert(e.get(), 0);
            suspectMarks[h / 64] |= bit;
        }
        marks[h / 64] |= bit;
    }
    if (suspects.empty())
        return false;
    for (const auto& e : list) {
        if (!e)
            continue;
        const size_t h = IdentityIndex::hash(e.get()) & (bits - 1);
        if (!(suspectMarks[h / 64] & (uint64_t(1) << (h % 64))))
            continue;
        if (uint64_t* seen = suspects.find(e.get()))
            if (++*seen > 1)
                return true;
    }
    return false;
}

template <typename Node, typename Pick>
std::vector<NSFileDataPtr> unionOf(const Node& n, Pick pick, std::vector<NSFileDataPtr>&& flat)
{
    if (hasRepeats(flat))
        return exactUnion(n, pick);
    return std::move(flat);
}
} // namespace

std::vector<NSFileDataPtr> NSTreeListFile::AllFile() const
{
    auto pick = [](const NSTreeListFile&) { return true; };
    std::vector<NSFileDataPtr> flat;
    flat.reserve(m_subtreeCount);
    collect(flat, pick);
    return unionOf(*this, pick, std::move(flat));
}

std::vector<NSFileDataPtr> NSTreeListFile::KeyFile(const std::string& key) const
{
    auto pick = [&key](const NSTreeListFile& n) { return n.m_name == key; };
    std::vector<NSFileDataPtr> flat;
    collect(flat, pick);
    return unionOf(*this, pick, std::move(flat));
}

std::vector<NSFileDataPtr> NSTreeListFile::AllSelectFile() const
{
    auto pick = [](const NSTreeListFile& n) { return n.m_selectState == 1; };
    std::vector<NSFileDataPtr> flat;
    collect(flat, pick);
    return unionOf(*this, pick, std::move(flat));
}

void NSTreeListFile::SetAllSelect(bool all)
{
    m_selectState = all ? 1 : 0;
    for (const auto& c : m_children)
        c->SetAllSelect(all);
}

void NSTreeListFile::CheckAllSelect(const FileSelection* selection)
{
    // Own state: 1 all own entries selected, 0 none, -1 some; "none of its own" when the node
    // has no entries or the selection is empty.
    enum { NoneOwn = 2 };
    int own = NoneOwn;
    if (selection && !selection->empty() && !m_files.empty()) {
        size_t left = 0;
        const size_t n = m_files.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                selection->prefetch(m_files[i + kAhead].get());
            left += selection->contains(m_files[i].get()) ? 0 : 1;
        }
        own = left == 0 ? 1 : left == m_files.size() ? 0 : -1;
    }
    if (m_children.empty()) {
        m_selectState = own == NoneOwn ? 0 : own;
        return;
    }
    bool allFull = true, someMarked = false;
    for (const auto& c : m_children) {
        c->CheckAllSelect(selection);
        allFull = allFull && c->m_selectState == 1;
        someMarked = someMarked || c->m_selectState != 0;
    }
    switch (own) {
    case 1: m_selectState = allFull ? 1 : -1; break;
    case -1: m_selectState = -1; break;
    case 0: m_selectState = someMarked ? -1 : 0; break;
    default: m_selectState = allFull ? 1 : someMarked ? -1 : 0; break;
    }
}
