#include "file_support/common/filegen.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <endian.h>
#include <memory>

#include "file_support/common/common.h"

namespace {

// Offsets at or above this are registered but never looked up.
constexpr uint32_t kLookedUpOffsets = 256;

std::vector<header_check_entry> g_pending;
std::vector<header_check_group> g_groups;
std::vector<header_check_entry> g_entries;
std::vector<format_stat> g_stats;

// Sorted-insertion order: entries of length 0 first, then by offset, then by the bytes over the
// shorter length, a longer value before a shorter one with the same start.
int compareEntries(const header_check_entry& a, const header_check_entry& e)
{
    if (a.value.empty() != e.value.empty())
        return a.value.empty() ? -1 : 1;
    if (a.offset != e.offset)
        return a.offset < e.offset ? -1 : 1;
    const size_t n = std::min(a.value.size(), e.value.size());
    if (n) {
        const int c = std::memcmp(a.value.data(), e.value.data(), n);
        if (c)
            return c;
    }
    if (a.value.size() == e.value.size())
        return 0;
    return a.value.size() > e.value.size() ? -1 : 1;
}

void insertSorted(std::vector<header_check_entry>& list, const header_check_entry& entry)
{
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const header_check_entry& e) { return compareEntries(entry, e) < 0; });
    list.insert(at, entry);
}

struct BuildGroup {
    uint32_t offset;
    std::array<std::vector<header_check_entry>, 256> lists;
};

std::unique_ptr<BuildGroup> groupFor(const header_check_entry& s)
{
    auto g = std::make_unique<BuildGroup>();
    g->offset = s.offset;
    g->lists[s.value.empty() ? 0 : static_cast<uint8_t>(s.value[0])].push_back(s);
    return g;
}

// Places every pending entry into the groups; groups stay in ascending offset order because the
// pending list is sorted by offset.
void buildGroups()
{
    std::vector<std::unique_ptr<BuildGroup>> groups;
    for (const header_check_entry& s : g_pending) {
        bool placed = false;
        if (!s.value.empty()) {
            const uint64_t end = uint64_t(s.offset) + s.value.size();
            for (size_t i = 0; i < groups.size(); ++i) {
                const uint32_t g = groups[i]->offset;
                if (s.offset <= g && g < end) {
                    insertSorted(groups[i]->lists[static_cast<uint8_t>(s.value[g - s.offset])], s);
                    placed = true;
                    break;
                }
                if (s.offset < g) {
                    groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(i), groupFor(s));
                    placed = true;
                    break;
                }
            }
        }
        if (!placed)
            groups.push_back(groupFor(s));
    }
    g_pending.clear();
    for (auto& g : groups)
        for (auto& list : g->lists)
            for (header_check_entry& e : list) {
                const size_t n = std::min<size_t>(e.value.size(), 8);
                for (size_t i = 0; i < n; ++i) {
                    e.head |= uint64_t(static_cast<uint8_t>(e.value[i])) << (8 * i);
                    e.head_mask |= uint64_t(0xFF) << (8 * i);
                }
            }
    // Frozen: one flat entry array, each group's lists as ranges of it.
    for (const auto& g : groups) {
        header_check_group frozen;
        frozen.offset = g->offset;
        for (int b = 0; b < 256; ++b) {
            frozen.begin[b] = static_cast<uint32_t>(g_entries.size());
            if (!g->lists[b].empty())
                frozen.present[b / 64] |= uint64_t(1) << (b % 64);
            g_entries.insert(g_entries.end(), g->lists[b].begin(), g->lists[b].end());
        }
        frozen.begin[256] = static_cast<uint32_t>(g_entries.size());
        g_groups.push_back(frozen);
    }
}

bool compareHolds(carve_test::op_t op, uint64_t v, uint64_t w)
{
    switch (op) {
    case carve_test::eq: return v == w;
    case carve_test::ne: return v != w;
    case carve_test::lt: return v < w;
    case carve_test::le: return v <= w;
    case carve_test::gt: return v > w;
    case carve_test::ge: return v >= w;
    }
    return false;
}

bool testHolds(const carve_test& t, platform::ByteView b)
{
    switch (t.kind) {
    case carve_test::none:
        return true;
    case carve_test::bytes:
        return b.equals(t.offset, t.text.data(), t.text.size());
    case carve_test::printable:
    case carve_test::zeros: {
        const platform::ByteView r = b.sub(t.offset, t.count);
        if (r.size() != t.count)
            return false;
        for (size_t i = 0; i < r.size(); ++i)
            if (t.kind == carve_test::zeros ? r.u8(i) != 0 : !std::isprint(r.u8(i)))
                return false;
        return true;
    }
    case carve_test::digit:
        return b.has(t.offset, 1) && b.u8(t.offset) >= '0' && b.u8(t.offset) <= '9';
    case carve_test::compare: {
        uint64_t v;
        return carve_read(b, t.field, v) && compareHolds(t.op, v, t.values[0]);
    }
    case carve_test::one_of: {
        uint64_t v;
        if (!carve_read(b, t.field, v))
            return false;
        return std::find(t.values.begin(), t.values.begin() + t.n_values, v) != t.values.begin() + t.n_values;
    }
    }
    return false;
}

