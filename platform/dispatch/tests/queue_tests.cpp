// Tests of the queues: order and exclusion of serial queues, sync, the growing pool, the main
// queue drained by hand, delayed work.
#include "platform/dispatch/queue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Exercises the dispatch queues through their public calls: serial queues for one-at-a-time
// execution in submission order, sync for handing back values and exceptions, the global queue for
// running more blocking items than there are cores, and the main queue for running only when a
// thread drains it. Several tests use sync with an empty block as a barrier, since a serial queue
// runs it only after all earlier work. Main-queue work stays pending until the test itself drains
// it through drainMainQueue, runMainQueueUntil or runMainQueueUntilIdle.
TEST(SerialQueue, RunsItemsOneAtATimeInSubmissionOrder) {
    auto queue = dispatch::Queue::makeSerial("test.serial");
    EXPECT_EQ(queue->label(), "test.serial");
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 500; ++i)
        queue->async([&, i] {
            // fetch_add gives the count before this item entered, so any nonzero value means
            // another item was running at the same moment.
            if (inside.fetch_add(1) != 0)
                overlapped = true;
            // The vector is written without a lock; only the queue's one-at-a-time execution keeps
            // this free of races.
            order.push_back(i);
            EXPECT_TRUE(queue->isCurrent());
            inside.fetch_sub(1);
        });
    // The empty sync returns only after all 500 earlier items have run, so order is complete when
    // read below.
    queue->sync([] {});
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(SerialQueue, SyncSeesEarlierAsyncWorkAndHandsBackResultsAndErrors) {
    auto queue = dispatch::Queue::makeSerial("test.sync");
    int value = 0;
    queue->async([&] {
        // The sleep keeps this item running when the sync below arrives; sync must wait for it, so
        // it sees 41 and returns 42.
        std::this_thread::sleep_for(20ms);
        value = 41;
    });
    EXPECT_EQ(queue->sync([&] { return value + 1; }), 42);
    // The exception thrown inside the block reaches the caller of sync.
    EXPECT_THROW(queue->sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    // The queue is usable after a throwing sync.
    queue->async([&] { value = 7; });
    EXPECT_EQ(queue->sync([&] { return value; }), 7);
}

TEST(SerialQueue, ManyThreadsSubmittingKeepEachThreadsOrder) {
    auto queue = dispatch::Queue::makeSerial("test.producers");
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Items 0, 50, 100 and 150 of each thread go through sync, so blocking and
                // non-blocking submissions mix and each thread's order must hold across both.
                if (i % 50 == 0)
                    queue->sync([&, t, i] { seen[t].push_back(i); });
                else
                    queue->async([&, t, i] { seen[t].push_back(i); });
            }
        });
    for (auto& p : producers)
        p.join();
    // The producers' last items may still be pending after join; this barrier waits for them.
    queue->sync([] {});
    // Each seen[t] is filled only by thread t's items, run one at a time, so it must read 0 to
    // 199.
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(s[i], i);
    }
}

TEST(SerialQueue, PendingWorkRunsAfterTheOwnerLetGo) {
    std::atomic<bool> ran{false};
    {
        auto queue = dispatch::Queue::makeSerial("test.released");
        // The sleep keeps the first item running as the scope closes, so the second is still
        // pending when the owner lets go.
        queue->async([] { std::this_thread::sleep_for(10ms); });
        queue->async([&] { ran = true; });
    }
    // The test passes only if the pending item still runs after its queue's last visible reference
    // is gone.
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return ran.load(); }));
}

TEST(SerialQueueDeathTest, SyncOntoTheQueueItRunsOnStops) {
    // The threadsafe style runs the death test in a freshly started process, which matters when
    // queue threads already exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto queue = dispatch::Queue::makeSerial("test.reentrant");
    // The inner sync targets the queue its caller is running on and could never finish, so the
    // process is expected to die with a message naming the queue's label.
    EXPECT_DEATH(queue->sync([&] { queue->sync([] {}); }),
                 "sync onto the queue \"test.reentrant\" from work running on it");
}

TEST(GlobalQueue, RunsWorkConcurrentlyEvenWhenItemsBlock) {
    // More items than cores, each waiting until all have started: the pool must grow.
    const int n = static_cast<int>(std::thread::hardware_concurrency()) + 4;
    // The latch opens only once all n items arrive, so if any item could not start the others
    // would block forever: the test finishes only with n items running at once.
    std::latch allStarted(n);
    std::atomic<int> finished{0};
    for (int i = 0; i < n; ++i)
        dispatch::Queue::global().async([&] {
            EXPECT_TRUE(dispatch::Queue::global().isCurrent());
            allStarted.arrive_and_wait();
            finished.fetch_add(1);
        });
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return finished.load() == n; }));
}

