// The scan's memo of forward searches gives the answers a search alone gives: against a plain
// search of the bytes in memory, query by query, and over whole scans of folders of small
// documents and archives with and without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_support/common/ForwardSearch.h"
#include "file_support/common/ReaderCursor.h"
#include "file_support/common/SuperRecover.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::string_view_literals;

// Overlapping and nested patterns, one that keeps bytes on both sides, one of a single byte.
constexpr SearchPattern kPatterns[] = {{"PK\x05\x06"sv, 20, 22}, {"%EOF"sv, 0, 7}, {"EOF%"sv, 3}, {"~"sv}};
constexpr SearchSet kSet(kPatterns);

// What one search answered and every occurrence its test was offered.
struct Answer {
    int64_t at = -1;
    std::vector<std::pair<int64_t, std::string>> offered; // offset, kept bytes with the lead marked

    bool operator==(const Answer& o) const { return at == o.at && offered == o.offered; }
};

std::string shown(const SearchHit& h)
{
    return std::to_string(h.lead) + ":" + std::string(reinterpret_cast<const char*>(h.around.data()), h.around.size());
}

// Accepts an occurrence by its kept bytes, so that some are passed over.
bool picky(const SearchHit& h, int mode)
{
    switch (mode) {
    case 0: return true;
    case 1: return h.from().size() > 5 && h.from().u8(5) % 3 == 0;
    case 2: return h.before().size() == 20 && h.before().u8(0) == 'P';
    default: return false; // every occurrence up to the limit
    }
}

struct Query {
    int64_t origin;
    size_t which;
    int64_t from, limit;
    int mode;
};

// The plain answer from the bytes in memory: every start in [from, limit) with all its bytes on
// the medium, offered with the bytes around it as far as the medium (and the hit) has them.
Answer reference(const Bytes& medium, const Query& q)
{
    Answer a;
    const SearchPattern& p = kSet[q.which];
    const int64_t size = static_cast<int64_t>(medium.size());
    for (int64_t s = q.origin + std::max<int64_t>(q.from, 0); q.from >= 0 && s < q.origin + q.limit; ++s) {
        if (s + int64_t(p.text.size()) > size)
            break;
        if (std::memcmp(medium.data() + s, p.text.data(), p.text.size()) != 0)
            continue;
        const int64_t lead = std::min<int64_t>(p.before, s - q.origin);
        const int64_t end = std::min<int64_t>(size, s + int64_t(p.reach()));
        const SearchHit h{s - q.origin, platform::ByteView(medium.data() + s - lead, size_t(end - s + lead)), uint64_t(lead)};
        a.offered.emplace_back(h.at, shown(h));
        if (picky(h, q.mode)) {
            a.at = h.at;
            break;
        }
    }
    return a;
}

Answer search(int fd, ScanSearches* searches, const Query& q, int64_t window)
{
    CDiskMappingPointer reader(fd, 0, window, 512, 0, 0, CDiskMappingPointer::Reading::OnDemand);
    EXPECT_TRUE(reader.MoveTo(q.origin));
    ReaderCursor cur(reader, searches);
    Answer a;
    a.at = searchForward(cur, kSet, q.which, q.from, q.limit, [&](const SearchHit& h) {
        a.offered.emplace_back(h.at, shown(h));
        return picky(h, q.mode);
    });
    return a;
}

class ForwardSearchMemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Bytes of few kinds, so that the patterns and their near misses are everywhere.
        std::mt19937_64 rng(5);
        const char alphabet[] = {'P', 'K', 5, 6, '%', 'E', 'O', 'F', 0, 'x'};
        m_medium.resize(600000);
        for (uint8_t& b : m_medium)
            b = static_cast<uint8_t>(alphabet[rng() % sizeof alphabet]);
        const auto plant = [&](int64_t at, std::string_view t) {
            std::copy(t.begin(), t.end(), m_medium.begin() + at);
        };
        // At the medium's start and end (one cut by it), across stretch boundaries of the small
        // memos below, and a run of single-byte marks.
        plant(0, "PK\x05\x06");
        plant(5, "%EOF%");
        plant(4096 - 2, "PK\x05\x06");
        plant(2 * 4096 - 1, "%EOF");
        plant(3000 - 3, "EOF%");
        for (int64_t at = 100000; at < 100040; ++at)
            m_medium[size_t(at)] = '~';
        plant(int64_t(m_medium.size()) - 4, "PK\x05\x06");
        plant(int64_t(m_medium.size()) - 3, "%EO");
        platform::FileDescriptor w(::open(m_dir.file("medium").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
        ASSERT_TRUE(platform::pwriteFull(w.get(), m_medium.data(), m_medium.size(), 0));
        m_fd.reset(platform::openPathReadOnly(m_dir.file("medium")));
        ASSERT_TRUE(m_fd.valid());
    }

    // Queries as a scan asks them: hits mostly in ascending order, some analysed before the one
    // in front of them, each searching a short or long way (past the medium's end too). Seed 0:
    // the sequences that matter, on a fresh memo.
    std::vector<Query> queries(unsigned seed) const
    {
        std::mt19937_64 rng(seed);
        std::vector<Query> out;
        const int64_t size = static_cast<int64_t>(m_medium.size());
        if (seed == 0)
            return {
                // Occurrences straddling the first stretches' ends (4094 and 8191).
                {0, 0, 0, 9000, 3},
                {1, 1, 0, 9000, 3},
                // Inside the run of marks: a later hit, then an earlier one searching from past the
                // kept stretch's start, then one from before it that must see every mark.
                {100020, 3, 0, 1000, 0},
                {100010, 3, 20, 1000, 0},
                {100005, 3, 0, 100, 3},
                {99990, 3, 0, 100, 3},
                // Bytes kept before an occurrence but before the hit, and a pattern cut by the end.
                {size - 2, 0, 0, 10, 3},
                {size - 6, 0, 0, 10, 3},
                {size - 30, 1, 0, 100, 3},
                {size, 0, 0, 100, 3},
            };
        int64_t origin = 0;
        for (int i = 0; i < 400; ++i) {
            origin = std::clamp<int64_t>(origin + int64_t(rng() % 3000) - (rng() % 5 == 0 ? 4000 : 0), 0, size - 1);
            const int64_t from = rng() % 4 == 0 ? 0 : int64_t(rng() % 600);
            const int64_t reach[] = {30, 2000, 20000, 300000, size};
            out.push_back({origin, size_t(rng() % kSet.size()), from, from + reach[rng() % 5], int(rng() % 4)});
        }
        out.push_back({size - 30, 0, 0, 100, 3});
        out.push_back({size - 30, 1, 0, 100, 3});
        out.push_back({0, 2, 0, size, 0});
        out.push_back({1000, 1, -1, 100, 0});
        return out;
    }

    testsupport::TempDir m_dir;
    Bytes m_medium;
    platform::FileDescriptor m_fd;
};

TEST_F(ForwardSearchMemo, AnswersAsTheSearchAloneQueryByQuery)
{
    struct Memo {
        size_t kept;
        int64_t stretch;
    };
    // The scan's memo; one that reads little at a time; ones so small that they fill up.
    for (const Memo m : {Memo{ScanSearches::kKeptPerSet, ScanSearches::kStretch}, Memo{5000, 4096}, Memo{3, 1000}, Memo{0, 512}}) {
        for (unsigned seed : {0u, 1u, 2u}) {
            ScanSearches searches(m.kept, m.stretch);
            size_t offers = 0;
            for (const Query& q : queries(seed)) {
                const Answer expected = reference(m_medium, q);
                offers += expected.offered.size();
                const std::string what = "kept " + std::to_string(m.kept) + " stretch " + std::to_string(m.stretch) +
                                         " origin " + std::to_string(q.origin) + " pattern " + std::to_string(q.which) +
                                         " [" + std::to_string(q.from) + ", " + std::to_string(q.limit) + ")";
                EXPECT_EQ(search(m_fd.get(), &searches, q, 1 << 20), expected) << what;
                EXPECT_EQ(search(m_fd.get(), nullptr, q, 1 << 20), expected) << what << " alone";
            }
            EXPECT_GT(offers, seed == 0 ? 50u : 2000u);
        }
    }
}

