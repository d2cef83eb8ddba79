// Forward searches of the file-type handlers for fixed byte patterns: an archive's end record, a
// document's end marker, a mark anywhere in the bytes after a hit. A deep scan analyses its hits
// in offset order, and on a medium dense with small files every hit searches the same stretch
// after it again (tens of megabytes each). So a scan keeps, per set of patterns, the occurrences
// found so far in one searched stretch of the medium, at absolute offsets, each with the few
// bytes around it that its test reads: a later hit inside that stretch takes them from memory
// and only extends the search. Read-backs and previews search through their own reader alone;
// both ways give the same answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/ByteView.h"

class ReaderCursor;
namespace platform {
class ThreadPoolQueue;
}

// Bytes kept around one occurrence at most: its pattern's `before` plus its reach (see below).
constexpr size_t kSearchAround = 48;

// A searched pattern and the bytes its test reads around each occurrence: `before` bytes before
// it and `after` bytes from its start (its own bytes are always there).
struct SearchPattern {
    std::string_view text;
    uint8_t before = 0;
    uint8_t after = 0;

    constexpr size_t reach() const { return text.size() > after ? text.size() : after; }
};

// Patterns searched over the same bytes in one pass. A handler keeps its set in static storage;
// the set's address names it within a scan.
class SearchSet {
public:
    template <size_t N>
    constexpr SearchSet(const SearchPattern (&patterns)[N]) : m_patterns(patterns), m_count(N)
    {
        for (const SearchPattern& p : patterns)
            if (p.text.empty() || p.before + p.reach() > kSearchAround)
                throw "a search pattern keeps more bytes than an occurrence holds";
    }
    const SearchPattern& operator[](size_t i) const { return m_patterns[i]; }
    size_t size() const { return m_count; }
    const SearchPattern* key() const { return m_patterns; }

private:
    const SearchPattern* m_patterns;
    size_t m_count;
};

// One occurrence as its test sees it.
struct SearchHit {
    int64_t at;                // from the hit
    platform::ByteView around; // the bytes kept: [at - lead, at + reach), cut at the medium's ends
    uint64_t lead;             // how many lie before the occurrence (never before the hit)

    platform::ByteView before() const { return around.sub(0, lead); }
    platform::ByteView from() const { return around.from(lead); }
};

// The test an occurrence must pass; a reference to a callable that outlives the call.
class SearchTest {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SearchTest>>>
    SearchTest(F&& f)
        : m_f(const_cast<void*>(static_cast<const void*>(&f))),
          m_call([](void* g, const SearchHit& h) -> bool { return (*static_cast<std::remove_reference_t<F>*>(g))(h); })
    {
    }
    bool operator()(const SearchHit& h) const { return m_call(m_f, h); }

private:
    void* m_f;
    bool (*m_call)(void*, const SearchHit&);
};

// The first offset in [from, limit), counted from the cursor's hit, where pattern `which` of the
// set begins with all its bytes on the medium (in memory: in the bytes given) and the test
// answers true; -1 for none. The test may read further through the cursor, but searches no set
// again (through the scan's memo it runs under the set's lock). Through the scan's memo when the
// cursor carries one, else through the cursor.
int64_t searchForward(ReaderCursor& cur, const SearchSet& set, size_t which, int64_t from, int64_t limit,
                      SearchTest test);
// The same, taking the first occurrence.
int64_t searchForward(ReaderCursor& cur, const SearchSet& set, size_t which, int64_t from, int64_t limit);

// What one deep scan keeps of its searches; made by the driver for a scan and dropped after it.
// Its handlers search through it from several threads at once.
class ScanSearches {
public:
    // Occurrences one set keeps at most, 64 bytes each (a medium full of patterns keeps its
    // memory bounded; past it a search runs alone until the scan moves on). Besides them a set
    // holds the stretches it searches at once, and as many occurrences found in each.
    static constexpr size_t kKeptPerSet = size_t(1) << 16;
    // What a search reads and searches at a time, and the helper threads that search further
    // stretches at once when a search runs on.
    static constexpr int64_t kStretch = int64_t(1) << 20;
    static constexpr unsigned kHelpers = 3;

    explicit ScanSearches(size_t keptPerSet = kKeptPerSet, int64_t stretch = kStretch);
    ~ScanSearches();
    ScanSearches(const ScanSearches&) = delete;
    ScanSearches& operator=(const ScanSearches&) = delete;

    // searchForward at absolute offsets on the descriptor fd of a medium of diskSize bytes, for a
    // hit at origin: starts in [from, limit), the test given offsets from the origin.
    int64_t find(int fd, int64_t diskSize, const SearchSet& set, size_t which, int64_t origin, int64_t from,
                 int64_t limit, SearchTest test);

private:
    struct Stretch;
    class Memo;
    Memo& memo(int fd, int64_t diskSize, const SearchSet& set);

    size_t m_keptPerSet;
    int64_t m_stretch;
    std::unique_ptr<platform::ThreadPoolQueue> m_pool;
    std::mutex m_lock;
    std::vector<std::unique_ptr<Memo>> m_memos; // before the pool goes: no helper works for them
};
