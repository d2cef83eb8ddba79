// The whole deep scan, every handler and signature module enabled, over samples of every format
// that the scan sizes (testdata/make_acceptance_image.sh): each sample on a sector boundary, then
// the zeros of its cluster's slack, then random bytes and text. The scan must find nearly all of
// them at their offsets with their sizes and extensions, read most back byte for byte, and report
// nothing inside the filler. A second pass puts random bytes straight after each sample and tells
// how many are still found whole. The formats no module sizes are checked for acceptance only.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "file_support/common/SuperRecover.h"
#include "file_support/common/common.h"
#include "file_support/file_other/CFileOtherSupport.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sample {
    uint64_t offset = 0;
    uint64_t length = 0;   // the sample's own bytes
    uint64_t reported = 0; // what its format's rule sizes it as
    std::string ext, name;
};

struct Found {
    uint64_t size = 0;
    std::string ext;
};

struct Collector : SuperRecoverDelegate {
    std::mutex lock;
    std::map<uint64_t, Found> hits;
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr& f) override
    {
        std::lock_guard<std::mutex> g(lock);
        hits[f->Base + f->Offset] = {static_cast<uint64_t>(f->FileSize), f->Extname};
    }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override {}
    void deepError() override {}
};

std::map<uint64_t, Found> sweep(const std::string& name, const std::string& path)
{
    platform::setDevicePathOverride(name, path);
    Collector c;
    SuperRecover s;
    s.setDelegate(&c);
    s.setClusterSize(512);
    s.initFileSupport(nullptr);
    s.setBlock(512);
    s.scan(name, 0, 0, 0);
    platform::clearDevicePathOverrides();
    return c.hits;
}

Bytes signatureSample(const std::string& name)
{
    return testsupport::readTestFile(testsupport::testdataDir() + "/signature_samples/" + name);
}

class DeepScanAcceptance : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = testsupport::unpackImage("acceptance");
        ASSERT_FALSE(m_path.empty());
        m_image = testsupport::readTestFile(m_path);
        std::ifstream in(testsupport::testdataDir() + "/images/acceptance.manifest");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            if (line.compare(0, 7, "random\t") == 0) {
                std::string word;
                uint64_t at = 0, length = 0;
                fields >> word >> at >> length;
                m_random.emplace_back(at, at + length);
                continue;
            }
            Sample s;
            fields >> s.offset >> s.length >> s.reported >> s.ext;
            std::getline(fields >> std::ws, s.name);
            ASSERT_LE(s.offset + s.length, m_image.size()) << s.name;
            m_samples.push_back(s);
        }
        ASSERT_GE(m_samples.size(), 60u);
        ASSERT_GT(m_random.size(), m_samples.size());
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    Bytes bytesOf(const Sample& s) const
    {
        return Bytes(m_image.begin() + static_cast<std::ptrdiff_t>(s.offset),
                     m_image.begin() + static_cast<std::ptrdiff_t>(s.offset + s.length));
    }

    std::string m_path;
    Bytes m_image;
    std::vector<Sample> m_samples;
    std::vector<std::pair<uint64_t, uint64_t>> m_random; // runs of random bytes, [start, end)
};

TEST_F(DeepScanAcceptance, FindsTheSamplesAtTheirOffsetsAndNothingInTheFiller)
{
    const std::map<uint64_t, Found> hits = sweep("acceptanceimg", m_path);

    size_t found = 0, exact = 0;
    std::ostringstream shortfalls;
    for (const Sample& s : m_samples) {
        const auto it = hits.find(s.offset);
        const bool atOffset = it != hits.end() && it->second.ext == s.ext;
        if (atOffset && it->second.size == s.reported)
            ++found;
        bool whole = false;
        if (atOffset && it->second.size == s.length) {
            DeepScanFile f;
            f.Offset = static_cast<int64_t>(s.offset);
            f.FileSize = static_cast<int64_t>(s.length);
            f.ReadBlockSize = 512;
            f.Extname = s.ext;
            f.VolumeName = "/dev/acceptanceimg";
            platform::setDevicePathOverride("acceptanceimg", m_path);
            SuperRecover reader;
            const FileBytes data = reader.getFileData(f);
            platform::clearDevicePathOverrides();
            whole = data.has_value() && *data == bytesOf(s);
        }
        exact += whole;
        if (!whole) {
            shortfalls << "  " << s.name << " (" << s.ext << ", " << s.length << " bytes): ";
            if (it == hits.end())
                shortfalls << "not found\n";
            else
                shortfalls << "reported as " << it->second.ext << " of " << it->second.size << " bytes\n";
        }
    }

    // A hit starts in a sample (one found again inside another), in the text between samples
    // (which the text module may take for a file), or in the random bytes, where none may start.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const Sample& s : m_samples)
        spans.emplace_back(s.offset, s.offset + s.length);
    std::sort(spans.begin(), spans.end());
    auto within = [](const std::vector<std::pair<uint64_t, uint64_t>>& runs, uint64_t at) {
        const auto it = std::upper_bound(runs.begin(), runs.end(), std::make_pair(at, UINT64_MAX));
        return it != runs.begin() && at < std::prev(it)->second;
    };
    std::ostringstream inRandom;
    size_t inside = 0, inText = 0;
    for (const auto& [at, hit] : hits) {
        if (within(m_random, at))
            inRandom << "  " << at << ": " << hit.ext << " of " << hit.size << " bytes\n";
        else if (within(spans, at))
            inside += std::none_of(m_samples.begin(), m_samples.end(), [&](const Sample& s) { return s.offset == at; });
        else
            ++inText;
    }

    const double n = static_cast<double>(m_samples.size());
    std::printf("%zu samples: %zu found with their sizes and extensions (%.1f%%), %zu byte-exact (%.1f%%), "
                "%zu further hits inside samples, %zu in the text between them\n",
                m_samples.size(), found, 100.0 * found / n, exact, 100.0 * exact / n, inside, inText);
    if (!shortfalls.str().empty())
        std::printf("Formats that fall short:\n%s", shortfalls.str().c_str());
    RecordProperty("found", static_cast<int>(found));
    RecordProperty("byte_exact", static_cast<int>(exact));
    EXPECT_GE(found, static_cast<size_t>(0.95 * n + 0.999)) << shortfalls.str();
    EXPECT_GE(exact, static_cast<size_t>(0.90 * n + 0.999)) << shortfalls.str();
    EXPECT_TRUE(inRandom.str().empty()) << "hits inside the random bytes:\n" << inRandom.str();
}

