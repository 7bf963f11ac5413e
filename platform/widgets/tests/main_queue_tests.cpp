// The main queue drained by the Qt event loop: background work hands over to the GUI thread.
#include "platform/widgets/main_queue.h"

#include "platform/dispatch/queue.h"
#include "platform/promise/promise.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <thread>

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

} // namespace
