// Signature modules through the whole deep scan: samples written by ImageMagick, sqlite3, openssl,
// python3-lz4, sox, ffmpeg, wavpack, ghostscript, qpdf and fontTools placed on an image between zeros and random bytes, found by
// the sweep with their exact sizes, and read back; samples of formats without a size are not
// reported.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>
#include <set>

#include "ModuleCases.h"
#include "file_support/common/SuperRecover.h"

namespace {

using namespace moduletest;

struct Collector : SuperRecoverDelegate {
    std::mutex lock;
    std::vector<DeepScanFilePtr> files;
    int completes = 0;
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr& file) override
    {
        std::lock_guard<std::mutex> g(lock);
        files.push_back(file);
    }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override { ++completes; }
    void deepError() override {}
};

struct Placed {
    std::string sample;
    uint64_t offset;
    uint64_t size;    // reported; 0 for a file the scan does not report
    std::string extension;
};

class ModulesDeepScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937 rng(22);
        auto noise = [&](size_t n) {
            for (size_t i = 0; i < n; ++i)
                m_image.push_back(static_cast<uint8_t>(rng()));
        };
        auto align = [&] { m_image.resize((m_image.size() + 511) / 512 * 512, 0); };
        auto place = [&](const std::string& name, bool reported, const char* ext, bool zerosAfter = true) {
            align();
            const Bytes b = sample(name);
            m_placed.push_back({name, m_image.size(), reported ? b.size() : 0, ext});
            m_image.insert(m_image.end(), b.begin(), b.end());
            if (zerosAfter)
                m_image.resize((m_image.size() + 4095) / 4096 * 4096, 0);
        };
        m_image.assign(8192, 0);
        place("rgb-large.fits", true, "fts");
        noise(3000);
        place("small.dpx", true, "dpx");
        noise(70000); // across a window of the sweep
        place("srgb.icc", true, "icc");
        noise(1000);
        place("gray.fits", true, "fts", false);
        place("gray.fits", true, "fts"); // back to back: both are found
        place("gray.dpx", true, "dpx");
        place("ps_gray.icc", false, "icc"); // under the scan's smallest size
        noise(5000);
        place("palette.pcx", false, "pcx"); // recognised, never sized
        noise(2000);
        // Samples of the database, key-store, system and sound formats, each followed by zeros
        // and noise.
        const std::pair<const char*, const char*> sized[] = {
            {"tables.sqlite", "sql"}, {"small-pages.sqlite", "sql"}, {"keys.pfx", "pfx"},
            {"bookmarks.jsonlz4", "jsonlz4"}, {"tone.aiff", "aif"}, {"tone.aifc", "aif"},
            {"tone.au", "au"}, {"tone.gsm", "gsm"}, {"speech.amr", "amr"},
            {"pcm.caf", "caf"}, {"alac.caf", "caf"}, {"tone.wv", "wv"},
            {"short.wv", "wv"}, {"tagged.wv", "wv"}};
        for (const auto& [name, ext] : sized) {
            place(name, true, ext);
            m_image.resize(m_image.size() + 512, 0);
            noise(1500);
        }
        for (const char* name : {"survey.sav", "store.jks", "berlin.tz", "tone.flac"}) { // never sized
            place(name, false, "");
            noise(1500);
        }
        place("notes.wim", true, "wim");
        noise(700);
        place("notes.vol.par2", true, "par2"); // a walk over packets
        place("superblock.xfs", true, "xfs", false);
        place("notes.par2", true, "par2");
        noise(1500);
        // Video, documents, fonts and text files.
        place("video/program1.mpg", true, "mpg");
        noise(3000);
        place("video/program2.mpg", true, "mpg");
        place("video/elementary.m2v", false, "mpg"); // ends at its first picture: 30 bytes
        place("video/stream.ts", true, "ts");
        noise(70000);
        place("video/bluray.m2ts", true, "ts");
        place("video/movie.flv", true, "flv");
        place("video/movie.mkv", true, "mkv", false);
        place("video/movie.webm", true, "webm"); // right after the Matroska file
        place("video/movie.wmv", false, "wmv");  // its header is longer than the check reads
        place("video/pal.dv.gz", true, "dv");
        place("video/clip.mxf", true, "mxf");
        noise(1000);
        place("documents/linearized.pdf", true, "pdf");
        place("documents/pages.ps.gz", true, "ps");
        place("fonts/mono.ttf", true, "ttf");
        place("fonts/mono.woff", true, "woff");
        noise(5000);
        for (const auto& [name, ext] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"text/notes.txt", "txt"}, {"text/backup.sh", "txt"}, {"text/report.py", "py"},
                 {"text/files.csv", "csv"}, {"text/page.html", "html"}, {"text/scan.c", "c"}})
            place(name, true, ext);
        m_image.resize(m_image.size() + 65536, 0);
        m_path = m_dir.file("modules.img");
        FILE* f = std::fopen(m_path.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(m_image.data(), 1, m_image.size(), f), m_image.size());
        std::fclose(f);
        platform::setDevicePathOverride("modulesimg", m_path);
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    std::map<uint64_t, std::pair<uint64_t, std::string>> sweep(const std::vector<std::string>* types, Collector& c)
    {
        SuperRecover s;
        s.setDelegate(&c);
        s.setClusterSize(512);
        s.initFileSupport(types);
        s.setBlock(512);
        s.setMaxWindowSize(1 << 16);
        s.scan("modulesimg", 0, 0, 0);
        std::map<uint64_t, std::pair<uint64_t, std::string>> got;
        for (const auto& f : c.files)
            got[f->Base + f->Offset] = {f->FileSize, f->Extname};
        return got;
    }

    testsupport::TempDir m_dir;
    std::string m_path;
    Bytes m_image;
    std::vector<Placed> m_placed;
    // Samples that a file-type handler takes before the signature modules when every handler is
    // asked for (the SQLite, AMR and PDF handlers), with what lies inside them; the modules-only
    // sweep alone speaks for them.
    const std::set<std::string> m_takenByHandlers = {"tables.sqlite", "small-pages.sqlite", "speech.amr",
                                                     "documents/linearized.pdf"};
};

