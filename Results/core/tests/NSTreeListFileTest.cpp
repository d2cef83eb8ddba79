#include <gtest/gtest.h>

#include "Results/core/NSTreeListFile.h"

namespace {
NSFileDataPtr entry(const std::string& name = "f")
{
    auto e = std::make_shared<NSFileData>();
    e->FileName = name;
    return e;
}

// The node reached from root by the names given, or nullptr.
const NSTreeListFile* at(const NSTreeListFile& root, std::vector<std::string> names)
{
    const NSTreeListFile* n = &root;
    for (const auto& name : names) {
        const NSTreeListFile* next = nullptr;
        for (const auto& c : n->NextData())
            if (c->Name() == name)
                next = c.get();
        if (!next)
            return nullptr;
        n = next;
    }
    return n;
}

std::vector<std::string> childNames(const NSTreeListFile& n)
{
    std::vector<std::string> out;
    for (const auto& c : n.NextData())
        out.push_back(c->Name());
    return out;
}
} // namespace

TEST(NSTreeListFile, PathInsertionFindsOrMakesTheFolderNodes)
{
    struct Case {
        std::string path;
        std::vector<std::string> node; // where the entry lands
    } cases[] = {
        {"", {}}, {"/", {}}, {"/Users/a/b", {"Users", "a", "b"}}, {"a/b", {"a", "b"}},
        {"a//b", {"a", "b"}}, {"a/", {"a"}}, {"/Unknown", {"Unknown"}}, {"Users/a", {"Users", "a"}},
    };
    auto root = NSTreeListFile::initHead("Volume");
    for (const auto& c : cases) {
        auto e = entry();
        root->AddPathFile(e, c.path, nullptr);
        const NSTreeListFile* n = at(*root, c.node);
        ASSERT_NE(n, nullptr) << c.path;
        EXPECT_EQ(n->ArrFile().back(), e) << c.path;
    }
    // One node per folder name: no duplicates were made.
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"Users", "a", "Unknown"}));
    EXPECT_EQ(at(*root, {"Users", "a"})->UpNode(), at(*root, {"Users"}));
    EXPECT_EQ(root->UpNode(), nullptr);
    EXPECT_EQ(at(*root, {"a"})->GetTreeMode(), NSTreeListFile::PathTree);
    EXPECT_EQ(root->subtreeFileCount(), std::size(cases));
    EXPECT_EQ(at(*root, {"a"})->subtreeFileCount(), 3u);
}

TEST(NSTreeListFile, PathsWithoutANameMakeANewUnnamedChildEachTime)
{
    auto root = NSTreeListFile::initHead("Volume");
    root->AddPathFile(entry(), "//", nullptr);
    root->AddPathFile(entry(), "//", nullptr);
    ASSERT_EQ(root->NextData().size(), 2u);
    EXPECT_EQ(root->NextData()[0]->Name(), "");
    EXPECT_EQ(root->NextData()[1]->FileNumber(), 1u);

    // A type text of "/" is not special either.
    auto all = NSTreeListFile::initHead("All");
    all->AddTypeFile(entry(), "/", nullptr);
    all->AddTypeFile(entry(), ".jpg", nullptr);
    all->AddTypeFile(entry(), ".jpg", nullptr);
    ASSERT_EQ(all->NextData().size(), 2u);
    EXPECT_EQ(all->NextData()[1]->Name(), ".jpg");
    EXPECT_EQ(all->NextData()[1]->FileNumber(), 2u);
    EXPECT_EQ(all->NextData()[1]->ico(), "v6-treetype_other_ico.png");
    EXPECT_EQ(all->NextData()[1]->GetTreeMode(), NSTreeListFile::TypeTree);
}

