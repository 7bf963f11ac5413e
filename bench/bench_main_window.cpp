// Launch over a store of 10,000 items: the main window is built, shown and its Projects list
// filled. The window must show filled within a second of launch.
#include "app/lists/content_view_controller.h"
#include "app/main_window/coordinator_view_controller.h"
#include "app/main_window/main_window_controller.h"
#include "item_store.h"
#include "index/preferences.h"
#include "platform/dispatch/queue.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/main_queue.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace orvanta;
namespace fs = std::filesystem;

constexpr int kItems = 10000;

struct Fixture {
    bench::ItemStoreFolder folder{"bench-main-window"};
    std::unique_ptr<ProjectsController> controller;
    std::unique_ptr<PreferencesImpl> preferences;

    /// A controller over the stored items, as the application makes its own at launch.
    std::unique_ptr<ProjectsController> openStore() const {
        return folder.openStore(files::Path((folder.path() / "Dev").string()));
    }

    Fixture() {
        fs::create_directories(folder.path() / "Dev");
        controller = openStore();
        preferences = std::make_unique<PreferencesImpl>(defaults::UserDefaults::standard());

        persistence::ManagedObjectContext& context = controller->storage().persistentContainer().viewContext();
        bench::insertProjects(context, kItems);
        context.save();
        controller.reset();
        dispatch::runMainQueueUntilIdle();
    }
    ~Fixture() { controller.reset(); }
};

std::unique_ptr<Fixture> theFixture;

// From the store's opening to the window on screen with its first rows painted. The indexing run the window
// starts is left pending: it runs in the background in the application and is not part of what
// the user waits for.
void BM_LaunchToFilledWindow(benchmark::State& state) {
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    Fixture& f = *theFixture;
    std::size_t rows = 0;
    for (auto _ : state) {
        f.controller = f.openStore();
        auto* coordinator = new main_window::CoordinatorViewController(main_window::CoordinatorContext{
            *f.controller, *f.preferences, notifications::Center::defaultCenter(), workspace::Services::shared()});
        coordinator->indexingRun = [] { return promise::Promise<ProjectsStorage::Response>::pending().first; };
        auto window = std::make_unique<main_window::MainWindowController>(coordinator);
        window->show();
        lists::XcodeEntityViewController& list =
            coordinator->contentViewController()->contentController(lists::GlobalContentType::projects);
        while (list.arrayController().arrangedObjects().size() < static_cast<std::size_t>(kItems)) {
            QApplication::processEvents();
            dispatch::drainMainQueue();
        }
        window->repaint();
        QApplication::processEvents();
        rows = list.arrayController().arrangedObjects().size();
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        dispatch::drainMainQueue();
        f.controller.reset();
        dispatch::drainMainQueue();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LaunchToFilledWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    widgets::runMainQueueInEventLoop(&application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFixture.reset();
    return 0;
}
