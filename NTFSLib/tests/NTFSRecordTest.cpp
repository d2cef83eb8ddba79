#include <gtest/gtest.h>

#include "NTFSLib/FileRecord.h"
#include "NTFSLib/NTFSAttributes.h"
#include "NTFSLib/NTFSVolume.h"
#include "NTFSLib/UpdateSequence.h"
#include "platform/RawDevice.h"
#include "testsupport/SyntheticNTFS.h"
#include "testsupport/TestImages.h"

using testsupport::SyntheticNTFS;
using testsupport::SyntheticRecord;

namespace {

void put16(std::vector<uint8_t>& b, size_t o, uint16_t v)
{
    b[o] = uint8_t(v);
    b[o + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t o, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[o + i] = uint8_t(v >> (8 * i));
}

// ---- boot sector ----

struct BootCase {
    const char* what;
    uint16_t bytesPerSector;
    uint8_t sectorsPerCluster;
    uint8_t clustersPerRecord;
    uint64_t mftCluster;
    bool ok;
    uint32_t clusterSize;
    uint32_t recordSize;
};

std::vector<uint8_t> bootSector(const BootCase& c)
{
    std::vector<uint8_t> b(512, 0);
    std::memcpy(b.data() + 3, "NTFS    ", 8);
    put16(b, 11, c.bytesPerSector);
    b[13] = c.sectorsPerCluster;
    for (int i = 0; i < 8; ++i)
        b[40 + i] = uint8_t(uint64_t(1 << 20) >> (8 * i));
    for (int i = 0; i < 8; ++i)
        b[48 + i] = uint8_t(c.mftCluster >> (8 * i));
    b[64] = c.clustersPerRecord;
    b[68] = 0xF4;
    return b;
}

class BootSectorTest : public ::testing::TestWithParam<BootCase> {};

TEST_P(BootSectorTest, Geometry)
{
    const BootCase& c = GetParam();
    const std::vector<uint8_t> b = bootSector(c);
    NTFSBootGeometry g;
    ASSERT_EQ(ParseNTFSBootSector(platform::ByteView(b.data(), b.size()), g), c.ok) << c.what;
    if (c.ok) {
        EXPECT_EQ(g.ClusterSize, c.clusterSize) << c.what;
        EXPECT_EQ(g.FileRecordSize, c.recordSize) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootSectorTest,
    ::testing::Values(BootCase{"4 KiB clusters, 1 KiB records", 512, 8, 0xF6, 4, true, 4096, 1024},
                      BootCase{"records of two clusters", 512, 2, 2, 4, true, 1024, 2048},
                      BootCase{"2 MiB clusters as a power of two", 512, 0xF4, 0xF6, 4, true, 2u << 20, 1024},
                      BootCase{"zero bytes per sector", 0, 8, 0xF6, 4, false, 0, 0},
                      BootCase{"sectors per cluster not a power of two", 512, 3, 0xF6, 4, false, 0, 0},
                      BootCase{"records of 2^32 bytes", 512, 8, 0xE0, 4, false, 0, 0},
                      BootCase{"zero clusters per record", 512, 8, 0, 4, false, 0, 0},
                      BootCase{"MFT past the volume", 512, 8, 0xF6, uint64_t(1) << 40, false, 0, 0}),
    [](const ::testing::TestParamInfo<BootCase>& info) { return "case" + std::to_string(info.index); });

TEST(BootSector, ForeignOemIsRefused)
{
    std::vector<uint8_t> b = bootSector({"", 512, 8, 0xF6, 4, true, 0, 0});
    std::memcpy(b.data() + 3, "MSDOS5.0", 8);
    NTFSBootGeometry g;
    EXPECT_FALSE(ParseNTFSBootSector(platform::ByteView(b.data(), b.size()), g));
}

// ---- update sequence ----

struct FixupCase {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    bool ok;
};

class FixupTest : public ::testing::TestWithParam<FixupCase> {};

TEST_P(FixupTest, Applies)
{
    SyntheticRecord r;
    r.residentData = {1, 2, 3};
    std::vector<uint8_t> rec = SyntheticNTFS::build(r);
    // The saved words of strides 1 and 2 are the record's real bytes at 510 and 1022.
    put16(rec, 50, 0xAAAA);
    put16(rec, 52, 0xBBBB);
    GetParam().damage(rec);
    const bool ok = ApplyUpdateSequence(rec.data(), rec.size());
    EXPECT_EQ(ok, GetParam().ok) << GetParam().what;
    if (ok) {
        EXPECT_EQ(rec[510] | rec[511] << 8, 0xAAAA);
        EXPECT_EQ(rec[1022] | rec[1023] << 8, 0xBBBB);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixupTest,
    ::testing::Values(FixupCase{"sound record", [](std::vector<uint8_t>&) {}, true},
                      FixupCase{"word at 510 differs", [](std::vector<uint8_t>& r) { put16(r, 510, 7); }, false},
                      FixupCase{"word at 1022 differs", [](std::vector<uint8_t>& r) { put16(r, 1022, 7); }, false},
                      FixupCase{"count not one per stride", [](std::vector<uint8_t>& r) { put16(r, 6, 9); }, false},
                      FixupCase{"count far too large", [](std::vector<uint8_t>& r) { put16(r, 6, 0xFFFF); }, false},
                      FixupCase{"array past the first stride", [](std::vector<uint8_t>& r) { put16(r, 4, 508); }, false},
                      FixupCase{"odd array offset", [](std::vector<uint8_t>& r) { put16(r, 4, 49); }, false}),
    [](const ::testing::TestParamInfo<FixupCase>& info) { return "case" + std::to_string(info.index); });

TEST(Fixup, SizeNotAWholeNumberOfStrides)
{
    std::vector<uint8_t> rec(700, 0);
    EXPECT_FALSE(ApplyUpdateSequence(rec.data(), rec.size()));
}

// ---- index entries ----

std::vector<uint8_t> indexNode(const std::vector<std::pair<uint16_t, uint8_t>>& entries, int32_t inUseExtra = 0)
{
    // Index header (16 bytes) then entries of the given length and flags, keys of 0 bytes.
    std::vector<uint8_t> node(16, 0);
    for (auto [length, flags] : entries) {
        const size_t at = node.size();
        node.resize(at + std::max<uint16_t>(length, 16), 0);
        put16(node, at + 8, length);
        node[at + 12] = flags;
    }
    put32(node, 0, 16);
    put32(node, 4, static_cast<uint32_t>(int64_t(node.size()) + inUseExtra));
    return node;
}

TEST(IndexEntries, SoundNodeEndsAtTheLastEntry)
{
    std::vector<uint8_t> node = indexNode({{16, 0}, {24, 3}});
    CSList<CIndexEntry> out;
    ASSERT_TRUE(ParseIndexEntries(platform::ByteView(node.data(), node.size()), out));
    ASSERT_EQ(out.GetCount(), 2);
}

struct IndexCase {
    const char* what;
    std::vector<std::pair<uint16_t, uint8_t>> entries;
    int32_t inUseExtra;
};

class DamagedIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(DamagedIndexTest, IsRefused)
{
    std::vector<uint8_t> node = indexNode(GetParam().entries, GetParam().inUseExtra);
    CSList<CIndexEntry> out;
    EXPECT_FALSE(ParseIndexEntries(platform::ByteView(node.data(), node.size()), out)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndexTest,
                         ::testing::Values(IndexCase{"entry of 8 bytes", {{8, 0}, {16, 2}}, 0},
                                           IndexCase{"entry of 0 bytes", {{0, 0}}, 0},
                                           IndexCase{"sub-node entry without room for its VCN", {{16, 3}}, 0},
                                           IndexCase{"bytes in use past the node", {{16, 2}}, 64},
                                           IndexCase{"entry past the bytes in use", {{16, 0}, {40, 2}}, -24}),
                         [](const ::testing::TestParamInfo<IndexCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// ---- records on a synthetic volume ----

class SyntheticVolume : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("volume.img");
        volume = std::make_unique<SyntheticNTFS>(path, 64, 64);
        ASSERT_TRUE(volume->ok());
        platform::setDevicePathOverride("synthetic0", path);
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    testsupport::TempDir dir;
    std::string path;
    std::unique_ptr<SyntheticNTFS> volume;
};

TEST_F(SyntheticVolume, OpensAsVersion31WithItsTable)
{
    CNTFSVolume ntfs("synthetic0", L"/");
    ASSERT_TRUE(ntfs.IsVersion3());
    EXPECT_EQ(ntfs.GetVersion(), 0x301);
    EXPECT_EQ(ntfs.GetClusterSize(), 4096u);
    EXPECT_EQ(ntfs.GetFileRecordSize(), 1024u);
    EXPECT_EQ(ntfs.GetRecordCount(), 64u);
}

TEST_F(SyntheticVolume, VersionBelow3IsNotServed)
{
    SyntheticRecord r;
    r.number = 3;
    r.inUse = true;
    r.hasData = false;
    std::vector<uint8_t> rec = SyntheticNTFS::build(r, true);
    // $VOLUME_INFORMATION is the last attribute: its value's bytes 8 and 9 are major and minor.
    const size_t value = r.attributeOffsets.back() + 24;
    rec[value + 8] = 1;
    rec[value + 9] = 2;
    ASSERT_TRUE(volume->writeRaw(3, rec));
    CNTFSVolume ntfs("synthetic0", L"/");
    EXPECT_EQ(ntfs.GetVersion(), 0x102);
    EXPECT_FALSE(ntfs.IsVersion3());
}

TEST_F(SyntheticVolume, NonResidentReads)
{
    const uint64_t lcn = volume->dataLcn();
    std::vector<uint8_t> clusters(3 * 4096);
    for (size_t i = 0; i < clusters.size(); ++i)
        clusters[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(volume->writeClusters(lcn, clusters));
    SyntheticRecord r;
    r.number = 20;
    r.nonResident = true;
    // Cluster 0 on disk, clusters 1-3 sparse, clusters 4-5 on disk; 100 bytes initialized past 4 clusters.
    r.runs = {{int64_t(lcn), 1}, {-1, 3}, {int64_t(lcn + 1), 2}};
    r.dataSize = 6 * 4096 - 10;
    r.initializedSize = 4 * 4096 + 100;
    ASSERT_TRUE(volume->put(r));

    CNTFSVolume ntfs("synthetic0", L"/");
    CFileRecord record(&ntfs);
    record.SetAttrMask(MASK_DATA);
    ASSERT_TRUE(record.LoadRecord(20));
    ASSERT_TRUE(record.ParseAttrs());
    const CAttrBase* data = record.FindDataAttribute();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->IsNonResident());
    EXPECT_EQ(data->QueryDataLength(), r.dataSize);

    uint8_t buf[16];
    uint64_t got = 0;
    // Across the boundary of cluster 0 and the sparse run.
    ASSERT_TRUE(data->ReadValue(4090, buf, 10, &got));
    EXPECT_EQ(got, 10u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buf[i], clusters[4090 + i]);
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(buf[i], 0);
    // From the third cluster of the sparse run.
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_TRUE(data->ReadValue(3 * 4096 + 5, buf, 16, &got));
    EXPECT_EQ(got, 16u);
    for (uint8_t b : buf)
        EXPECT_EQ(b, 0);
    // Initialized bytes come from disk, the rest are zeros.
    ASSERT_TRUE(data->ReadValue(4 * 4096 + 92, buf, 16, &got));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buf[i], clusters[4096 + 92 + i]);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(buf[i], 0);
    // Reads are cut at the data size; one at the data size delivers nothing.
    ASSERT_TRUE(data->ReadValue(r.dataSize - 4, buf, 16, &got));
    EXPECT_EQ(got, 4u);
    ASSERT_TRUE(data->ReadValue(r.dataSize, buf, 16, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(data->ReadValue(r.dataSize + 1, buf, 16, &got));
}

TEST_F(SyntheticVolume, ResidentReads)
{
    SyntheticRecord r;
    r.number = 21;
    r.residentData = {10, 20, 30, 40, 50};
    ASSERT_TRUE(volume->put(r));
    CNTFSVolume ntfs("synthetic0", L"/");
    CFileRecord record(&ntfs);
    ASSERT_TRUE(record.LoadRecord(21));
    ASSERT_TRUE(record.ParseAttrs());
    const CAttrBase* data = record.FindDataAttribute();
    ASSERT_NE(data, nullptr);
    uint8_t buf[8];
    uint64_t got = 0;
    ASSERT_TRUE(data->ReadValue(3, buf, 8, &got));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[0], 40);
    EXPECT_FALSE(data->ReadValue(5, buf, 1, &got));
}

TEST_F(SyntheticVolume, NamesAndTimes)
{
    SyntheticRecord r;
    r.number = 22;
    r.name = L"Été 😀.txt";
    r.mtime = 1600000000;
    r.parent = 17;
    ASSERT_TRUE(volume->put(r));
    r.number = 23;
    r.nameSpace = 2;
    r.name = L"ETE~1.TXT";
    ASSERT_TRUE(volume->put(r));

    CNTFSVolume ntfs("synthetic0", L"/");
    CFileRecord record(&ntfs);
    record.SetAttrMask(MASK_SCAN);
    ASSERT_TRUE(record.LoadRecord(22));
    ASSERT_TRUE(record.ParseAttrs());
    EXPECT_EQ(record.GetFileName(), L"Été 😀.txt");
    wchar_t small[4];
    EXPECT_EQ(record.GetFileName(small, 4), -9);
    EXPECT_EQ(record.ParentRecordNumber(), 17u);
    int64_t t = 0;
    record.RecordTimes(&t);
    EXPECT_EQ(t, 1600000000);
    EXPECT_TRUE(record.IsDeleted());
    ASSERT_TRUE(record.LoadRecord(23));
    ASSERT_TRUE(record.ParseAttrs());
    EXPECT_EQ(record.GetFileName(), L"") << "a short name alone is no usable name";
}

// What a damaged record yields: a record that parses keeps the attributes before the damage.
enum class Parse { Refused, NameOnly, NameAndUnreadableData, NameAndData, Nothing };

struct DamageCase {
    const char* what;
    // Changes an unprotected record (built, then its protection undone) before it is protected again.
    void (*damage)(std::vector<uint8_t>& rec, const SyntheticRecord& r);
    bool loads;
    Parse parse;
};

class DamagedRecordTest : public SyntheticVolume, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRecordTest, KeepsWhatFitsWithoutReadingOutside)
{
    SyntheticRecord r;
    r.number = 30;
    r.nonResident = true;
    r.runs = {{int64_t(volume->dataLcn()), 2}};
    r.dataSize = 8000;
    std::vector<uint8_t> rec = SyntheticNTFS::build(r);
    ASSERT_TRUE(ApplyUpdateSequence(rec.data(), rec.size()));
    GetParam().damage(rec, r);
    SyntheticNTFS::protect(rec);
    ASSERT_TRUE(volume->writeRaw(30, rec));

    CNTFSVolume ntfs("synthetic0", L"/");
    CFileRecord record(&ntfs);
    record.SetAttrMask(MASK_SCAN);
    const bool loaded = record.LoadRecord(30);
    EXPECT_EQ(loaded, GetParam().loads) << GetParam().what;
    if (!loaded)
        return;
    const Parse want = GetParam().parse;
    ASSERT_EQ(record.ParseAttrs(), want != Parse::Refused) << GetParam().what;
    if (want == Parse::Refused)
        return;
    EXPECT_EQ(record.GetFileName(), want == Parse::Nothing ? L"" : L"file.txt") << GetParam().what;
    const CAttrBase* data = record.FindDataAttribute();
    const bool hasData = want == Parse::NameAndData || want == Parse::NameAndUnreadableData;
    ASSERT_EQ(data != nullptr, hasData) << GetParam().what;
    if (!data)
        return;
    EXPECT_EQ(data->QueryDataLength(), 8000u) << GetParam().what;
    std::vector<uint8_t> buf(8000);
    uint64_t got = 0;
    EXPECT_EQ(data->ReadValue(0, buf.data(), buf.size(), &got), want == Parse::NameAndData) << GetParam().what;
}

// Attribute offsets of the built record: $STANDARD_INFORMATION, $FILE_NAME, $DATA.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecordTest,
    ::testing::Values(
        DamageCase{"no FILE magic", [](auto& rec, auto&) { rec[0] = 'B'; }, false, Parse::Refused},
        DamageCase{"attribute length past the record ends the walk",
                   [](auto& rec, auto& r) { put32(rec, r.attributeOffsets[1] + 4, 0x4000); }, true, Parse::Nothing},
        DamageCase{"attribute length below a header ends the walk",
                   [](auto& rec, auto& r) { put32(rec, r.attributeOffsets[1] + 4, 8); }, true, Parse::Nothing},
        DamageCase{"first attribute past the record", [](auto& rec, auto&) { put16(rec, 20, 1020); }, true,
                   Parse::Nothing},
        DamageCase{"bytes in use past the record", [](auto& rec, auto&) { put32(rec, 24, 4096); }, true,
                   Parse::Refused},
        DamageCase{"resident value past its attribute",
                   [](auto& rec, auto& r) { put32(rec, r.attributeOffsets[1] + 16, 0x300); }, true, Parse::Refused},
        DamageCase{"attribute name past its attribute",
                   [](auto& rec, auto& r) { rec[r.attributeOffsets[2] + 9] = 200; }, true, Parse::Refused},
        DamageCase{"run-list offset past its attribute",
                   [](auto& rec, auto& r) { put16(rec, r.attributeOffsets[2] + 32, 0x400); }, true, Parse::Refused},
        DamageCase{"run list past the volume",
                   [](auto& rec, auto& r) {
                       // 0x31: one count byte, three offset bytes: LCN 0x7FFFF0.
                       const size_t runs = r.attributeOffsets[2] + 64;
                       rec[runs] = 0x31;
                       rec[runs + 1] = 2;
                       rec[runs + 2] = 0xF0;
                       rec[runs + 3] = 0xFF;
                       rec[runs + 4] = 0x7F;
                       rec[runs + 5] = 0;
                   },
                   true, Parse::NameAndUnreadableData},
        DamageCase{"run list without its end",
                   [](auto& rec, auto& r) {
                       const size_t runs = r.attributeOffsets[2] + 64;
                       const size_t end = r.attributeOffsets[2] + (rec[r.attributeOffsets[2] + 4] | rec[r.attributeOffsets[2] + 5] << 8);
                       for (size_t i = runs; i < end; ++i)
                           rec[i] = 0x11;
                   },
                   true, Parse::NameAndUnreadableData},
        DamageCase{"encrypted file", [](auto& rec, auto& r) { put32(rec, r.attributeOffsets[0] + 24 + 32, 0x4000); },
                   true, Parse::Refused},
        DamageCase{"compressed file", [](auto& rec, auto& r) { put32(rec, r.attributeOffsets[0] + 24 + 32, 0x0800); },
                   true, Parse::Refused},
        DamageCase{"no end marker", [](auto& rec, auto&) {
                       for (size_t i = 56; i + 4 <= 1024; i += 4)
                           if (rec[i] == 0xFF && rec[i + 1] == 0xFF && rec[i + 2] == 0xFF && rec[i + 3] == 0xFF)
                               put32(rec, i, 0x100);
                   },
                   true, Parse::NameAndData}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return "case" + std::to_string(info.index); });

} // namespace