// Whether the entry's whole value lies at its offset (an empty value always does).
bool valueMatches(const header_check_entry& e, platform::ByteView bytes)
{
    if (e.value.empty())
        return true;
    if (uint64_t(e.offset) + 8 <= bytes.size()) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + e.offset, 8);
        if ((le64toh(word) & e.head_mask) != e.head)
            return false;
        return e.value.size() <= 8 ||
               bytes.equals(e.offset + 8, e.value.data() + 8, e.value.size() - 8);
    }
    return bytes.equals(e.offset, e.value.data(), e.value.size());
}

} // namespace

bool carve_read(platform::ByteView bytes, carve_field f, uint64_t& value)
{
    if (f.width == 0) {
        value = 0;
        return true;
    }
    if (!bytes.has(f.offset, f.width))
        return false;
    value = 0;
    for (unsigned i = 0; i < f.width; ++i) {
        const uint64_t byte = bytes.u8(f.offset + i);
        value |= f.big_endian ? byte << (8 * (f.width - 1 - i)) : byte << (8 * i);
    }
    return true;
}

bool carve_tests_pass(const carve_signature& row, platform::ByteView bytes)
{
    for (const carve_test& t : row.tests)
        if (!testHolds(t, bytes))
            return false;
    return true;
}

int header_check_signature_row(const header_check_input& in, file_recovery& rec)
{
    const carve_signature& row = *in.signature;
    if (!carve_tests_pass(row, in.buffer))
        return 0;
    uint64_t field = 0;
    if (row.size.how != carve_size::none && !carve_read(in.buffer, row.size.field, field))
        return 0;
    carve_clear_record(rec);
    rec.extension = row.extension ? row.extension : in.stat->hint->extension;
    rec.min_size = row.min_size;
    if (row.size.how != carve_size::none) {
        // A size beyond any medium stays beyond it instead of wrapping round.
        uint64_t size;
        if (__builtin_mul_overflow(field, row.size.multiply, &size) || __builtin_add_overflow(size, row.size.add, &size))
            size = UINT64_MAX;
        rec.expected_size = size;
    }
    if (row.size.how == carve_size::by_size) {
        rec.data_check = carve_data_check_by_size;
        rec.file_check = carve_file_check_by_size;
    }
    if (row.data_check)
        rec.data_check = row.data_check;
    if (row.file_check)
        rec.file_check = row.file_check;
    return row.check ? row.check(in, rec) : 1;
}

void carve_register_signatures(format_stat& stat)
{
    for (const carve_signature& row : stat.hint->signatures)
        carve_add_header_check(row.offset, row.value, header_check_signature_row, stat, &row);
}

void carve_add_header_check(uint32_t offset, std::string_view value, header_check_t check, const format_stat& stat,
                            const carve_signature* signature)
{
    insertSorted(g_pending, header_check_entry{value, offset, check, &stat, signature});
}

const std::vector<format_stat>& carve_build_header_index(const format_list_entry* list)
{
    carve_free_header_index();
    size_t n = 0;
    while (list[n].hint)
        ++n;
    // Sized once: register functions keep the address of their format_stat.
    g_stats.assign(n + 1, format_stat{});
    for (size_t i = 0; i < n; ++i)
        g_stats[i].hint = list[i].hint;
    for (size_t i = 0; i < n; ++i) {
        const format_hint& hint = *g_stats[i].hint;
        if (hint.register_signatures)
            hint.register_signatures(g_stats[i]);
        else
            carve_register_signatures(g_stats[i]);
    }
    const size_t entries = g_pending.size();
    buildGroups();
    carve_log_printf(8, "%u first-level signatures enabled\n", static_cast<unsigned>(entries));
    return g_stats;
}

void carve_free_header_index()
{
    g_groups.clear();
    g_entries.clear();
    g_stats.clear();
    g_pending.clear();
}

bool carve_index_ready() { return !g_stats.empty(); }

const format_stat* carve_lookup(platform::ByteView bytes, uint32_t buffer_size, const file_recovery& current,
                                file_recovery& file_recovery_new)
{
    for (const header_check_group& g : g_groups) {
        if (g.offset >= kLookedUpOffsets || g.offset >= bytes.size())
            continue;
        const uint8_t b = bytes.data()[g.offset];
        if (!(g.present[b / 64] & (uint64_t(1) << (b % 64))))
            continue;
        for (uint32_t i = g.begin[b]; i < g.begin[b + 1]; ++i) {
            const header_check_entry& e = g_entries[i];
            if (!valueMatches(e, bytes))
                continue;
            file_recovery_new.stat = nullptr;
            file_recovery_new.block_size = 4096;
            const header_check_input in{bytes, buffer_size, current, e.signature, e.stat};
            if (e.check(in, file_recovery_new)) {
                file_recovery_new.stat = e.stat;
                return e.stat;
            }
        }
    }
    return nullptr;
}

const std::vector<header_check_entry>& carve_pending_header_checks() { return g_pending; }
void carve_clear_pending_header_checks() { g_pending.clear(); }
const std::vector<header_check_group>& carve_index_groups() { return g_groups; }
const std::vector<header_check_entry>& carve_index_entries() { return g_entries; }