// Without the zeros of a file system's slack, a sample is followed straight by random bytes: a
// format whose end is found by a walk may run on into them.
TEST_F(DeepScanAcceptance, SamplesFollowedStraightByRandomBytes)
{
    std::mt19937 rng(2525);
    Bytes image(1536, 0x20);
    std::map<uint64_t, const Sample*> placed;
    for (const Sample& s : m_samples) {
        image.resize((image.size() + 511) / 512 * 512, 0x20);
        placed[image.size()] = &s;
        const Bytes b = bytesOf(s);
        image.insert(image.end(), b.begin(), b.end());
        const size_t noise = 1000 + rng() % 4000;
        for (size_t i = 0; i < noise; ++i)
            image.push_back(static_cast<uint8_t>(rng()));
        const std::string text = " lost found volume index record backup notes report ";
        image.insert(image.end(), text.begin(), text.end());
    }
    image.resize(image.size() + 4096, 0x20);
    testsupport::TempDir dir;
    const std::string path = dir.file("straight.img");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    const std::map<uint64_t, Found> hits = sweep("straightimg", path);

    size_t complete = 0;
    std::ostringstream cut;
    for (const auto& [at, s] : placed) {
        const auto it = hits.find(at);
        if (it != hits.end() && it->second.ext == s->ext && it->second.size >= s->length)
            ++complete;
        else
            cut << "  " << s->name << (it == hits.end() ? ": not found\n" : ": " + std::to_string(it->second.size) + " bytes\n");
    }
    std::printf("Followed straight by random bytes: %zu of %zu samples still complete from their start\n%s", complete,
                placed.size(), cut.str().c_str());
    RecordProperty("complete_without_slack", static_cast<int>(complete));
    EXPECT_GT(complete, 0u);
}

// Formats the scan recognises but never sizes: the samples their tools write are accepted by the
// signature index, and that is all a scan does with them.
TEST(DeepScanAcceptanceOnly, UnsizedFormatsAreRecognised)
{
    struct Case {
        const char* sample;
        const char* extension;
    } cases[] = {
        {"members.a", "a"},       {"sample.deb", "deb"},     {"notes.arj", "arj"},   {"notes.txt.bz2", "bz2"},
        {"notes.tx_", "cp_"},     {"readme.txt.gpg", "gpg"}, {"notes.lzh", "lzh"},   {"notes.txt.lzo", "lzo"},
        {"sample.rpm", "rpm"},    {"notes.txt.xz", "xz"},    {"disk.qcow2.gz", "cow"}, {"disk.vmdk.gz", "vmd"},
        {"dynamic.vdi", "vdi"},   {"main.elf", "elf"},       {"Hello.class", "class"}, {"notes.torrent", "torrent"},
        {"small.pcx", "pcx"},     {"raw.pbm", "pbm"},        {"plain.pgm", "pgm"},   {"raw.ppm", "ppm"},
        {"survey.sav", "sav"},    {"store.jks", "jks"},      {"berlin.tz", "tz"},    {"tone.flac", "flc"},
        {"documents/pages.pdf", "pdf"}, {"documents/figure.eps.gz", "eps"}, {"fonts/sans.ttf", "ttf"},
    };
    CFileOtherSupport::Init();
    std::string names;
    for (const Case& c : cases) {
        Bytes b = signatureSample(c.sample);
        ASSERT_FALSE(b.empty()) << c.sample;
        b.resize(std::max<size_t>(b.size(), CFileOtherSupport::kReadable));
        file_recovery current;
        current.block_size = 512;
        file_recovery fresh;
        const format_stat* stat = carve_lookup(platform::ByteView(b.data(), CFileOtherSupport::kReadable),
                                               CFileOtherSupport::kHeaderBufferSize, current, fresh);
        ASSERT_NE(stat, nullptr) << c.sample;
        EXPECT_STREQ(fresh.extension, c.extension) << c.sample;
        EXPECT_EQ(fresh.data_check, nullptr) << c.sample << " is sized after all";
        names += std::string(names.empty() ? "" : ", ") + c.extension;
    }
    std::printf("Tested for acceptance only (never sized): %s\n", names.c_str());
}

} // namespace
