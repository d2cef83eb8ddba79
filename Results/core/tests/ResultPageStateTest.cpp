#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Results/core/ResultPageState.h"
#include "App/core/StringHelpers.h"
#include "Results/core/ResultTrees.h"

namespace {

NSFileDataPtr deleted(const std::string& name, const std::string& path, uint64_t size = 100,
                      const std::string& time = "2019-10-01 10:00:00")
{
    auto d = std::make_shared<DeletedFile>();
    d->FileName = name;
    d->Path = path;
    d->FileSize = size;
    d->WriteTime = time;
    auto f = std::make_shared<NSFileData>();
    f->_DeletedFile = d;
    f->FileName = name;
    return f;
}

// A deleted-file scan of a small volume: /a holds two files, /a/b one, /c one.
struct Page : ::testing::Test {
    ResultTrees trees;
    ResultPageState page;
    std::vector<NSFileDataPtr> files;

    void SetUp() override
    {
        add(deleted("photo.jpg", "/a", 500000));
        add(deleted("my photo 2.png", "/a", 500000));
        add(deleted("notes.txt", "/a/b", 500000, "2019/9/30 08:00:00"));
        add(deleted("song.mp3", "/c", 1000));
        page.startScan(0);
        refresh();
    }
    void add(const NSFileDataPtr& f)
    {
        files.push_back(f);
        trees.fileDeletedEntry(f, "Disk");
    }
    bool refresh() { return page.refresh(trees.FilePathData, trees.FileTypeData, trees.FileTimeData); }
    uint32_t node(int64_t mode, const std::string& name) const
    {
        const auto& t = *page.tree(mode);
        for (uint32_t i = 0; i < t.nodes().size(); ++i)
            if (t.node(i).name == name)
                return i;
        ADD_FAILURE() << "no node " << name;
        return 0;
    }
    std::vector<std::string> names(const std::vector<NSFileDataPtr>& list) const
    {
        std::vector<std::string> out;
        for (const auto& f : list)
            out.push_back(f->FileName);
        return out;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(Page, DeletedScanOpensOnThePathTreeAndDeepAndFormattedOnTheTypeTree)
{
    EXPECT_EQ(page.treeMode(), ResultPageState::PathTree);
    page.startScan(1);
    EXPECT_EQ(page.treeMode(), ResultPageState::TypeTree);
    page.startScan(2);
    EXPECT_EQ(page.treeMode(), ResultPageState::TypeTree);
}

TEST_F(Page, RowClicksListTheNodesOwnFilesExceptTheRoots)
{
    struct Case {
        int64_t mode;
        std::string node;
        Names listed;
    } cases[] = {
        // The volume holds no file of its own, but a click on it lists what was found on it.
        {ResultPageState::PathTree, "Disk", {"photo.jpg", "my photo 2.png", "notes.txt", "song.mp3"}},
        {ResultPageState::PathTree, "a", {"photo.jpg", "my photo 2.png"}},
        {ResultPageState::PathTree, "b", {"notes.txt"}},
        {ResultPageState::TypeTree, "All", {"photo.jpg", "my photo 2.png", "notes.txt", "song.mp3"}},
        {ResultPageState::TypeTree, ".jpg", {"photo.jpg"}},
        {ResultPageState::TimeTree, "2019-10-01", {"photo.jpg", "my photo 2.png", "song.mp3"}},
        {ResultPageState::TimeTree, "All Time", {"notes.txt", "photo.jpg", "my photo 2.png", "song.mp3"}},
    };
    for (const auto& c : cases) {
        page.clickNode(c.mode, node(c.mode, c.node));
        EXPECT_EQ(names(page.shown()), c.listed) << c.node;
    }
}

TEST_F(Page, RowLabelsCountEntriesInTheTypeAndTimeTrees)
{
    EXPECT_EQ(page.rowLabel(ResultPageState::TypeTree, node(ResultPageState::TypeTree, ".jpg")), ".jpg (1)");
    EXPECT_EQ(page.rowLabel(ResultPageState::TypeTree, node(ResultPageState::TypeTree, "All")), "All (4)");
    EXPECT_EQ(page.rowLabel(ResultPageState::PathTree, node(ResultPageState::PathTree, "a")), "a");
}

TEST_F(Page, SelectingAFolderMarksItAndItsParentsInEveryTree)
{
    page.selectNode(ResultPageState::PathTree, node(ResultPageState::PathTree, "a"), true);
    EXPECT_EQ(page.selection().size(), 3u);
    struct Case {
        int64_t mode;
        std::string node;
        int32_t mark;
    } cases[] = {
        {ResultPageState::PathTree, "a", 1},     {ResultPageState::PathTree, "b", 1},
        {ResultPageState::PathTree, "c", 0},     {ResultPageState::PathTree, "Disk", -1},
        {ResultPageState::TypeTree, ".jpg", 1},  {ResultPageState::TypeTree, ".mp3", 0},
        {ResultPageState::TypeTree, "All", -1},  {ResultPageState::TimeTree, "2019-9-30", 1},
        {ResultPageState::TimeTree, "2019-10-01", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page.mark(c.mode, node(c.mode, c.node)), c.mark) << c.node;

    // Unticking the folder removes every file below it, also files that are not shown.
    page.clickNode(ResultPageState::PathTree, node(ResultPageState::PathTree, "c"));
    page.selectNode(ResultPageState::PathTree, node(ResultPageState::PathTree, "a"), false);
    EXPECT_TRUE(page.selection().empty());
    EXPECT_EQ(page.mark(ResultPageState::PathTree, node(ResultPageState::PathTree, "Disk")), 0);
}

TEST_F(Page, TickingTheRootSelectsTheWholeScan)
{
    page.selectNode(ResultPageState::TypeTree, node(ResultPageState::TypeTree, "All"), true);
    EXPECT_EQ(page.selection().size(), files.size());
    EXPECT_EQ(page.mark(ResultPageState::PathTree, node(ResultPageState::PathTree, "Disk")), 1);
    // Ticking it again changes nothing: no file stands twice.
    page.selectNode(ResultPageState::TypeTree, node(ResultPageState::TypeTree, "All"), true);
    EXPECT_EQ(page.selection().size(), files.size());
}

TEST_F(Page, AFileIsNeverSelectedTwice)
{
    page.addFile(files[0]);
    page.addFile(files[0]);
    page.selectNode(ResultPageState::PathTree, node(ResultPageState::PathTree, "a"), true);
    EXPECT_EQ(page.selection().size(), 3u);
    EXPECT_EQ(page.prompt("%@ files, %@").count, "3");
    page.removeFile(files[0].get());
    EXPECT_EQ(page.selection().size(), 2u);
    EXPECT_EQ(page.mark(ResultPageState::PathTree, node(ResultPageState::PathTree, "a")), -1);
}

TEST_F(Page, HeaderBoxFollowsTheShownList)
{
    EXPECT_FALSE(page.headerState().has_value()); // nothing shown: the box keeps its state
    page.clickNode(ResultPageState::PathTree, node(ResultPageState::PathTree, "a"));
    EXPECT_EQ(page.headerState(), 0);
    page.addFile(files[0]);
    EXPECT_EQ(page.headerState(), -1);
    page.addFile(files[1]);
    EXPECT_EQ(page.headerState(), 1);
    page.selectShown(false);
    EXPECT_EQ(page.headerState(), 0);
    page.selectShown(true);
    EXPECT_EQ(page.headerState(), 1);
    EXPECT_EQ(page.selection().size(), 2u);
}

TEST_F(Page, PromptGivesCountAndSize)
{
    struct Case {
        size_t files;
        std::string count, size;
    } cases[] = {{0, "0", byte(0)}, {3, "3", "1.50 MB"}};
    for (const auto& c : cases) {
        page.clear();
        refresh();
        for (size_t i = 0; i < c.files; ++i)
            page.addFile(files[i]);
        auto p = page.prompt("Selected: %@ files, %@ in all");
        EXPECT_EQ(p.count, c.count);
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.text, "Selected: " + c.count + " files, " + c.size + " in all");
    }
}

TEST_F(Page, DeepHitSizesCountInThePrompt)
{
    auto hit = std::make_shared<NSFileData>();
    hit->_DeepScanFile = std::make_shared<DeepScanFile>();
    hit->_DeepScanFile->FileSize = 2000;
    auto none = std::make_shared<NSFileData>();
    page.addFile(hit);
    page.addFile(none);
    page.addFile(files[3]);
    EXPECT_EQ(page.selectedBytes(), 3000u);
}

TEST_F(Page, SearchMatchesNameBytesCaseSensitively)
{
    struct Case {
        std::string text;
        Names found;
    } cases[] = {
        {"JPG", {}},
        {"photo", {"photo.jpg", "my photo 2.png"}},
        {".", {"photo.jpg", "my photo 2.png", "notes.txt", "song.mp3"}},
        {"", {"photo.jpg", "my photo 2.png", "notes.txt", "song.mp3"}},
    };
    page.selectNode(ResultPageState::PathTree, node(ResultPageState::PathTree, "c"), true);
    for (const auto& c : cases) {
        page.search(c.text);
        EXPECT_EQ(names(page.shown()), c.found) << c.text;
    }
    EXPECT_EQ(page.selection().size(), 1u); // the search leaves the selection alone
    EXPECT_FALSE(NameMatches("", ""));
}

TEST_F(Page, RefreshKeepsTheShownListUntilANodeIsClicked)
{
    page.search("photo");
    add(deleted("later.jpg", "/a"));
    EXPECT_FALSE(refresh());
    EXPECT_EQ(names(page.shown()), (Names{"photo.jpg", "my photo 2.png"}));
    page.clickNode(ResultPageState::PathTree, node(ResultPageState::PathTree, "a"));
    page.search("later");
    add(deleted("later2.jpg", "/a"));
    EXPECT_TRUE(refresh());
    EXPECT_EQ(names(page.shown()), (Names{"photo.jpg", "my photo 2.png", "later.jpg", "later2.jpg"}));
}

TEST_F(Page, AWhollySelectedTreePullsInLaterFiles)
{
    page.selectNode(ResultPageState::PathTree, node(ResultPageState::PathTree, "Disk"), true);
    add(deleted("later.jpg", "/new/folder"));
    refresh();
    EXPECT_EQ(page.selection().size(), files.size());
    EXPECT_EQ(page.mark(ResultPageState::PathTree, node(ResultPageState::PathTree, "folder")), 1);

    page.removeFile(files[0].get());
    add(deleted("later2.jpg", "/a"));
    refresh();
    EXPECT_EQ(page.selection().size(), files.size() - 2);
    EXPECT_FALSE(page.isSelected(files.back().get()));
}

TEST_F(Page, SwitchingTreesShowsTheListOfTheTreeShown)
{
    page.clickNode(ResultPageState::PathTree, node(ResultPageState::PathTree, "a"));
    // No node of the time tree was clicked yet: its whole list, not the folder's.
    page.setTreeMode(ResultPageState::TimeTree);
    EXPECT_EQ(names(page.shown()), (Names{"notes.txt", "photo.jpg", "my photo 2.png", "song.mp3"}));
    page.clickNode(ResultPageState::TimeTree, node(ResultPageState::TimeTree, "2019-9-30"));
    page.setTreeMode(ResultPageState::PathTree);
    EXPECT_EQ(names(page.shown()), (Names{"photo.jpg", "my photo 2.png"}));
    page.setTreeMode(ResultPageState::TimeTree);
    EXPECT_EQ(names(page.shown()), (Names{"notes.txt"}));
    // A search runs over the tree shown; a refresh keeps its clicked node's list.
    page.search("");
    EXPECT_EQ(page.shown().size(), 4u);
    page.clickNode(ResultPageState::TimeTree, node(ResultPageState::TimeTree, "2019-9-30"));
    add(deleted("later.txt", "/d", 10, "2019-09-30 12:00:00"));
    add(deleted("late.txt", "/d", 10, "2019-9-30 12:00:00"));
    refresh();
    EXPECT_EQ(names(page.shown()), (Names{"notes.txt", "late.txt"}));
}

TEST(AlignStartPoint, RoundsDownToTheBlockSize)
{
    struct Case {
        int64_t start;
        uint64_t block;
        int64_t aligned;
    } cases[] = {{1000, 512, 512}, {0, 512, 0}, {1024, 512, 1024}, {1000, 0, 512}, {4097, 4096, 4096}, {-5, 512, -5}};
    for (const auto& c : cases)
        EXPECT_EQ(AlignStartPoint(c.start, c.block), c.aligned) << c.start << " " << c.block;
}
