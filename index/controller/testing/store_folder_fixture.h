// Test support shared by the index's and the windows' tests: a folder per test that holds the tree
// to index, the store, and the test's own defaults and group container; a controller over that store
// of the fixture's own kind, dropped before the folder goes.
#pragma once

#include "index/controller/projects_controller.h"
#include "index/controller/testing/local_controller.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/testing/folder_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orvanta::testing {

template <class Controller> class StoreFolderFixture : public files::testing::FolderFixture {
protected:
    void SetUp() override {
        FolderFixture::SetUp();
        // Defaults, the group container and the logs of this test stay in its folder.
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").string().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").string().c_str(), 1);
        tree_ = root_ / "Dev";
        tree_.mkpath();
        storeFile_ = root_ / "store" / "Orvanta.sqlite";
    }
    void TearDown() override {
        dropController();
        FolderFixture::TearDown();
    }

    /// Lets a run still under way end, then drops the controller and lets the main queue finish
    /// what it left there. The run's later steps are queued on the main queue and use the
    /// controller and its storage, so they must not outlive them (a window test may end while the
    /// run its window started is still going).
    void dropController() {
        if (controller_) {
            EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return !controller_->isUpdating(); },
                                                    std::chrono::seconds(60)))
                << "the indexing run did not end";
        }
        controller_.reset();
        dispatch::runMainQueueUntilIdle();
    }

    /// The options of this test's store, with `threads` opening threads (0: as many as the
    /// storage chooses).
    ProjectsStorageOptions storeOptions(std::size_t threads = 0) const {
        ProjectsStorageOptions options;
        options.storeFile = storeFile_;
        options.openingThreads = threads;
        return options;
    }

    /// Runs a background task on the controller's store and waits until its save reached the view
    /// context.
    void performOnStore(const std::function<void(persistence::ManagedObjectContext&)>& task) {
        ASSERT_NE(controller_, nullptr);
        // Set on the store's background thread, read on this one.
        std::atomic<bool> done = false;
        controller_->storage().persistentContainer().performBackgroundTask(
            [&](persistence::ManagedObjectContext& context) {
                task(context);
                done = true;
            });
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done.load(); }));
        dispatch::runMainQueueUntilIdle();
    }

    files::Path tree_;
    files::Path storeFile_;
    std::unique_ptr<Controller> controller_;
};

} // namespace orvanta::testing