TEST(NSTreeListFile, TimeInsertionGroupsByDayAndSortsByDate)
{
    auto root = NSTreeListFile::initHead("All Time");
    const char* times[] = {"2019-10-01 10:00:00", "2019/9/30 08:00", "2019-10-01 23:59:59", "2019/10/01 10:00:00",
                           "2019-09-30 1:2", "2019-10-1 00:00", "2018-12-31 00:00:00", ""};
    for (const char* t : times)
        root->AddTimeFile(entry(), t, nullptr);
    // By date, months and days with or without their zero; equal dates keep their order.
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"2018-12-31", "2019-9-30", "2019-09-30", "2019-10-01", "2019-10-1"}));
    // A FAT volume's unpadded dates.
    auto fat = NSTreeListFile::initHead("All Time");
    for (const char* t : {"2020-2-8 09:00:00", "2020-1-10 10:15:12", "2019-12-31 23:59:59", "2020-1-9 08:00:00"})
        fat->AddTimeFile(entry(), t, nullptr);
    EXPECT_EQ(childNames(*fat), (std::vector<std::string>{"2019-12-31", "2020-1-9", "2020-1-10", "2020-2-8"}));
    EXPECT_EQ(at(*root, {"2019-10-01"})->FileNumber(), 3u);
    EXPECT_EQ(root->FileNumber(), 1u); // the empty time stays in the root
    EXPECT_EQ(root->subtreeFileCount(), std::size(times));

    auto blank = NSTreeListFile::initHead("All Time");
    blank->AddTimeFile(entry(), " 10:00", nullptr);
    blank->AddTimeFile(entry(), " 11:00", nullptr);
    EXPECT_EQ(blank->NextData().size(), 2u); // an empty date key gets a new unnamed node each time
}

TEST(NSTreeListFile, DateNumbers)
{
    EXPECT_EQ(NSTreeListFile::dateNumber("2019-10-01"), 20191001);
    EXPECT_EQ(NSTreeListFile::dateNumber("2019-9-30"), 20190930);
    EXPECT_EQ(NSTreeListFile::dateNumber("2020-2-8"), 20200208);
    EXPECT_EQ(NSTreeListFile::dateNumber("2020-1-100"), 20201100); // no day of three digits: the digits
    EXPECT_EQ(NSTreeListFile::dateNumber("2020-13"), 202013);
    EXPECT_EQ(NSTreeListFile::dateNumber("abc"), 0);
    EXPECT_EQ(NSTreeListFile::dateNumber("12x3"), 12);
    EXPECT_GT(NSTreeListFile::dateNumber("99999999999999999999999"), 0);
}

TEST(NSTreeListFile, AllFileHoldsEachEntryOnceOwnEntriesFirst)
{
    auto root = NSTreeListFile::initHead("Volume");
    auto a = entry("a"), b = entry("b"), c = entry("c"), d = entry("d");
    root->AddPathFile(b, "x", nullptr);
    root->AddPathFile(a, "/", nullptr);
    root->AddPathFile(c, "x/y", nullptr);
    root->AddPathFile(d, "z", nullptr);
    EXPECT_EQ(root->AllFile(), (std::vector<NSFileDataPtr>{a, b, c, d}));
    EXPECT_EQ(root->KeyFile("x"), (std::vector<NSFileDataPtr>{b}));

    // The same entry filed twice in one tree appears once, in its last child's block.
    root->AddPathFile(a, "z", nullptr);
    EXPECT_EQ(root->AllFile(), (std::vector<NSFileDataPtr>{b, c, d, a}));
}

