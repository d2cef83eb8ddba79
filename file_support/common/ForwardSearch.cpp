#include "file_support/common/ForwardSearch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>

#include "file_support/common/ReaderCursor.h"
#include "platform/Dispatch.h"
#include "platform/RawDevice.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first start of pattern p (len bytes) in data[0, n), or nullptr. Sixteen starts at a time
// are tried by their first and last bytes, and only those are compared whole: over zeros, random
// bytes or text few starts pass both, so the bytes are passed at memory speed.
const uint8_t* findPattern(const uint8_t* data, size_t n, const uint8_t* p, size_t len)
{
    if (n < len)
        return nullptr;
    if (len == 1)
        return static_cast<const uint8_t*>(std::memchr(data, p[0], n));
    const size_t starts = n - len + 1;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(static_cast<char>(p[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(p[len - 1]));
    for (; i + 16 <= starts; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + len - 1));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
             mask; mask &= mask - 1) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (std::memcmp(data + at + 1, p + 1, len - 2) == 0)
                return data + at;
        }
    }
#endif
    const void* hit = memmem(data + i, n - i, p, len);
    return static_cast<const uint8_t*>(hit);
}

} // namespace

// The bytes of one stretch of the medium read at a time, and the occurrences found in them.
struct ScanSearches::Stretch {
    struct Found {
        int64_t at;
        size_t k;
    };
    int64_t a = 0, b = 0; // the starts searched
    int64_t readFrom = 0; // where bytes[0] lies
    std::vector<uint8_t> bytes;
    std::vector<Found> found; // by offset, then pattern
    int64_t reached = 0;      // every start below it is in found
};

namespace {

// The stretches of one extension, searched by the calling thread and the pool's helpers: each
// takes the next not yet taken, so the caller never waits for a helper that is busy elsewhere.
struct Batch {
    std::atomic<size_t> next{0};
    size_t count = 0;
    std::function<void(size_t)> work;
    std::mutex lock;
    std::condition_variable finished;
    size_t done = 0;
    std::exception_ptr error;

    void take()
    {
        for (size_t i; (i = next++) < count;) {
            std::exception_ptr e;
            try {
                work(i);
            } catch (...) {
                e = std::current_exception();
            }
            std::lock_guard<std::mutex> g(lock);
            if (e && !error)
                error = e;
            if (++done == count)
                finished.notify_all();
        }
    }
};

} // namespace

// The occurrences of one set in the stretch [m_from, m_to) of the medium: every start of every
// pattern of the set in it (with all the pattern's bytes on the medium) is kept, in order.
class ScanSearches::Memo {
public:
    Memo(int fd, int64_t diskSize, const SearchSet& set, size_t capacity, int64_t stretch, platform::ThreadPoolQueue* pool)
        : m_fd(fd), m_disk(diskSize), m_set(set), m_capacity(capacity), m_stretch(stretch), m_pool(pool),
          m_kept(set.size()), m_parts(kParts)
    {
        for (size_t k = 0; k < set.size(); ++k) {
            m_before = std::max<int64_t>(m_before, set[k].before);
            m_reach = std::max<int64_t>(m_reach, static_cast<int64_t>(set[k].reach()));
        }
    }

    bool serves(int fd, int64_t diskSize, const SearchSet& set) const
    {
        return m_fd == fd && m_disk == diskSize && m_set.key() == set.key();
    }

    int64_t find(size_t which, int64_t origin, int64_t from, int64_t limit, SearchTest test)
    {
        limit = std::min(limit, m_disk);
        if (from < origin || from >= limit)
            return -1;
        std::lock_guard<std::mutex> g(m_lock);
        // Nothing kept reaches this far: the stretch starts again here. Otherwise what lies before
        // the hit is of no use to the hits after it.
        if (from > m_to)
            restart(from);
        else if (origin > m_from)
            forget(origin);
        // A hit analysed before one that lies in front of it: the bytes in between alone.
        if (from < m_from) {
            const int64_t at = alone(which, origin, from, std::min(limit, m_from), test);
            if (at >= 0 || limit <= m_from)
                return at;
            from = m_from;
        }
        const std::deque<Kept>& kept = m_kept[which];
        size_t i = static_cast<size_t>(
            std::lower_bound(kept.begin(), kept.end(), from, [](const Kept& k, int64_t at) { return k.at < at; }) -
            kept.begin());
        // A search that runs on reads more stretches at once, as the searches before it did not
        // reach its answer.
        size_t parts = 1;
        for (;;) {
            for (; i < kept.size(); ++i) {
                if (kept[i].at >= limit)
                    return -1;
                if (offer(kept[i], origin, test))
                    return kept[i].at;
            }
            if (m_to >= limit)
                return -1;
            if (!extend(limit, parts))
                return alone(which, origin, m_to, limit, test);
            parts = std::min(2 * parts, kParts);
        }
    }

private:
    static constexpr size_t kParts = ScanSearches::kHelpers + 1;

    struct Kept {
        int64_t at;
        uint8_t lead; // bytes kept before the occurrence
        uint8_t size;
        uint8_t bytes[kSearchAround];
    };

