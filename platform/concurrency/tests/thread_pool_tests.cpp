// Tests of the thread pool: the concurrent walk (coverage, error slot, stop flag, order on one thread,
// nesting) and chunked work joined in order.
#include "platform/concurrency/thread_pool.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ConcurrentWalk, CallsEveryIndexOnce) {
    // The same coverage check runs for 0, 1 and 3 threads. Counters are atomic because bodies may
    // run at once, and each of the 10000 indices must be hit exactly once.
    for (const std::size_t threads : {0u, 1u, 3u}) {
        std::vector<std::atomic<int>> hits(10000);
        concurrency::concurrentWalk(
            hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); }, threads);
        for (std::size_t i = 0; i < hits.size(); ++i)
            ASSERT_EQ(hits[i].load(), 1) << i << " threads " << threads;
    }
    // With a count of zero, the body must never be called.
    concurrency::concurrentWalk(0, [](std::size_t) { FAIL(); });
}

TEST(ConcurrentWalk, SingleThreadRunsInOrderOnCaller) {
    std::vector<std::size_t> order;
    const auto caller = std::this_thread::get_id();
    // With one thread the test requires every call on the caller's own thread, in ascending index
    // order 0..99.
    concurrency::concurrentWalk(
        100,
        [&](std::size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(i);
        },
        1);
    ASSERT_EQ(order.size(), 100u);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
}

TEST(ConcurrentWalk, RethrowsAStoredErrorAfterAllStartedBodiesFinish) {
    std::atomic<int> running{0};
    try {
        // The sleep keeps bodies overlapping. After the walk rethrows item 10's exception,
        // `running` must be 0, meaning every started body finished before the walk returned. The
        // message must arrive unchanged.
        concurrency::concurrentWalk(1000, [&](std::size_t i) {
            running.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            running.fetch_sub(1);
            if (i == 10)
                throw std::runtime_error("item 10 failed");
        });
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 10 failed");
        EXPECT_EQ(running.load(), 0); // nothing is still running once the walk has returned
    }
}

TEST(ConcurrentWalk, StopFlagKeepsNewItemsFromStarting) {
    std::atomic<std::size_t> started{0};
    // Every body throws, and the test bounds how many of the 100000 items start at twice
    // hardwareThreads().
    EXPECT_THROW(concurrency::concurrentWalk(100000,
                                             [&](std::size_t) {
                                                 started.fetch_add(1);
                                                 throw std::logic_error("every item fails");
                                             }),
                 std::logic_error);
    // At most one item per thread can start before the flag is seen.
    EXPECT_LE(started.load(), concurrency::hardwareThreads() * 2);
    std::size_t calls = 0;
    // On one thread, the failure at i == 3 must stop the walk, so exactly 4 calls run (0 through
    // 3).
    EXPECT_THROW(concurrency::concurrentWalk(
                     10,
                     [&](std::size_t i) {
                         ++calls;
                         if (i == 3)
                             throw std::runtime_error("stop");
                     },
                     1),
                 std::runtime_error);
    EXPECT_EQ(calls, 4u);
}

TEST(ConcurrentWalk, NestedWalksDoNotDeadlock) {
    std::atomic<std::size_t> total{0};
    // Three levels of nesting give 64 * 64 * 4 = 16384 innermost calls. The test completes only if
    // inner walks can run while outer bodies are waiting on them.
    concurrency::concurrentWalk(64, [&](std::size_t) {
        concurrency::concurrentWalk(64, [&](std::size_t) {
            concurrency::concurrentWalk(4, [&](std::size_t) { total.fetch_add(1); });
        });
    });
    EXPECT_EQ(total.load(), 64u * 64u * 4u);
}

TEST(ConcurrentWalk, WalksFromSeveralThreadsAtOnce) {
    std::atomic<std::size_t> total{0};
    std::vector<std::thread> callers;
    // Four independent callers each walk 5000 items at once, for 20000 increments in total.
    for (int t = 0; t < 4; ++t)
        callers.emplace_back(
            [&] { concurrency::concurrentWalk(5000, [&](std::size_t) { total.fetch_add(1); }); });
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(total.load(), 20000u);
}

TEST(ConcurrentChunks, CoversTheRangeInChunks) {
    std::mutex mutex;
    std::vector<std::pair<std::size_t, std::size_t>> ranges(4);
    std::vector<bool> seen(4, false);
    // 10 items in chunks of 3 give 4 chunks, [0,3), [3,6), [6,9) and [9,10), so the last chunk is
    // short. The mutex guards the shared vectors, since callbacks may run concurrently and
    // vector<bool> elements share storage.
    concurrency::concurrentChunks(10, 3, [&](std::size_t chunk, std::size_t begin, std::size_t end) {
        std::lock_guard lock(mutex);
        ranges[chunk] = {begin, end};
        seen[chunk] = true;
    });
    EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {3, 6}, {6, 9}, {9, 10}}));
    EXPECT_EQ(seen, std::vector<bool>(4, true));
}

TEST(ChunkResults, JoinsChunkResultsInOrderWhateverTheThreads) {
    for (std::size_t threads : {std::size_t(0), std::size_t(1), std::size_t(3)}) {
        // 1000 items in chunks of 7 give 143 chunks, the last being [994,1000). Joining results in
        // chunk order must reproduce 0..999 for every thread setting.
        const auto results = concurrency::chunkResults<std::vector<std::size_t>>(
            1000, 7,
            [](std::size_t begin, std::size_t end, std::vector<std::size_t>& out) {
                for (std::size_t i = begin; i < end; ++i)
                    out.push_back(i);
            },
            threads);
        std::vector<std::size_t> joined;
        for (const auto& part : results)
            joined.insert(joined.end(), part.begin(), part.end());
        ASSERT_EQ(joined.size(), 1000u) << threads;
        for (std::size_t i = 0; i < joined.size(); ++i)
            ASSERT_EQ(joined[i], i) << threads;
    }
}

// Several failing chunks report the first in order, as one thread would; the helpers race to fail.
TEST(OrderedChunks, RethrowsTheFirstFailingChunkInOrder) {
    // Twenty rounds vary the timing between helpers. The failing chunks among the 400 are 37, 40,
    // 43 and so on, and chunk 37 must always be the one reported.
    for (int round = 0; round < 20; ++round) {
        try {
            concurrency::orderedChunks(
                4000, 10,
                [](std::size_t chunk, std::size_t, std::size_t) {
                    if (chunk >= 37 && chunk % 3 == 1)
                        throw std::runtime_error("chunk " + std::to_string(chunk));
                },
                0);
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "chunk 37");
        }
    }
}

TEST(OrderedChunks, StartsNoChunkAfterAFailureOnOneThread) {
    std::vector<std::size_t> ran;
    // With one thread, chunks 0, 1 and 2 run. Chunk 2 throws, so chunk 3 must never start.
    EXPECT_THROW(concurrency::orderedChunks(
                     100, 10,
                     [&](std::size_t chunk, std::size_t, std::size_t) {
                         ran.push_back(chunk);
                         if (chunk == 2)
                             throw std::runtime_error("stop");
                     },
                     1),
                 std::runtime_error);
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2}));
}

} // namespace