TEST_F(ForwardSearchMemo, AnswersAsTheSearchAloneFromSeveralThreads)
{
    // The helpers of a sweep analyse hits of one stretch at once, each through its own reader.
    for (const size_t kept : {ScanSearches::kKeptPerSet, size_t(40)}) {
        ScanSearches searches(kept, 4096);
        std::vector<std::thread> threads;
        std::vector<size_t> wrong(4, 0);
        for (unsigned t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (const Query& q : queries(10 + t))
                    wrong[t] += !(search(m_fd.get(), &searches, q, 1 << 20) == reference(m_medium, q));
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(wrong, std::vector<size_t>(4, 0)) << kept;
    }
}

TEST_F(ForwardSearchMemo, InMemoryCursorsSearchTheBytesGiven)
{
    const Bytes file(m_medium.begin() + 1000, m_medium.begin() + 9000);
    ReaderCursor cur{platform::ByteView(file.data(), file.size())};
    for (size_t which = 0; which < kSet.size(); ++which) {
        const Query q{0, which, 0, int64_t(file.size()) + 100, 3};
        Answer a;
        a.at = searchForward(cur, kSet, which, q.from, q.limit, [&](const SearchHit& h) {
            a.offered.emplace_back(h.at, shown(h));
            return false;
        });
        EXPECT_EQ(a, reference(file, q)) << which;
    }
}

// Folders of small documents and archives

struct Collector : SuperRecoverDelegate {
    std::mutex lock;
    std::map<uint64_t, std::pair<uint64_t, std::string>> hits;
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr& f) override
    {
        std::lock_guard<std::mutex> g(lock);
        hits[f->Base + f->Offset] = {f->FileSize, f->Extname};
    }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override {}
    void deepError() override {}
};

// Every hit of a full deep scan of the medium named, by offset: its size and extension.
std::map<uint64_t, std::pair<uint64_t, std::string>> scanMedium(const std::string& name, bool keep, unsigned threads,
                                                                int64_t window, size_t kept = ScanSearches::kKeptPerSet)
{
    Collector c;
    SuperRecover s;
    s.setDelegate(&c);
    s.setClusterSize(512);
    s.initFileSupport(nullptr);
    s.setBlock(512);
    s.setMaxWindowSize(window);
    s.setSweepThreads(threads);
    s.setKeepSearches(keep, kept);
    s.scan(name, 0, 0, 0);
    return c.hits;
}

TEST(ForwardSearchScan, CommittedImagesGiveTheSameHitsWithAndWithoutTheMemo)
{
    for (const char* image : {"acceptance", "deepscan", "deepscan_types"}) {
        platform::setDevicePathOverride("committed", testsupport::unpackImage(image));
        const auto alone = scanMedium("committed", false, 1, SuperRecover::kMaxWindowSize);
        EXPECT_GT(alone.size(), 10u) << image;
        for (unsigned threads : {1u, 4u})
            EXPECT_EQ(scanMedium("committed", true, threads, SuperRecover::kMaxWindowSize), alone) << image << ", threads " << threads;
        platform::clearDevicePathOverrides();
    }
}

// The acceptance image's samples of the given extensions.
std::vector<Bytes> acceptanceSamples(const std::vector<std::string>& exts)
{
    const Bytes image = testsupport::readTestFile(testsupport::unpackImage("acceptance"));
    std::ifstream in(testsupport::testdataDir() + "/images/acceptance.manifest");
    std::vector<Bytes> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        uint64_t offset = 0, length = 0, reported = 0;
        std::string ext;
        if (!(fields >> offset >> length >> reported >> ext) || offset + length > image.size() ||
            std::find(exts.begin(), exts.end(), ext) == exts.end())
            continue;
        out.emplace_back(image.begin() + std::ptrdiff_t(offset), image.begin() + std::ptrdiff_t(offset + length));
    }
    return out;
}

