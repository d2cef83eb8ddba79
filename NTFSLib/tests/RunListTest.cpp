#include <gtest/gtest.h>

#include "NTFSLib/NTFSRunList.h"

namespace {

struct RunCase {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t lastVcn;
    bool ok;
    std::vector<tagDataRun_Entry> runs; // LCN, clusters, first VCN, last VCN, past the volume's end
};

class RunListTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunListTest, Decodes)
{
    const RunCase& c = GetParam();
    std::vector<tagDataRun_Entry> out;
    const bool ok = DecodeRunList(platform::ByteView(c.bytes.data(), c.bytes.size()), 0, c.lastVcn, 0x100000, out);
    EXPECT_EQ(ok, c.ok) << c.what;
    ASSERT_EQ(out.size(), c.runs.size()) << c.what;
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].LCN, c.runs[i].LCN) << c.what << " run " << i;
        EXPECT_EQ(out[i].Clusters, c.runs[i].Clusters) << c.what << " run " << i;
        EXPECT_EQ(out[i].StartVCN, c.runs[i].StartVCN) << c.what << " run " << i;
        EXPECT_EQ(out[i].LastVCN, c.runs[i].LastVCN) << c.what << " run " << i;
        EXPECT_EQ(out[i].PastVolumeEnd, c.runs[i].PastVolumeEnd) << c.what << " run " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunListTest,
    ::testing::Values(
        RunCase{"one run", {0x21, 0x18, 0x34, 0x56, 0x00}, 0x17, true, {{0x5634, 0x18, 0, 0x17}}},
        RunCase{"empty list", {0x00}, ~uint64_t(0), true, {}},
        RunCase{"sparse run between two", {0x11, 0x02, 0x10, 0x01, 0x03, 0x11, 0x01, 0x05, 0x00}, 5, true,
                {{0x10, 2, 0, 1}, {-1, 3, 2, 4}, {0x15, 1, 5, 5}}},
        RunCase{"negative offset", {0x11, 0x04, 0x40, 0x11, 0x02, 0xF0, 0x00}, 5, true,
                {{0x40, 4, 0, 3}, {0x30, 2, 4, 5}}},
        RunCase{"negative start cluster fails", {0x11, 0x04, 0x10, 0x11, 0x02, 0xE0, 0x00}, 5, false, {}},
        RunCase{"runs past the attribute's VCNs fail", {0x11, 0x08, 0x10, 0x00}, 3, false, {}},
        RunCase{"clusters past the volume are kept and marked", {0x31, 0x10, 0xF8, 0xFF, 0x0F, 0x00}, 0x0F, true,
                {{0xFFFF8, 0x10, 0, 0x0F, true}}},
        RunCase{"a run past the volume does not end the list",
                {0x31, 0x10, 0x00, 0x00, 0x20, 0x31, 0x02, 0x00, 0x00, 0xE1, 0x00}, 0x11, true,
                {{0x200000, 0x10, 0, 0x0F, true}, {0x10000, 2, 0x10, 0x11, false}}},
        RunCase{"list without its end byte fails", {0x21, 0x18, 0x34, 0x56}, 0x17, false, {}},
        RunCase{"header cut off by the attribute's end fails", {0x21, 0x18, 0x34}, 0x17, false, {}},
        RunCase{"zero-length run fails", {0x11, 0x00, 0x10, 0x00}, 3, false, {}},
        RunCase{"offset width above 8 ends the list", {0x11, 0x02, 0x10, 0x91, 0x00}, 3, true, {{0x10, 2, 0, 1}}},
        RunCase{"count with its top bit ends the list",
                {0x11, 0x02, 0x10, 0x18, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00}, 3, true, {{0x10, 2, 0, 1}}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return "case" + std::to_string(info.index); });

TEST(RunList, VcnsOfAFragmentStartAtItsFirstVcn)
{
    const std::vector<uint8_t> bytes{0x11, 0x04, 0x20, 0x00};
    std::vector<tagDataRun_Entry> out;
    ASSERT_TRUE(DecodeRunList(platform::ByteView(bytes.data(), bytes.size()), 10, 13, 0x100, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].StartVCN, 10u);
    EXPECT_EQ(out[0].LastVCN, 13u);
}

} // namespace