TEST(MainQueue, RunsOnlyWhenDrainedOnTheDrainingThread) {
    int wakeups = 0;
    std::mutex wakeupMutex;
    // The callback may run on a thread other than the test's, so its counter is guarded; one
    // submission is expected to call it once.
    dispatch::setMainQueueWakeup([&] {
        std::lock_guard lock(wakeupMutex);
        ++wakeups;
    });
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    // Submitting from another thread shows that the submitter does not run the item itself.
    std::thread([&] {
        dispatch::Queue::main().async([&] {
            ranOn = std::this_thread::get_id();
            EXPECT_TRUE(dispatch::Queue::main().isCurrent());
            ran = true;
        });
    }).join();
    EXPECT_FALSE(ran);
    {
        std::lock_guard lock(wakeupMutex);
        EXPECT_EQ(wakeups, 1);
    }
    // drainMainQueue runs the pending items on the calling thread and returns how many ran.
    EXPECT_EQ(dispatch::drainMainQueue(), 1u);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(dispatch::isMainThread());
    // Clearing the callback keeps later tests from calling a lambda whose captured locals are
    // gone.
    dispatch::setMainQueueWakeup(nullptr);
}

TEST(MainQueue, WorkSubmittedWhileDrainingWaitsForTheNextDrain) {
    std::vector<int> order;
    dispatch::Queue::main().async([&] {
        order.push_back(1);
        dispatch::Queue::main().async([&] { order.push_back(3); });
    });
    dispatch::Queue::main().async([&] { order.push_back(2); });
    // The item posted while draining is not run in this drain: the count is 2, and item 3 waits
    // for the next call.
    EXPECT_EQ(dispatch::drainMainQueue(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(dispatch::drainMainQueue(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainQueue, UntilIdleFollowsAChainThroughOtherQueues) {
    auto serial = dispatch::Queue::makeSerial("test.chain");
    std::vector<std::string> steps;
    dispatch::Queue::global().async([&] {
        serial->async([&] {
            dispatch::Queue::main().async([&] {
                steps.push_back("main");
                EXPECT_TRUE(dispatch::isMainThread());
            });
        });
    });
    // The work hops global, then serial, then main; the main item is posted last, so the call must
    // wait through both hops before it is idle.
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_EQ(steps, (std::vector<std::string>{"main"}));
}

TEST(MainQueue, SyncFromABackgroundThreadRunsOnTheMainThread) {
    // With the test thread marked as main, a main-queue sync from the worker must hand its block
    // to this thread.
    dispatch::setMainThread();
    std::atomic<bool> finished{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        const int v = dispatch::Queue::main().sync([&] {
            ranOn = std::this_thread::get_id();
            return 5;
        });
        EXPECT_EQ(v, 5);
        finished = true;
    });
    // The worker stays blocked in sync until this drain runs its block; joining first would never
    // return.
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(AsyncAfter, RunsNoEarlierThanItsDelayAndInOrderOfDueTime) {
    std::vector<int> order;
    const auto start = dispatch::Clock::now();
    dispatch::Clock::time_point ranAt{};
    // Submitted in reverse of due order (60, 20, 0 ms), so the order 0, 1, 2 shows sorting by due
    // time.
    dispatch::Queue::main().asyncAfter(60ms, [&] {
        order.push_back(2);
        ranAt = dispatch::Clock::now();
    });
    dispatch::Queue::main().asyncAfter(20ms, [&] { order.push_back(1); });
    dispatch::Queue::main().asyncAfter(0ms, [&] { order.push_back(0); });
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(ranAt - start, 60ms);
}

TEST(AsyncAfter, DelayedWorkOnASerialQueueRunsThere) {
    auto queue = dispatch::Queue::makeSerial("test.delayed");
    std::atomic<bool> onQueue{false};
    // isCurrent is read inside the block, showing the delayed item ran on the serial queue rather
    // than on the main queue being drained.
    queue->asyncAfter(5ms, [&] { onQueue = queue->isCurrent(); });
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_TRUE(onQueue);
}

} // namespace