    void restart(int64_t at)
    {
        for (std::deque<Kept>& kept : m_kept)
            kept.clear();
        m_count = 0;
        m_from = m_to = at;
    }

    void forget(int64_t before)
    {
        for (std::deque<Kept>& kept : m_kept)
            while (!kept.empty() && kept.front().at < before) {
                kept.pop_front();
                --m_count;
            }
        m_from = before;
    }

    // Reads what the starts in [a, b) need: from `before` bytes ahead of a to the reach of the
    // last, cut at the medium's ends; zeros where a read fails, as a reader shows them.
    void read(Stretch& s, int64_t a, int64_t b) const
    {
        s.a = a;
        s.b = b;
        s.readFrom = std::max<int64_t>(0, a - m_before);
        const int64_t to = std::min(m_disk, b - 1 + m_reach);
        s.bytes.resize(static_cast<size_t>(std::max<int64_t>(0, to - s.readFrom)));
        const ssize_t got = platform::preadFull(m_fd, s.bytes.data(), s.bytes.size(), s.readFrom);
        const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
        if (kept < s.bytes.size())
            std::memset(s.bytes.data() + kept, 0, s.bytes.size() - kept);
    }

    // Calls found(at) for each start in [a, b) of pattern k in the bytes read, in order, until it
    // answers true.
    template <class Found>
    bool each(const Stretch& s, size_t k, int64_t a, int64_t b, Found&& found) const
    {
        const std::string_view p = m_set[k].text;
        const uint8_t* base = s.bytes.data();
        const int64_t end = s.readFrom + static_cast<int64_t>(s.bytes.size());
        // A start below stop has all its bytes among those read.
        const int64_t stop = std::min(b, end - static_cast<int64_t>(p.size()) + 1);
        for (int64_t at = a; at < stop;) {
            const uint8_t* hit = findPattern(base + (at - s.readFrom), static_cast<size_t>(stop - at) + p.size() - 1,
                                             reinterpret_cast<const uint8_t*>(p.data()), p.size());
            if (!hit)
                return false;
            const int64_t found_at = s.readFrom + (hit - base);
            if (found(found_at))
                return true;
            at = found_at + 1;
        }
        return false;
    }

    // Reads [a, b) into s and lists every occurrence of the set in it, as far as room of them
    // per pattern (a medium full of one pattern keeps the list bounded): past the first
    // pattern cut short, the list ends.
    void collect(Stretch& s, int64_t a, int64_t b, size_t room) const
    {
        read(s, a, b);
        s.found.clear();
        s.reached = b;
        for (size_t k = 0; k < m_set.size(); ++k) {
            size_t n = 0;
            each(s, k, a, b, [&](int64_t at) {
                if (++n > room) {
                    s.reached = std::min(s.reached, at);
                    return true;
                }
                s.found.push_back({at, k});
                return false;
            });
        }
        std::sort(s.found.begin(), s.found.end(),
                  [](const Stretch::Found& x, const Stretch::Found& y) { return x.at < y.at || (x.at == y.at && x.k < y.k); });
        const auto past = std::lower_bound(s.found.begin(), s.found.end(), s.reached,
                                           [](const Stretch::Found& f, int64_t at) { return f.at < at; });
        s.found.erase(past, s.found.end());
    }

    Kept keep(const Stretch& s, size_t k, int64_t at) const
    {
        Kept kept{};
        kept.at = at;
        const int64_t from = std::max(s.readFrom, at - int64_t(m_set[k].before));
        const int64_t to = std::min(s.readFrom + static_cast<int64_t>(s.bytes.size()), at + int64_t(m_set[k].reach()));
        kept.lead = static_cast<uint8_t>(at - from);
        kept.size = static_cast<uint8_t>(to - from);
        std::memcpy(kept.bytes, s.bytes.data() + (from - s.readFrom), kept.size);
        return kept;
    }

    static bool offer(const Kept& kept, int64_t origin, SearchTest& test)
    {
        // Never bytes before the hit, as a reader at the hit cannot show them.
        const uint64_t lead = std::min<uint64_t>(kept.lead, static_cast<uint64_t>(kept.at - origin));
        const uint64_t skip = kept.lead - lead;
        return test(SearchHit{kept.at - origin, platform::ByteView(kept.bytes + skip, kept.size - skip), lead});
    }

