// The main queue drained by the Qt event loop: background work hands over to the GUI thread.
#include "platform/widgets/main_queue.h"

#include "platform/dispatch/queue.h"
#include "platform/promise/promise.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <gtest/gtest.h>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MainQueueInEventLoop, RunsAPromiseContinuationOnTheGuiThreadWhileQtWaits) {
    widgets::runMainQueueInEventLoop(QCoreApplication::instance());
    auto [promise, resolver] = promise::Promise<int>::pending();
    int received = 0;
    QThread* ranOn = nullptr;
    auto finished = promise.done([&](int value) {
        received = value;
        ranOn = QThread::currentThread();
    });
    std::thread([resolver = resolver] { resolver.fulfill(7); }).join();
    // Only Qt's own loop runs here: nobody drains the queue by hand.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received == 7; }, 5000));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(dispatch::isMainThread());
}

TEST(MainQueueInEventLoop, RunsWorkInSubmissionOrderAcrossBursts) {
    widgets::runMainQueueInEventLoop(QCoreApplication::instance());
    widgets::runMainQueueInEventLoop(QCoreApplication::instance()); // a second call changes nothing
    std::vector<int> order;
    std::thread([&] {
        for (int i = 0; i < 100; ++i)
            dispatch::Queue::main().async([&order, i] { order.push_back(i); });
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 100; }, 5000));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
    // Work submitted from the GUI thread itself waits for the next turn of the loop.
    bool later = false;
    dispatch::Queue::main().async([&] { later = true; });
    EXPECT_FALSE(later);
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 5000));
}

// Posters at once, the timer's thread among them (delayed work reaches the main queue from there):
// every block runs once, on the GUI thread, in its poster's order, and what it carries crosses
// with it. Run under a thread checker, this shows whether it sees the hand-over.
TEST(MainQueueInEventLoop, HandsOverWorkFromManyThreadsInEachPostersOrder) {
    widgets::runMainQueueInEventLoop(QCoreApplication::instance());
    constexpr int kPosters = 8;
    constexpr int kBlocks = 300;
    constexpr int kDelayed = 40;
    constexpr int kTotal = kPosters * kBlocks + kDelayed;
    // Touched only by the blocks, on the GUI thread; the last slot is the timer's.
    std::vector<std::vector<std::string>> seen(kPosters + 1);
    int ran = 0;
    int offTheGuiThread = 0;
    QEventLoop loop;
    const auto block = [&](std::size_t poster, std::string text) {
        // Longer than a short string's inline buffer: made on the poster, freed on the GUI thread.
        return [&, poster, text = std::move(text)] {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                ++offTheGuiThread;
            seen[poster].push_back(text);
            if (++ran == kTotal)
                loop.quit();
        };
    };
    const auto text = [](std::size_t poster, int i) {
        return "block " + std::to_string(i) + " of poster " + std::to_string(poster) + ", carried across";
    };

    for (int i = 0; i < kDelayed; ++i)
        dispatch::Queue::main().asyncAfter(std::chrono::microseconds(250 * (i + 1)),
                                           block(kPosters, text(kPosters, i)));
    std::latch start(kPosters);
    std::vector<std::thread> posters;
    for (std::size_t p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            start.arrive_and_wait();
            for (int i = 0; i < kBlocks; ++i) {
                dispatch::Queue::main().async(block(p, text(p, i)));
                // Spread out, so that many posts find the GUI thread idle and wake it.
                if (i % 4 == 0)
                    std::this_thread::yield();
            }
        });
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    loop.exec();
    for (std::thread& poster : posters)
        poster.join();

    ASSERT_EQ(ran, kTotal);
    EXPECT_EQ(offTheGuiThread, 0);
    for (std::size_t p = 0; p <= kPosters; ++p) {
        const int count = p < kPosters ? kBlocks : kDelayed;
        ASSERT_EQ(seen[p].size(), static_cast<std::size_t>(count)) << "poster " << p;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(seen[p][static_cast<std::size_t>(i)], text(p, i)) << "poster " << p;
    }
}

} // namespace
