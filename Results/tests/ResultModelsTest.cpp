#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "App/tests/QtTestApp.h"
#include "Results/FileListModel.h"
#include "Results/ResultTreeModel.h"
#include "Results/ThumbnailListModel.h"
#include "Results/tests/ResultFixtures.h"

namespace {

struct Models : ::testing::Test {
    void SetUp() override { qtTestApp(); }
    ResultTrees trees;
    ResultPageState state;
    bool refresh() { return state.refresh(trees.FilePathData, trees.FileTypeData, trees.FileTimeData); }
};

} // namespace

TEST_F(Models, TreeModelsStayConsistentAcrossRefreshes)
{
    state.startScan(0);
    ResultTreeModel path(state, ResultPageState::PathTree), type(state, ResultPageState::TypeTree),
        time(state, ResultPageState::TimeTree);
    QAbstractItemModelTester t1(&path, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(&type, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t3(&time, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int round = 0; round < 5; ++round) {
        fileFakeResults(trees, 40, round * 40);
        refresh();
        for (ResultTreeModel* m : {&path, &type, &time})
            m->reload();
        EXPECT_EQ(path.rowCount(), 1);
        QModelIndex all = type.index(0, 0);
        EXPECT_EQ(type.data(all, Qt::DisplayRole).toString(), QString("All (%1)").arg((round + 1) * 40));
        // A box click asks the page; the page changes the selection and the marks follow.
        uint32_t asked = ResultTreeSnapshot::npos;
        bool askedOn = false;
        QObject::connect(&type, &ResultTreeModel::checkRequested, [&](int64_t, uint32_t node, bool on) {
            asked = node;
            askedOn = on;
        });
        EXPECT_TRUE(type.setData(type.index(0, 0, all), Qt::Checked, Qt::CheckStateRole));
        EXPECT_TRUE(askedOn);
        state.selectNode(ResultPageState::TypeTree, asked, true);
        for (ResultTreeModel* m : {&path, &type, &time})
            m->marksChanged();
        EXPECT_EQ(type.data(type.index(0, 0, all), Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(type.data(all, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
        QObject::disconnect(&type, &ResultTreeModel::checkRequested, nullptr, nullptr);
    }
}

TEST_F(Models, ListAndGridModelsFollowTheShownList)
{
    state.startScan(0);
    FileListModel list(state);
    ThumbnailListModel grid(state);
    QAbstractItemModelTester t1(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int round = 0; round < 4; ++round) {
        fileFakeResults(trees, 25, round * 25);
        refresh();
        state.search(round % 2 ? "file 1" : "");
        list.reload();
        grid.reload();
        EXPECT_EQ(list.rowCount(), static_cast<int>(state.shown().size()));
        EXPECT_EQ(grid.rowCount(), static_cast<int>(state.shown().size()));
        state.addFile(state.shown().front());
        list.marksChanged();
        grid.marksChanged();
        EXPECT_EQ(list.data(list.index(0, FileListModel::ListName), Qt::CheckStateRole).toInt(), Qt::Checked);
    }
}

TEST_F(Models, ListCellTexts)
{
    auto f = fakeDeleted("a.JPG", "/x", 1500000, "2019-10-01 10:00:00");
    EXPECT_EQ(FileListModel::sizeText(*f), "1.50 MB");
    EXPECT_EQ(FileListModel::typeText(*f), ".jpg");
    EXPECT_EQ(FileListModel::timeText(*f), "2019-10-01 10:00:00");
    NSFileData unnamed;
    EXPECT_EQ(FileListModel::typeText(unnamed), QString::fromUtf8("未知"));
    NSFileData hit;
    hit._DeepScanFile = std::make_shared<DeepScanFile>();
    hit.FileName = "F0000001.png";
    EXPECT_EQ(FileListModel::timeText(hit).size(), 19); // the current time, yyyy/MM/dd HH:mm:ss
    EXPECT_EQ(FileListModel::typeText(hit), ".png");
}

TEST_F(Models, NamesFromTheMediumStayPlainText)
{
    auto f = fakeDeleted("<b>bold</b>.txt", "/<i>x</i>", 10);
    trees.fileDeletedEntry(f, "<h1>Disk</h1>");
    state.startScan(0);
    refresh();
    ResultTreeModel path(state, ResultPageState::PathTree);
    EXPECT_EQ(path.data(path.index(0, 0), Qt::DisplayRole).toString(), "<h1>Disk</h1>");
    EXPECT_FALSE(path.data(path.index(0, 0), Qt::ToolTipRole).isValid());
}
