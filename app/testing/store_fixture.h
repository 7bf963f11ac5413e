// Test support for the windows: a projects controller over a store in a fresh folder per test,
// with the defaults and the group container of the test kept in that folder too.
#pragma once

#include "index/controller/projects_controller.h"
#include "index/controller/testing/store_folder_fixture.h"
#include "platform/dispatch/queue.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

class StoreFixture : public StoreFolderFixture<ProjectsController> {
protected:
    /// The controller over the test's store (made on first use), with `tree_` as its root folder
    /// unless `withFolder` is false.
    ProjectsController& controller(bool withFolder = true) {
        if (!controller_) {
            controller_ = localController(storeOptions(1), withFolder ? std::optional<files::Path>(tree_)
                                                                      : std::nullopt);
        }
        return *controller_;
    }

    persistence::ManagedObjectContext& view() { return controller().storage().persistentContainer().viewContext(); }

    /// Runs a background task on the store and waits until its save reached the view context.
    void perform(const std::function<void(persistence::ManagedObjectContext&)>& task) {
        controller();
        performOnStore(task);
    }

    /// The project's examples copied into the root folder and indexed as Orvanta indexes them.
    /// Call it through ASSERT_NO_FATAL_FAILURE: a run that does not end fails the test.
    void indexExamples() {
        std::filesystem::copy(std::filesystem::path(ORVANTA_SOURCE_DIR) / "examples", tree_.native(),
                              std::filesystem::copy_options::recursive);
        bool indexed = false;
        controller().update().ensure([&] { indexed = true; });
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return indexed; }, std::chrono::seconds(60)));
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

};

} // namespace orvanta::testing
