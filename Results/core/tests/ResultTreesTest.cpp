#include <gtest/gtest.h>

#include "Results/core/ResultTrees.h"

namespace {
NSFileDataPtr deleted(const std::string& name, const std::string& path, const std::string& time)
{
    auto record = std::make_shared<DeletedFile>();
    record->FileName = name;
    record->Path = path;
    record->WriteTime = time;
    auto e = std::make_shared<NSFileData>();
    e->_DeletedFile = record;
    e->FileName = name;
    return e;
}

NSFileDataPtr deep(const std::string& ext)
{
    auto hit = std::make_shared<DeepScanFile>();
    hit->Extname = ext;
    auto e = std::make_shared<NSFileData>();
    e->_DeepScanFile = hit;
    return e;
}
} // namespace

TEST(ResultTrees, RootsAreFoundByNameAndMadeWhenMissing)
{
    struct Case {
        const char* name;
        NSTreeListFile& (ResultTrees::*root)();
        std::vector<NSTreeListFilePtr> ResultTrees::*list;
        int64_t mode;
        const char* icon;
    } cases[] = {
        {"All", &ResultTrees::typeRoot, &ResultTrees::FileTypeData, NSTreeListFile::TypeTree, "v6-treetype_all_ico.png"},
        {"All Time", &ResultTrees::timeRoot, &ResultTrees::FileTimeData, NSTreeListFile::TimeTree, "v6-treetime_all.png"},
    };
    for (const auto& c : cases) {
        ResultTrees t;
        NSTreeListFile& r = (t.*c.root)();
        EXPECT_EQ(&(t.*c.root)(), &r);
        ASSERT_EQ((t.*c.list).size(), 1u);
        EXPECT_EQ(r.Name(), c.name);
        EXPECT_EQ(r.GetTreeMode(), c.mode);
        EXPECT_EQ(r.ico(), c.icon);
        EXPECT_EQ(r.UpNode(), nullptr);
    }

    ResultTrees t;
    NSTreeListFile& data = t.pathRoot("Data");
    EXPECT_EQ(data.ico(), "v6-treepath_disk.png");
    EXPECT_EQ(data.GetTreeMode(), NSTreeListFile::PathTree);
    NSTreeListFile& unnamed = t.pathRoot("");
    EXPECT_NE(&unnamed, &data);
    EXPECT_EQ(&t.pathRoot("Data"), &data);
    EXPECT_EQ(t.FilePathData.size(), 2u);

    // Where several roots bear the name (lists handed in from elsewhere), the last one is used.
    auto second = NSTreeListFile::initHead("Data");
    t.FilePathData.push_back(second);
    EXPECT_EQ(&t.pathRoot("Data"), second.get());
}

TEST(ResultTrees, DeletedFilesGoIntoAllThreeTrees)
{
    ResultTrees t;
    auto a = deleted("IMG_1.JPG", "/DCIM/100", "2019-10-01 10:00:00");
    auto b = deleted("notes.abc", "", "2019/10/01 23:00:00");
    t.fileDeletedEntry(a, "Card");
    t.fileDeletedEntry(b, "Card");

    NSTreeListFile& path = t.pathRoot("Card");
    ASSERT_EQ(path.NextData().size(), 1u);
    EXPECT_EQ(path.NextData()[0]->Name(), "DCIM");
    EXPECT_EQ(path.NextData()[0]->NextData()[0]->ArrFile(), (std::vector<NSFileDataPtr>{a}));
    EXPECT_EQ(path.ArrFile(), (std::vector<NSFileDataPtr>{b})); // the stored path, unchanged

    NSTreeListFile& type = t.typeRoot();
    ASSERT_EQ(type.NextData().size(), 2u);
    EXPECT_EQ(type.NextData()[0]->Name(), ".jpg");
    EXPECT_EQ(type.NextData()[1]->Name(), "unknown");

    NSTreeListFile& time = t.timeRoot();
    ASSERT_EQ(time.NextData().size(), 1u);
    EXPECT_EQ(time.NextData()[0]->Name(), "2019-10-01");
    EXPECT_EQ(time.AllFile(), (std::vector<NSFileDataPtr>{a, b}));
}

TEST(ResultTrees, DeepHitsAreNumberedAfterTheEntriesUnderTheTypeRoot)
{
    ResultTrees t;
    // An imported deleted file counts too: every entry filed in a child of "All".
    t.fileDeletedEntry(deleted("a.png", "/", "2020-01-01 00:00:00"), "Card");
    auto first = deep("jpg"), second = deep("JPG"), third = deep("xyz");
    t.fileDeepEntry(first, ".jpg");
    t.fileDeepEntry(second, ".JPG");
    t.fileDeepEntry(third, ".xyz");
    EXPECT_EQ(first->FileName, "F0000002.jpg");
    EXPECT_EQ(second->FileName, "F0000003.JPG");
    EXPECT_EQ(third->FileName, "F0000004.xyz");
    EXPECT_EQ(t.typeRoot().childFileCount(), 4u);
    EXPECT_TRUE(t.FilePathData.size() == 1 && t.FileTimeData.size() == 1);
    EXPECT_EQ(t.pathRoot("Card").subtreeFileCount(), 1u); // deep hits stay out of the path tree

    std::vector<std::string> types;
    for (const auto& c : t.typeRoot().NextData())
        types.push_back(c->Name());
    EXPECT_EQ(types, (std::vector<std::string>{".png", ".jpg", "unknown"}));
}

TEST(ResultTrees, FilingLeavesTheMarksAsTheLastCheckLeftThem)
{
    // A fully selected tree still reads 1 at the next refresh, so the page can take new files
    // into the selection; only the next check recomputes the marks.
    ResultTrees t;
    auto a = deleted("a.jpg", "/x", "2020-01-01 00:00:00");
    t.fileDeletedEntry(a, "Card");
    FileSelection all;
    all.add(a);
    t.pathRoot("Card").CheckAllSelect(&all);
    ASSERT_EQ(t.pathRoot("Card").GetSelectState(), 1);

    auto b = deleted("b.jpg", "/y", "2020-01-02 00:00:00");
    t.fileDeletedEntry(b, "Card");
    EXPECT_EQ(t.pathRoot("Card").GetSelectState(), 1);
    all.addAll(t.pathRoot("Card").AllFile());
    t.pathRoot("Card").CheckAllSelect(&all);
    EXPECT_EQ(t.pathRoot("Card").GetSelectState(), 1);
    EXPECT_EQ(all.list(), (std::vector<NSFileDataPtr>{a, b}));
}
