// The deep scan over an image of the samples of database, key-store, system and sound formats
// (testdata/signature_samples, made by make_signature_samples_data_audio.sh): with only the
// signature modules asked for, every sample of a sized format is found at its offset with its
// size and extension and reads back byte for byte; the formats without a size are not reported.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "ModuleCases.h"
#include "file_support/common/SuperRecover.h"

namespace {

using namespace moduletest;

struct Expected {
    const char* name;
    const char* extension; // null: recognised but never sized, so not reported
};

const Expected kSamples[] = {
    {"tables.sqlite", "sql"},
    {"small-pages.sqlite", "sql"},
    {"survey.sav", nullptr},
    {"keys.pfx", "pfx"},
    {"store.jks", nullptr},
    {"berlin.tz", nullptr},
    {"bookmarks.jsonlz4", "jsonlz4"},
    {"tone.aiff", "aif"},
    {"tone.aifc", "aif"},
    {"tone.au", "au"},
    {"tone.gsm", "gsm"},
    {"speech.amr", "amr"},
    {"pcm.caf", "caf"},
    {"alac.caf", "caf"},
    {"tone.wv", "wv"},
    {"short.wv", "wv"},
    {"tagged.wv", "wv"},
    {"tone.flac", nullptr},
};

struct Collector : SuperRecoverDelegate {
    std::mutex lock;
    std::vector<DeepScanFilePtr> files;
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr& f) override
    {
        std::lock_guard<std::mutex> g(lock);
        files.push_back(f);
    }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override {}
    void deepError() override {}
};

struct Placed {
    const Expected* sample;
    Bytes bytes;
};

TEST(DataAudioDeepScan, EverySampleIsFoundAtItsOffsetWithItsSize)
{
    // Samples at 4096-byte boundaries, a gap of zeros after each, so that small sweep windows end
    // inside some of them.
    std::map<uint64_t, Placed> placed;
    Bytes image(8192, 0);
    for (const Expected& e : kSamples) {
        Placed p{&e, sample(e.name)};
        ASSERT_FALSE(p.bytes.empty()) << e.name;
        const uint64_t at = image.size();
        image.insert(image.end(), p.bytes.begin(), p.bytes.end());
        image.resize((image.size() + 4096 + 4095) / 4096 * 4096, 0);
        placed.emplace(at, std::move(p));
    }
    testsupport::TempDir dir;
    const std::string path = dir.file("samples.img");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    platform::setDevicePathOverride("modulesimg", path);

    const std::vector<std::string> types = {"FILE_TYPE_COMMON"};
    for (const int64_t window : {int64_t(65536), int64_t(1) << 20}) {
        SCOPED_TRACE(window);
        Collector c;
        SuperRecover s;
        s.setDelegate(&c);
        s.setClusterSize(512);
        s.initFileSupport(&types);
        s.setBlock(512);
        s.setMaxWindowSize(window);
        s.scan("modulesimg", 0, 0, 0);

        std::map<uint64_t, DeepScanFilePtr> got;
        for (const auto& f : c.files)
            got[f->Base + f->Offset] = f;
        for (const auto& [at, p] : placed) {
            const auto it = got.find(at);
            if (!p.sample->extension) {
                EXPECT_EQ(it, got.end()) << p.sample->name << " was reported";
                continue;
            }
            if (it == got.end()) {
                ADD_FAILURE() << "missed " << p.sample->name << " at " << at;
                continue;
            }
            EXPECT_EQ(it->second->FileSize, p.bytes.size()) << p.sample->name;
            EXPECT_EQ(it->second->Extname, p.sample->extension) << p.sample->name;
            SuperRecover reader;
            const FileBytes data = reader.getFileData(*it->second);
            ASSERT_TRUE(data.has_value()) << p.sample->name;
            EXPECT_TRUE(*data == p.bytes) << p.sample->name;
        }
        for (const auto& [at, f] : got)
            EXPECT_TRUE(placed.count(at)) << "unexpected " << f->Extname << " of " << f->FileSize << " at " << at;
    }
    platform::clearDevicePathOverrides();
}

} // namespace