TEST(NSTreeListFile, CheckAllSelectMarksNodesAllNoneOrSome)
{
    auto root = NSTreeListFile::initHead("Volume");
    auto own1 = entry(), own2 = entry(), sub1 = entry(), sub2 = entry(), other = entry();
    root->AddPathFile(own1, "dir", nullptr);
    root->AddPathFile(own2, "dir", nullptr);
    root->AddPathFile(sub1, "dir/sub", nullptr);
    root->AddPathFile(sub2, "dir/sub", nullptr);
    root->AddPathFile(other, "other", nullptr);
    auto* dir = at(*root, {"dir"});
    auto* sub = at(*root, {"dir", "sub"});
    auto* oth = at(*root, {"other"});

    struct Case {
        std::vector<NSFileDataPtr> selected;
        int root, dir, sub, other;
    } cases[] = {
        {{}, 0, 0, 0, 0},
        {{own1, own2, sub1, sub2, other}, 1, 1, 1, 1},
        {{sub1}, -1, -1, -1, 0},
        {{own1, own2}, -1, -1, 0, 0}, // own entries full, sub-folder empty
        {{sub1, sub2}, -1, -1, 1, 0},
        {{sub1, sub2, own1, own2}, -1, 1, 1, 0},
        {{other}, -1, 0, 0, 1},
        {{entry()}, 0, 0, 0, 0}, // selected but not in the tree
    };
    for (const auto& c : cases) {
        FileSelection sel;
        for (const auto& e : c.selected)
            sel.add(e);
        root->CheckAllSelect(&sel);
        EXPECT_EQ(root->GetSelectState(), c.root);
        EXPECT_EQ(dir->GetSelectState(), c.dir);
        EXPECT_EQ(sub->GetSelectState(), c.sub);
        EXPECT_EQ(oth->GetSelectState(), c.other);
    }
    root->CheckAllSelect(nullptr);
    EXPECT_EQ(root->GetSelectState(), 0);

    // A node with no own entries and only full children reads 1.
    FileSelection all;
    for (const auto& e : root->AllFile())
        all.add(e);
    root->CheckAllSelect(&all);
    EXPECT_EQ(root->GetSelectState(), 1);
    EXPECT_EQ(root->AllSelectFile().size(), 5u);
}

TEST(FileSelection, KeepsOrderAndNeverHoldsAnEntryTwice)
{
    FileSelection s;
    auto a = entry(), b = entry(), c = entry();
    EXPECT_TRUE(s.add(a));
    EXPECT_TRUE(s.add(b));
    EXPECT_FALSE(s.add(a));
    EXPECT_TRUE(s.add(c));
    EXPECT_TRUE(s.remove(b.get()));
    EXPECT_FALSE(s.remove(b.get()));
    EXPECT_TRUE(s.add(b));
    EXPECT_EQ(s.list(), (std::vector<NSFileDataPtr>{a, c, b}));
    EXPECT_EQ(s.size(), 3u);
}

TEST(FileSelection, AddAllKeepsTheListOrderAndSkipsWhatIsSelected)
{
    FileSelection s;
    auto a = entry(), b = entry(), c = entry(), d = entry();
    s.add(b);
    s.addAll({a, b, c, a, nullptr, d});
    EXPECT_EQ(s.list(), (std::vector<NSFileDataPtr>{b, a, c, d}));
    s.remove(a.get());
    s.remove(c.get());
    s.remove(d.get());
    s.addAll({d, a});
    EXPECT_EQ(s.list(), (std::vector<NSFileDataPtr>{b, d, a}));
    EXPECT_TRUE(s.contains(a.get()));
    EXPECT_FALSE(s.contains(c.get()));
}

TEST(NSTreeListFile, AllFileOfALargeTreeWithAndWithoutARepeat)
{
    // Enough entries that some share a bit of the repeat check without repeating.
    auto root = NSTreeListFile::initHead("Volume");
    std::vector<NSFileDataPtr> expected;
    std::vector<std::vector<NSFileDataPtr>> byFolder(50);
    for (int i = 0; i < 20000; ++i) {
        auto e = entry();
        root->AddPathFile(e, "d" + std::to_string(i % 50), nullptr);
        byFolder[i % 50].push_back(e);
    }
    for (const auto& folder : byFolder)
        expected.insert(expected.end(), folder.begin(), folder.end());
    EXPECT_EQ(root->AllFile(), expected);

    // One entry of the first folder filed again in the last: it moves to the end, once.
    auto again = byFolder[0][5];
    root->AddPathFile(again, "d49", nullptr);
    expected.erase(expected.begin() + 5);
    expected.push_back(again);
    EXPECT_EQ(root->AllFile(), expected);
}