TEST_F(ModulesDeepScan, FindsTheSizedSamplesAtTheirOffsetsWithTheirSizes)
{
    const std::vector<std::string> common = {"FILE_TYPE_COMMON"};
    for (const std::vector<std::string>* types : {&common, static_cast<const std::vector<std::string>*>(nullptr)}) {
        std::map<uint64_t, std::pair<uint64_t, std::string>> want;
        for (const Placed& p : m_placed)
            if (p.size && (types || !m_takenByHandlers.count(p.sample)))
                want[p.offset] = {p.size, p.extension};
        Collector c;
        auto got = sweep(types, c);
        for (const Placed& p : m_placed)
            if (!types && m_takenByHandlers.count(p.sample))
                got.erase(got.lower_bound(p.offset), got.lower_bound(p.offset + sample(p.sample).size()));
        EXPECT_EQ(got, want) << (types ? "modules only" : "every handler");
        EXPECT_EQ(c.completes, 1);
    }
}

TEST_F(ModulesDeepScan, AHitReadsBackAsTheSample)
{
    const std::vector<std::string> common = {"FILE_TYPE_COMMON"};
    Collector c;
    sweep(&common, c);
    ASSERT_FALSE(c.files.empty());
    std::map<uint64_t, std::string> names;
    for (const Placed& p : m_placed)
        names[p.offset] = p.sample;
    for (const auto& f : c.files) {
        SuperRecover reader;
        const FileBytes data = reader.getFileData(*f);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(*data, sample(names[f->Base + f->Offset])) << f->Base + f->Offset;
    }
}

} // namespace
