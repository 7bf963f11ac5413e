// Test support for the windows: a projects controller over a store in a fresh folder per test,
// with the defaults and the group container of the test kept in that folder too.
#pragma once

#include "index/controller/projects_controller.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/testing/folder_fixture.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace orvanta::testing {

/// Lets Qt's event loop and the main queue run until the condition holds; false on time-out.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        dispatch::drainMainQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Lets both loops run for a while, for checks that something does not happen.
inline void settle(std::chrono::milliseconds time = std::chrono::milliseconds(100)) {
    waitUntil([] { return false; }, time);
}

class StoreFixture : public files::testing::FolderFixture {
protected:
    void SetUp() override {
        FolderFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").string().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").string().c_str(), 1);
        tree_ = root_ / "Dev";
        tree_.mkpath();
        storeFile_ = root_ / "store" / "Orvanta.sqlite";
    }
    void TearDown() override {
        controller_.reset();
        dispatch::runMainQueueUntilIdle();
        FolderFixture::TearDown();
    }

    /// The controller over the test's store (made on first use), with `tree_` as its root folder
    /// unless `withFolder` is false.
    ProjectsController& controller(bool withFolder = true) {
        if (!controller_) {
            ProjectsStorageOptions options;
            options.storeFile = storeFile_;
            options.openingThreads = 1;
            controller_ = std::make_unique<ProjectsController>(
                std::make_unique<MetadataQuery>(MetadataQuery::defaultSearchString,
                                                std::vector<std::string>{MetadataQuery::localComputerScope},
                                                std::vector<std::string>{}),
                std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), options),
                std::make_unique<FolderURLProvider>(withFolder ? std::optional<files::Path>(tree_)
                                                               : std::nullopt),
                nullptr);
        }
        return *controller_;
    }

    persistence::ManagedObjectContext& view() { return controller().storage().persistentContainer().viewContext(); }

    /// Runs a background task on the store and waits until its save reached the view context.
    void perform(const std::function<void(persistence::ManagedObjectContext&)>& task) {
        bool done = false;
        controller().storage().persistentContainer().performBackgroundTask(
            [&](persistence::ManagedObjectContext& context) {
                task(context);
                done = true;
            });
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done; }));
        dispatch::runMainQueueUntilIdle();
    }

    /// A tag saved in the store, with its name, colour and insertion order.
    void addTag(const std::optional<std::string>& name, const std::optional<std::string>& color, int order) {
        perform([&](persistence::ManagedObjectContext& context) {
            Tag* tag = context.insert<Tag>();
            tag->setName(name);
            tag->setColor(color);
            tag->setInsertionDate(persistence::Date(std::chrono::seconds(1000 + order)));
            context.save();
        });
    }

    files::Path tree_;
    files::Path storeFile_;
    std::unique_ptr<ProjectsController> controller_;
};

} // namespace orvanta::testing