    // Searches up to `parts` stretches after m_to (as far as limit needs) into the kept
    // occurrences, the stretches at once on the pool's helpers; false when none fits.
    bool extend(int64_t limit, size_t parts)
    {
        const int64_t end = std::min(m_disk, std::max(limit, m_to + 1));
        const size_t n = static_cast<size_t>(std::clamp<int64_t>((end - m_to + m_stretch - 1) / m_stretch, 1, int64_t(parts)));
        const size_t room = m_capacity - m_count;
        const int64_t base = m_to;
        const auto search = [&](size_t i) {
            const int64_t a = base + int64_t(i) * m_stretch;
            collect(m_parts[i], a, std::min(a + m_stretch, m_disk), room);
        };
        if (n == 1 || !m_pool) {
            for (size_t i = 0; i < n; ++i)
                search(i);
        } else {
            auto batch = std::make_shared<Batch>();
            batch->count = n;
            batch->work = search;
            for (size_t i = 1; i < n; ++i)
                m_pool->async([batch] { batch->take(); });
            batch->take();
            std::unique_lock<std::mutex> g(batch->lock);
            batch->finished.wait(g, [&] { return batch->done == batch->count; });
            if (batch->error)
                std::rethrow_exception(batch->error);
        }
        // Kept in order while there is room, all the occurrences at one offset or none of them.
        int64_t reached = m_to;
        for (size_t p = 0; p < n; ++p) {
            const Stretch& s = m_parts[p];
            const std::vector<Stretch::Found>& found = s.found;
            bool full = false;
            for (size_t i = 0; i < found.size();) {
                size_t j = i;
                while (j < found.size() && found[j].at == found[i].at)
                    ++j;
                if (m_count + (j - i) > m_capacity) {
                    reached = found[i].at;
                    full = true;
                    break;
                }
                m_count += j - i;
                for (; i < j; ++i)
                    m_kept[found[i].k].push_back(keep(s, found[i].k, found[i].at));
            }
            if (full)
                break;
            reached = s.reached;
            if (s.reached < s.b)
                break;
        }
        const bool moved = reached > m_to;
        m_to = reached;
        return moved;
    }

    // The search of [a, b) for pattern k without keeping anything.
    int64_t alone(size_t k, int64_t origin, int64_t a, int64_t b, SearchTest& test)
    {
        Stretch& s = m_parts[0];
        for (int64_t at = a; at < b;) {
            const int64_t e = std::min(at + m_stretch, b);
            read(s, at, e);
            int64_t accepted = -1;
            each(s, k, at, e, [&](int64_t found) {
                if (!offer(keep(s, k, found), origin, test))
                    return false;
                accepted = found;
                return true;
            });
            if (accepted >= 0)
                return accepted;
            at = e;
        }
        return -1;
    }

    const int m_fd;
    const int64_t m_disk;
    const SearchSet m_set;
    const size_t m_capacity;
    const int64_t m_stretch;
    platform::ThreadPoolQueue* const m_pool;
    int64_t m_before = 0; // the most any pattern keeps before an occurrence, and after its start
    int64_t m_reach = 0;
    std::mutex m_lock;
    int64_t m_from = 0;
    int64_t m_to = 0;
    std::vector<std::deque<Kept>> m_kept; // by pattern
    size_t m_count = 0;
    std::vector<Stretch> m_parts; // the bytes last read, a stretch each
};

ScanSearches::ScanSearches(size_t keptPerSet, int64_t stretch)
    : m_keptPerSet(keptPerSet), m_stretch(std::max<int64_t>(stretch, 1)),
      m_pool(std::make_unique<platform::ThreadPoolQueue>(kHelpers))
{
}

ScanSearches::~ScanSearches() = default;

ScanSearches::Memo& ScanSearches::memo(int fd, int64_t diskSize, const SearchSet& set)
{
    std::lock_guard<std::mutex> g(m_lock);
    for (const std::unique_ptr<Memo>& m : m_memos)
        if (m->serves(fd, diskSize, set))
            return *m;
    m_memos.push_back(std::make_unique<Memo>(fd, diskSize, set, m_keptPerSet, m_stretch, m_pool.get()));
    return *m_memos.back();
}

int64_t ScanSearches::find(int fd, int64_t diskSize, const SearchSet& set, size_t which, int64_t origin,
                           int64_t from, int64_t limit, SearchTest test)
{
    // Starts lie before the medium's end.
    limit = std::min(limit, diskSize - origin);
    if (from < 0 || limit <= from)
        return -1;
    const int64_t at = memo(fd, diskSize, set).find(which, origin, origin + from, origin + limit, test);
    return at >= 0 ? at - origin : -1;
}

int64_t searchForward(ReaderCursor& cur, const SearchSet& set, size_t which, int64_t from, int64_t limit,
                      SearchTest test)
{
    if (ScanSearches* searches = cur.searches(); searches && cur.reader())
        return searches->find(cur.reader()->m_Fd, cur.reader()->m_DiskSize, set, which, cur.origin(), from, limit, test);
    const SearchPattern& p = set[which];
    return findForward(cur, from, limit, p.text.data(), p.text.size(), [&](int64_t at) {
        const int64_t lead = std::min<int64_t>(p.before, at);
        const int64_t tail = std::min<int64_t>(static_cast<int64_t>(p.reach()), cur.end() - at);
        return test(SearchHit{at, cur.view(at - lead, lead + tail), static_cast<uint64_t>(lead)});
    });
}

int64_t searchForward(ReaderCursor& cur, const SearchSet& set, size_t which, int64_t from, int64_t limit)
{
    return searchForward(cur, set, which, from, limit, [](const SearchHit&) { return true; });
}
