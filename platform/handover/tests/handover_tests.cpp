// Tests of handing work to the application's thread.
#include "platform/handover/handover.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <gtest/gtest.h>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every work runs once, on the application's thread, in the order its thread handed it over, with
// what it carries intact: under a thread checker, also the hand-over of what the works own, while
// the application's thread runs them as they come.
TEST(Handover, RunsWorkFromManyThreadsOnTheApplicationsThreadInEachThreadsOrder) {
    EXPECT_FALSE(handover::onApplicationThread([] { ADD_FAILURE() << "ran without an application"; }));

    int argc = 1;
    char name[] = "handover_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const std::thread::id applicationThread = std::this_thread::get_id();

    constexpr std::size_t threads = 8;
    constexpr int works = 300;
    // Touched only by the works, on the application's thread.
    std::vector<std::vector<std::string>> ran(threads);
    int total = 0;
    int offTheApplicationsThread = 0;
    QEventLoop loop;
    const auto text = [](std::size_t thread, int i) {
        // Longer than a short string's inline buffer: made on the handing thread, freed on the other.
        return "work " + std::to_string(i) + " of thread " + std::to_string(thread) + ", carried across";
    };

    std::latch start(threads);
    std::vector<std::thread> posters;
    for (std::size_t t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < works; ++i) {
                EXPECT_TRUE(handover::onApplicationThread([&, t, carried = text(t, i)] {
                    if (std::this_thread::get_id() != applicationThread)
                        ++offTheApplicationsThread;
                    ran[t].push_back(carried);
                    if (++total == static_cast<int>(threads) * works)
                        loop.quit();
                }));
                // Spread out, so that many find the application's thread idle and wake it.
                if (i % 4 == 0)
                    std::this_thread::yield();
            }
        });
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    loop.exec();
    for (std::thread& poster : posters)
        poster.join();

    EXPECT_EQ(offTheApplicationsThread, 0);
    for (std::size_t t = 0; t < threads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(ran[t].size(), static_cast<std::size_t>(works));
        for (int i = 0; i < works; ++i)
            EXPECT_EQ(ran[t][static_cast<std::size_t>(i)], text(t, i));
    }
}

} // namespace
