// Random byte flips in the boot sector, the FAT and the folders of a committed image: every scan
// and read-back must end (with its completion) and never touch memory it does not own. Run under
// AddressSanitizer to see the second half.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <vector>

#include "FATLib/FATBootSector.h"
#include "FATLib/FATDirEntry.h"
#include "platform/RawDevice.h"
#include "ScanLib/RecoverFileFAT16.h"
#include "ScanLib/RecoverFileFAT32.h"
#include "ScanLib/ScanFAT16.h"
#include "ScanLib/ScanFAT32.h"
#include "ScanLib/tests/FATRecorders.h"
#include "testsupport/TestImages.h"

namespace {

struct MutationCase {
    const char* image;
    bool fat16;
    int iterations;
};

void PrintTo(const MutationCase& c, std::ostream* os)
{
    *os << c.image;
}

class FATMutation : public ::testing::TestWithParam<MutationCase> {};

// Where the flips go: metadata only, since flips in file data change nothing a parser reads.
std::vector<std::pair<uint64_t, uint64_t>> metadataRanges(const std::vector<uint8_t>& img, bool fat16)
{
    FATBootGeometry g;
    const platform::ByteView boot(img.data(), img.size());
    const bool ok = fat16 ? ParseFAT16BootSector(boot, g) : ParseFAT32BootSector(boot, g);
    std::vector<std::pair<uint64_t, uint64_t>> ranges = {{0, 512}};
    if (!ok)
        return ranges;
    ranges.emplace_back(g.FATOffset, std::min<uint64_t>(g.DataOffset, img.size()) - g.FATOffset);
    for (uint64_t o = g.DataOffset; o + g.ClusterSize <= img.size(); o += g.ClusterSize)
        if (fat::DirEntry(boot.sub(o, 32)).startsWithDot() && fat::DirEntry(boot.sub(o + 32, 32)).startsWithDot())
            ranges.emplace_back(o, g.ClusterSize);
    return ranges;
}

TEST_P(FATMutation, DamagedImagesNeverCrashAndAlwaysEnd)
{
    const std::string source = testsupport::unpackImage(GetParam().image);
    if (source.empty())
        GTEST_SKIP() << GetParam().image << " is not in testdata/images";
    std::vector<uint8_t> pristine;
    {
        platform::FileDescriptor src(platform::openPathReadOnly(source));
        platform::Geometry geometry;
        ASSERT_TRUE(src.valid() && platform::deviceGeometry(src.get(), geometry));
        pristine.resize(geometry.byteSize);
        ASSERT_EQ(platform::preadFull(src.get(), pristine.data(), pristine.size(), 0), static_cast<ssize_t>(pristine.size()));
    }
    const auto ranges = metadataRanges(pristine, GetParam().fat16);
    ASSERT_GT(ranges.size(), 10u) << "the folders were found";

    testsupport::TempDir dir;
    const std::string copy = dir.file("mutated.img");
    platform::FileDescriptor fd(::open(copy.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600));
    ASSERT_TRUE(fd.valid());
    ASSERT_TRUE(platform::pwriteFull(fd.get(), pristine.data(), pristine.size(), 0));
    platform::setDevicePathOverride("mutated", copy);

    std::mt19937 rng(20261221);
    std::vector<uint64_t> touched;
    for (int it = 0; it < GetParam().iterations; ++it) {
        touched.clear();
        const int flips = 1 + static_cast<int>(rng() % 16);
        for (int k = 0; k < flips; ++k) {
            const auto& [start, length] = ranges[rng() % ranges.size()];
            const uint64_t o = start + rng() % length;
            const uint8_t b = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF * (rng() % 2) : rng());
            ASSERT_TRUE(platform::pwriteFull(fd.get(), &b, 1, static_cast<int64_t>(o)));
            touched.push_back(o);
        }

        fattest::Recorder r;
        std::unique_ptr<RecoverFileDelegate> writer;
        if (GetParam().fat16) {
            ScanFAT16 s;
            s.delegate = &r;
            s.scan("mutated", "", "/");
            writer = std::make_unique<RecoverFileFAT16>();
        } else {
            ScanFAT32 s;
            s.delegate = &r;
            s.scan("mutated", "", "/");
            if (it % 50 == 0)
                s.formattedScan("mutated", "/");
            writer = std::make_unique<RecoverFileFAT32>();
        }
        EXPECT_LE(r.completions, 2);
        for (size_t i = 0; i < r.files.size() && i < 3; ++i)
            (void)writer->getData(r.files[i], fattest::fatDisk("mutated"), it % 2 ? 2 : 0, 64 << 10);

        for (uint64_t o : touched)
            ASSERT_TRUE(platform::pwriteFull(fd.get(), &pristine[o], 1, static_cast<int64_t>(o)));
    }
    platform::clearDevicePathOverrides();
}

INSTANTIATE_TEST_SUITE_P(Images, FATMutation,
                         ::testing::Values(MutationCase{"fat32_basic", false, 200},
                                           MutationCase{"fat16_basic", true, 300}),
                         [](const auto& info) { return std::string(info.param.image); });

} // namespace
