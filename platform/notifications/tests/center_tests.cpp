// Tests of the notification centre: matching by name and sender, delivery thread, removal.
#include "platform/notifications/center.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using notifications::Center;
using notifications::Notification;

TEST(NotificationCenter, MatchesByNameAndSender) {
    Center center;
    int senderA = 0, senderB = 0;
    std::vector<std::string> seen;
    // Observers are called in the order they were added, so posting "changed" from senderA gives
    // "any changed", "from A", "all changed". From senderB the observer bound to senderA is
    // skipped, and "other" reaches only the observer with the empty name.
    center.addObserver("changed", nullptr, nullptr,
                       [&](const Notification& n) { seen.push_back("any " + n.name); });
    center.addObserver("changed", &senderA, nullptr, [&](const Notification&) { seen.push_back("from A"); });
    center.addObserver("", nullptr, nullptr, [&](const Notification& n) { seen.push_back("all " + n.name); });
    center.post("changed", &senderA);
    center.post("changed", &senderB);
    center.post("other");
    EXPECT_EQ(seen, (std::vector<std::string>{"any changed", "from A", "all changed", "any changed",
                                              "all changed", "all other"}));
}

TEST(NotificationCenter, CarriesUserInfo) {
    Center center;
    std::vector<int> ids;
    center.addObserver("saved", nullptr, nullptr, [&](const Notification& n) {
        ids = std::any_cast<std::vector<int>>(n.userInfo.at("inserted"));
    });
    center.post("saved", nullptr, {{"inserted", std::vector<int>{1, 2}}});
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

TEST(NotificationCenter, ObserversWithAQueueRunThereAfterThePost) {
    Center center;
    dispatch::setMainThread();
    bool onMain = false;
    bool ran = false;
    center.addObserver("localPreferencesChanged", nullptr, &dispatch::Queue::main(),
                       [&](const Notification&) {
                           ran = true;
                           onMain = dispatch::isMainThread();
                       });
    // The post on the other thread returns without running the block, which is only queued on the
    // main queue and runs when that queue is drained.
    std::thread([&] { center.post("localPreferencesChanged"); }).join();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onMain);
}

TEST(NotificationCenter, RemovedObserversAreNotCalledEvenWhenAlreadyQueued) {
    Center center;
    int calls = 0;
    auto token =
        center.addObserver("n", nullptr, &dispatch::Queue::main(), [&](const Notification&) { ++calls; });
    // This delivery is queued before the removal, so when the main queue runs it the token is no
    // longer registered and the block is skipped.
    center.post("n");
    center.removeObserver(token);
    center.post("n");
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_EQ(calls, 0);
    {
        // The Observation removes the registration at the end of this scope, so the post after the
        // scope counts nothing and calls ends at 1.
        notifications::Observation scoped(
            center, center.addObserver("n", nullptr, nullptr, [&](const Notification&) { ++calls; }));
        center.post("n");
    }
    center.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, BlocksMayChangeObserversWhilePosting) {
    Center center;
    int calls = 0;
    Center::Token self = 0;
    // self is assigned before the first post, so the block removes its own registration and the
    // nested post finds no observer; calls stays 1.
    self = center.addObserver("once", nullptr, nullptr, [&](const Notification&) {
        ++calls;
        center.removeObserver(self);
        center.post("once");
    });
    center.post("once");
    EXPECT_EQ(calls, 1);
}

} // namespace
