#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NTFSLib/FileRecord.h"
#include "NTFSLib/MFTStretches.h"
#include "NTFSLib/NTFSVolume.h"
#include "platform/RawDevice.h"
#include "testsupport/SyntheticNTFS.h"
#include "testsupport/TestImages.h"

namespace {

using testsupport::SyntheticNTFS;
using testsupport::SyntheticRecord;

class MFTStretchesTest : public ::testing::Test {
protected:
    static constexpr uint64_t kRecords = 3000; // two whole stretches of 1024 and a short one

    void make(bool damagedRun)
    {
        const std::string path = m_dir.file("mft.img");
        SyntheticNTFS volume(path, kRecords, 64);
        ASSERT_TRUE(volume.ok());
        for (uint64_t n = 16; n < kRecords; ++n) {
            SyntheticRecord f;
            f.number = n;
            f.name = L"f" + std::to_wstring(n) + L".txt";
            f.residentData = {uint8_t(n)};
            f.dataSize = 1;
            ASSERT_TRUE(volume.put(f));
        }
        if (damagedRun) {
            // Cluster 300 of the table (records 1200-1203) lies past the volume; the rest where
            // a contiguous table has it.
            SyntheticRecord mft;
            mft.number = 0;
            mft.inUse = true;
            mft.name = L"$MFT";
            mft.nonResident = true;
            const uint64_t clusters = kRecords * 1024 / 4096;
            mft.runs = {{int64_t(SyntheticNTFS::kMftCluster), 300},
                        {int64_t(volume.totalClusters() + 1000), 1},
                        {int64_t(SyntheticNTFS::kMftCluster + 301), clusters - 301}};
            mft.dataSize = kRecords * 1024;
            ASSERT_TRUE(volume.put(mft));
        }
        platform::setDevicePathOverride("mftstretch", path);
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    testsupport::TempDir m_dir;
};

// Every record loads from a stretch as it loads on its own: the same answer and the same bytes,
// for system records, file records, the records of a short last stretch and those past the table.
TEST_F(MFTStretchesTest, LoadsWhatSingleReadsLoad)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a run of the table past the volume" : "a whole table");
        make(damaged);
        CNTFSVolume volume("mftstretch", L"/");
        ASSERT_TRUE(volume.IsVersion3());
        CMFTStretches stretches(volume, CMFTStretches::Table::Live);
        CFileRecord single(&volume), stretched(&volume);
        size_t loaded = 0;
        for (uint64_t n = 0; n < kRecords + 40; ++n) {
            const bool one = single.LoadRecord(n);
            ASSERT_EQ(stretches.Load(stretched, n), one) << n;
            if (!one)
                continue;
            ++loaded;
            ASSERT_TRUE(single.ParseAttrs() && stretched.ParseAttrs()) << n;
            EXPECT_EQ(stretched.GetFileName(), single.GetFileName()) << n;
            EXPECT_EQ(stretched.GetFileReference(), n);
        }
        // The files and the four system records the volume holds, less the bad cluster's four.
        EXPECT_EQ(loaded, kRecords - 16 + 4 - (damaged ? 4 : 0));
        // Only the four records of the bad cluster are lost, not their stretch.
        if (damaged) {
            EXPECT_FALSE(stretches.Load(stretched, 1201));
            EXPECT_TRUE(stretches.Load(stretched, 1198));
            EXPECT_TRUE(stretches.Load(stretched, 1205));
        }
    }
}

TEST_F(MFTStretchesTest, RawRecordsAreTheTablesBytesToTheDevicesEnd)
{
    make(false);
    CNTFSVolume volume("mftstretch", L"/");
    CMFTStretches stretches(volume, CMFTStretches::Table::Raw);
    platform::Geometry g;
    platform::FileDescriptor fd(platform::openDeviceReadOnly("mftstretch"));
    ASSERT_TRUE(platform::deviceGeometry(fd.get(), g));
    const uint64_t onDevice = (g.byteSize - volume.GetMFTOffset()) / 1024;
    for (uint64_t n : {uint64_t(0), uint64_t(16), uint64_t(1023), uint64_t(1024), kRecords - 1, onDevice - 1, onDevice,
                       onDevice + 5}) {
        const std::vector<uint8_t> single = volume.ReadRecordRaw(n);
        const platform::ByteView raw = stretches.Raw(n);
        ASSERT_EQ(raw.size(), single.size()) << n;
        EXPECT_TRUE(single.empty() || std::equal(single.begin(), single.end(), raw.data())) << n;
    }
}

} // namespace
