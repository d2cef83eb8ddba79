#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Results/core/ResultTreeSnapshot.h"
#include "Results/core/ResultTrees.h"

namespace {

NSFileDataPtr entry(const std::string& name)
{
    auto f = std::make_shared<NSFileData>();
    f->FileName = name;
    f->_DeletedFile = std::make_shared<DeletedFile>();
    return f;
}

} // namespace

TEST(ResultTreeSnapshot, SlicesMatchTheLiveTree)
{
    std::vector<NSTreeListFilePtr> roots;
    NSTreeListFile& root = findOrMakeRoot(roots, "Disk", NSTreeListFile::PathTree, "v6-treepath_disk.png");
    std::vector<NSFileDataPtr> all;
    const char* paths[] = {"/a", "/a/b", "/", "/c", "/a/b/d", "/a"};
    for (const char* p : paths) {
        all.push_back(entry(p));
        root.AddPathFile(all.back(), p, nullptr);
    }
    auto snap = ResultTreeSnapshot::take(roots);
    ASSERT_EQ(snap->roots().size(), 1u);
    std::vector<const NSTreeListFile*> stack = {roots[0].get()};
    // Every node's slices equal its live ArrFile and AllFile.
    std::function<void(const NSTreeListFile&)> check = [&](const NSTreeListFile& live) {
        uint32_t n = snap->find(&live);
        ASSERT_NE(n, ResultTreeSnapshot::npos);
        EXPECT_EQ(snap->ownFiles(n), live.ArrFile()) << live.Name();
        EXPECT_EQ(snap->subtreeFiles(n), live.AllFile()) << live.Name();
        EXPECT_EQ(snap->subtreeCount(n), live.subtreeFileCount());
        EXPECT_EQ(snap->node(n).children.size(), live.NextData().size());
        for (const auto& c : live.NextData())
            check(*c);
    };
    check(*roots[0]);
    EXPECT_EQ(snap->files().size(), all.size());

    // Filing more after the snapshot leaves the snapshot as it was.
    root.AddPathFile(entry("x"), "/a", nullptr);
    EXPECT_EQ(snap->files().size(), all.size());
}

TEST(ResultTreeSnapshot, MarksFromTheSelection)
{
    std::vector<NSTreeListFilePtr> roots;
    NSTreeListFile& root = findOrMakeRoot(roots, "Disk", NSTreeListFile::PathTree, "");
    auto a1 = entry("a1"), a2 = entry("a2"), b1 = entry("b1");
    root.AddPathFile(a1, "/a", nullptr);
    root.AddPathFile(a2, "/a", nullptr);
    root.AddPathFile(b1, "/a/b", nullptr);
    root.AddPathFile(entry("e"), "//", nullptr); // an unnamed folder
    auto snap = ResultTreeSnapshot::take(roots);
    FileSelection sel;
    auto marks = ResultTreeMarks::compute(*snap, sel);
    for (int32_t m : marks)
        EXPECT_EQ(m, 0);
    sel.add(a1);
    sel.add(a2);
    marks = ResultTreeMarks::compute(*snap, sel);
    uint32_t a = snap->find(root.NextData()[0].get());
    uint32_t b = snap->find(root.NextData()[0]->NextData()[0].get());
    EXPECT_EQ(marks[a], -1); // own files all selected, sub-folder not
    EXPECT_EQ(marks[b], 0);
    EXPECT_EQ(marks[snap->roots()[0]], -1);
    sel.add(b1);
    marks = ResultTreeMarks::compute(*snap, sel);
    EXPECT_EQ(marks[a], 1);
    EXPECT_FALSE(ResultTreeMarks::allRootsSelected(*snap, marks));
    EXPECT_TRUE(ResultTreeMarks::allRootsSelected(*ResultTreeSnapshot::take({}), {}));
}
