#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "platform/Dispatch.h"
#include "platform/ProcessRunner.h"

using namespace platform;

TEST(Dispatch, ManualQueueRunsBlocksInOrderWhenDrained)
{
    ManualQueue q;
    std::string trace;
    q.async([&] { trace += "a"; q.async([&] { trace += "c"; }); });
    q.async([&] { trace += "b"; });
    EXPECT_EQ(trace, "");
    EXPECT_EQ(q.runPending(), 3u);
    EXPECT_EQ(trace, "abc");
}

TEST(Dispatch, SyncFromAnotherThreadWaitsForTheBlock)
{
    ManualQueue q;
    std::atomic<bool> ran{false};
    std::thread worker([&] { q.sync([&] { ran = true; }); });
    while (q.pending() == 0)
        std::this_thread::yield();
    q.runPending();
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(Dispatch, GlobalQueueRunsOffTheCallingThread)
{
    std::atomic<bool> onPool{false};
    globalQueue().sync([&] { onPool = globalQueue().isCurrentThread(); });
    EXPECT_TRUE(onPool);
}

TEST(ProcessRunner, ALauncherCountsAsDoneOnceItRunsAnotherProgram)
{
    // env puts sleep in its place: the wait ends long before the sleep would.
    const auto begin = std::chrono::steady_clock::now();
    LaunchResult r = runUntilReplaced({"env", "sleep", "30"}, std::chrono::milliseconds(10));
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.replaced);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    EXPECT_EQ(processName(r.pid), "sleep");
    ::kill(r.pid, SIGKILL);
    ::waitpid(r.pid, nullptr, 0);
    // A launcher that ends without running anything else answers its status.
    r = runUntilReplaced({"false"}, std::chrono::milliseconds(10));
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.replaced);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(runUntilReplaced({"/nonexistent/program"}, std::chrono::milliseconds(10)).started);
}

TEST(ProcessRunner, ArgumentsReachTheChildUnparsed)
{
    ProcessResult r = runProcess({"printf", "%s|", "a b", "$(echo x)", ";ls"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "a b|$(echo x)|;ls|");
    EXPECT_FALSE(runProcess({"/nonexistent/program"}).started);
}
