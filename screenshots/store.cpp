/*
 * Opens a controller over the store given on the command line, writes to that store, and pumps the
 * main queue and window events. writeToStore blocks the calling thread by running the main queue
 * until the background task has saved, then until the queue is idle. This way a screen drawn
 * afterwards reads what was written.
 */
#include "screenshots/store.h"

#include "index/controller/testing/local_controller.h"
#include "platform/dispatch/queue.h"

#include <QApplication>

#include <iostream>

namespace orvanta::screenshots {

std::unique_ptr<ProjectsController> openStore(const Shots& shots, std::string_view screens) {
    if (shots.storeFile().empty()) {
        std::cerr << "orvanta-screenshots: the " << screens << " need a store (--store)\n";
        return nullptr;
    }
    ProjectsStorageOptions options;
    options.storeFile = files::Path(shots.storeFile());
    return testing::localController(options, std::nullopt);
}

void writeToStore(ProjectsController& controller,
                  const std::function<void(persistence::ManagedObjectContext&)>& task) {
    bool written = false;
    // written is captured by reference and is only set after the task and the save.
    // runMainQueueUntil polls it, so the wait ends even when the save failed.
    controller.storage().persistentContainer().performBackgroundTask([&](persistence::ManagedObjectContext& context) {
        task(context);
        try {
            context.save();
        } catch (const std::exception& e) {
            std::cerr << "orvanta-screenshots: " << e.what() << "\n";
        }
        written = true;
    });
    dispatch::runMainQueueUntil([&] { return written; });
    dispatch::runMainQueueUntilIdle();
}

void runEventsAndMainQueue() {
    // Twenty rounds, because events and queued main-queue work can each schedule more of the
    // other.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        dispatch::runMainQueueUntilIdle();
    }
}

} // namespace orvanta::screenshots
