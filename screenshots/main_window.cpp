// The main window over the indexed examples: after 300 letters without a space were typed into
// its search field and once the field is cleared again, and at 800 x 500.
#include "app/main_window/coordinator_view_controller.h"
#include "app/main_window/main_window_controller.h"
#include "index/controller/testing/local_controller.h"
#include "platform/workspace/testing/recording_services.h"
#include "screenshots/store.h"

#include <QDir>
#include <QLineEdit>

#include <iostream>

namespace orvanta::screenshots {
namespace {

// The main window as the application makes it, over the program's store with the examples as its
// folder, its first indexing run ended. Nothing it opens leaves the program.
class MainWindow {
public:
    explicit MainWindow(const Shots& shots) {
        if (shots.storeFile().empty()) {
            std::cerr << "orvanta-screenshots: the main-window screens need a store (--store)\n";
            return;
        }
        ProjectsStorageOptions options;
        options.storeFile = files::Path(shots.storeFile());
        controller_ = testing::localController(options, files::Path(QDir::currentPath().toStdString()) / "examples");
        // The usage-data question, a modal sheet, stays away from the pictures.
        preferences_.registerDefaults();
        preferences_.setDataUsageReportingAsked(true);
        coordinator_ = new main_window::CoordinatorViewController(
            main_window::CoordinatorContext{*controller_, preferences_, center_, desktop_});
        window_ = std::make_unique<main_window::MainWindowController>(coordinator_, center_, desktop_);
        window_->show();
        dispatch::runMainQueueUntil([&] { return !coordinator_->isLoadingInProgress(); });
        runEventsAndMainQueue();
    }

    main_window::MainWindowController* window() const { return window_.get(); }

private:
    std::unique_ptr<ProjectsController> controller_;
    PreferencesImpl preferences_{defaults::UserDefaults::standard()};
    notifications::Center center_;
    workspace::testing::RecordingServices desktop_;
    main_window::CoordinatorViewController* coordinator_ = nullptr;
    std::unique_ptr<main_window::MainWindowController> window_;
};

void longSearch(Shots& shots) {
    const MainWindow main(shots);
    main_window::MainWindowController* window = main.window();
    if (!window)
        return;
    // Typed one letter at a time, as a user types them.
    for (int i = 0; i < 300; ++i)
        window->searchField()->insert(QStringLiteral("w"));
    runEventsAndMainQueue();
    shots.save(*window, QStringLiteral("main-window-long-search"));
    window->searchField()->clear();
    runEventsAndMainQueue();
    shots.save(*window, QStringLiteral("main-window-search-cleared"));
}

void small(Shots& shots) {
    const MainWindow main(shots);
    main_window::MainWindowController* window = main.window();
    if (!window)
        return;
    window->resize(800, 500);
    runEventsAndMainQueue();
    shots.save(*window, QStringLiteral("main-window-small"));
}

const Registration search{{"main-window-long-search",
                           "the main window after 300 letters without a space in its search field, then cleared",
                           longSearch}};
const Registration smallWindow{{"main-window-small", "the main window at 800 x 500", small}};

} // namespace
} // namespace orvanta::screenshots
