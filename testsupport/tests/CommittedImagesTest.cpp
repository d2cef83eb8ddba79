// The committed images unpack, carry the boot sector of their file system, and have manifests
// whose every line parses.
#include "testsupport/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

namespace {

struct ImageCase {
    const char* name;
    size_t signatureOffset;
    const char* signature;
};

const ImageCase kImages[] = {
    {"ntfs_basic", 3, "NTFS    "},
    {"ntfs_basic_formatted", 3, "NTFS    "},
    {"fat32_basic", 82, "FAT32   "},
    {"fat32_basic_formatted", 82, "FAT32   "},
    {"fat16_basic", 54, "FAT16   "},
    {"fat16_basic_formatted", 54, "FAT16   "},
    {"exfat_basic", 3, "EXFAT   "},
    {"exfat_basic_formatted", 3, "EXFAT   "},
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommittedImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(CommittedImage, UnpacksWithItsBootSector)
{
    const ImageCase& c = GetParam();
    const std::string path = testsupport::unpackImage(c.name);
    ASSERT_FALSE(path.empty()) << c.name;
    std::ifstream in(path, std::ios::binary);
    char boot[512] = {};
    in.read(boot, sizeof boot);
    ASSERT_EQ(in.gcount(), 512);
    EXPECT_EQ(std::string(boot + c.signatureOffset, std::strlen(c.signature)), c.signature);
    EXPECT_EQ(static_cast<unsigned char>(boot[510]), 0x55);
    EXPECT_EQ(static_cast<unsigned char>(boot[511]), 0xAA);
    in.seekg(0, std::ios::end);
    EXPECT_EQ(in.tellg() % (1 << 20), 0) << "images are whole MiB";
}

TEST_P(CommittedImage, ManifestParsesLineForLine)
{
    const ImageCase& c = GetParam();
    const auto entries = testsupport::readManifest(c.name);
    ASSERT_FALSE(entries.empty()) << c.name;

    // readManifest skips lines it cannot split: every non-comment line must have become an entry.
    std::ifstream in(testsupport::testdataDir() + "/images/" + c.name + ".manifest");
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            ++lines;
    EXPECT_EQ(entries.size(), lines);

    const bool formatted = std::string(c.name).ends_with("_formatted");
    size_t live = 0;
    for (const auto& e : entries) {
        EXPECT_TRUE(e.state == "live" || e.state == "deleted") << e.path;
        EXPECT_EQ(e.path.front(), '/') << e.path;
        EXPECT_EQ(e.hasFlag("empty"), e.size == 0) << e.path;
        if (e.size == 0) {
            EXPECT_EQ(e.crc32, 0u) << e.path;
        }
        EXPECT_EQ(e.hasFlag("formatted"), formatted) << e.path;
        if (e.hasFlag("in-deleted-folder") || formatted) {
            EXPECT_EQ(e.state, "deleted") << e.path;
        }
        live += e.state == "live";
    }
    if (formatted)
        EXPECT_EQ(live, 0u);
    else
        EXPECT_GT(live, 0u);
}

INSTANTIATE_TEST_SUITE_P(Images, CommittedImage, ::testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