// A PDF of about n bytes, sized by its end marker.
Bytes pdf(size_t n)
{
    std::string t = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    while (t.size() + 40 < n)
        t += "% filler of a page description\n";
    t += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    return Bytes(t.begin(), t.end());
}

class DenseFolderScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<Bytes> pdfs = acceptanceSamples({"pdf"});
        const std::vector<Bytes> zips = acceptanceSamples({"zip", "docx", "xlsx", "pptx", "odt", "ods", "odp", "jar", "epub"});
        ASSERT_GE(pdfs.size(), 3u);
        ASSERT_GE(zips.size(), 10u);
        const auto add = [&](Bytes file, uint8_t slack) {
            m_image.insert(m_image.end(), file.begin(), file.end());
            m_image.resize((m_image.size() + 511) / 512 * 512, slack);
        };
        // Documents and archives back to back; every seventh archive's second half and every
        // fifth document's slack overwritten, so that their searches run on into the files after.
        for (size_t n = 0; n < 240; ++n) {
            Bytes zip = zips[n % zips.size()];
            if (n % 7 == 3)
                std::fill(zip.begin() + std::ptrdiff_t(zip.size() / 2), zip.end(), 0);
            add(zip, 0);
            add(pdfs[n % pdfs.size()], n % 5 == 0 ? 'x' : 0);
        }
        // Small documents, then an Illustrator mark that lies within half a 1 MiB window of the
        // later ones only.
        m_firstOfRun = m_image.size();
        for (size_t n = 0; n < 120; ++n)
            add(pdf(5000 + 37 * n), 0);
        m_mark = m_image.size() + 1000;
        m_image.resize(m_mark, 0);
        const std::string mark = "<</Illustrator 24>>";
        m_image.insert(m_image.end(), mark.begin(), mark.end());
        m_image.resize(m_image.size() + 200000, 0);
        platform::FileDescriptor w(::open(m_dir.file("folder").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
        ASSERT_TRUE(platform::pwriteFull(w.get(), m_image.data(), m_image.size(), 0));
        platform::setDevicePathOverride("densefolder", m_dir.file("folder"));
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    std::map<uint64_t, std::pair<uint64_t, std::string>> scan(bool keep, unsigned threads, int64_t window,
                                                              size_t kept = ScanSearches::kKeptPerSet)
    {
        return scanMedium("densefolder", keep, threads, window, kept);
    }

    testsupport::TempDir m_dir;
    Bytes m_image;
    size_t m_firstOfRun = 0, m_mark = 0;
};

TEST_F(DenseFolderScan, EveryHitIsTheSameWithAndWithoutTheMemo)
{
    for (const int64_t window : {int64_t(1) << 20, SuperRecover::kMaxWindowSize}) {
        const auto alone = scan(false, 1, window);
        for (unsigned threads : {1u, 4u})
            EXPECT_EQ(scan(true, threads, window), alone) << "window " << window << ", threads " << threads;
        // A memo that fills up within a few archives.
        EXPECT_EQ(scan(true, 4, window, 8), alone) << "window " << window << ", 8 kept";

        const std::vector<std::string> archives = {"zip", "docx", "xlsx", "pptx", "odt", "ods", "odp", "jar", "epub", "xmind"};
        size_t documents = 0, containers = 0, ai = 0, pdfs = 0;
        for (const auto& [at, hit] : alone) {
            documents += hit.second == "pdf" || hit.second == "ai";
            containers += std::count(archives.begin(), archives.end(), hit.second);
            if (at >= m_firstOfRun && at < m_mark) {
                ai += hit.second == "ai";
                pdfs += hit.second == "pdf";
            }
        }
        EXPECT_GE(documents, 180u) << window;
        EXPECT_GE(containers, 200u) << window;
        // Half a window from a hit: the mark reaches the later documents of the run alone, or all.
        EXPECT_GT(ai, 0u) << window;
        if (window == SuperRecover::kMaxWindowSize)
            EXPECT_EQ(pdfs, 0u);
        else
            EXPECT_GT(pdfs, 0u);
    }
}

} // namespace
