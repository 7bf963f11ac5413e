// A search keystroke over 10,000 projects, in an item list and in the quick-search window: the
// predicate is made again and the rows are filtered again, table, placeholder and window height
// included. It must stay within a frame (16 ms).
#include "app/lists/entity_list.h"
#include "app/search/global_search_window_controller.h"
#include "app/ui/views.h"
#include "item_store.h"
#include "index/preferences.h"
#include "platform/widgets/array_controller.h"
#include "platform/workspace/testing/recording_services.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace orvanta;

constexpr int kItems = 10000;

struct Fixture {
    bench::ItemStoreFolder folder{"bench-item-list"};
    std::unique_ptr<ProjectsController> controller;
    std::unique_ptr<PreferencesImpl> preferences;
    std::unique_ptr<lists::XcodeEntityViewController> list;
    workspace::testing::RecordingServices services;
    std::unique_ptr<search::GlobalSearchWindowController> quickSearch;

    Fixture() {
        controller = folder.openStore(std::nullopt);
        preferences = std::make_unique<PreferencesImpl>(defaults::UserDefaults::standard());
        preferences->registerDefaults();

        persistence::ManagedObjectContext& context = controller->storage().persistentContainer().viewContext();
        const std::vector<Project*> projects = bench::insertProjects(context, kItems);
        for (std::size_t i = 0; i < projects.size(); ++i) {
            if (i % 10 == 0)
                projects[i]->setComment(std::string("Prototype for the spring release, see the design notes"));
            projects[i]->setIsIgnored(i % 50 == 0);
        }
        context.save();
        list = std::make_unique<lists::XcodeEntityViewController>(
            *controller, *preferences, "Projects", lists::XcodeEntityViewProvider::of<Project>("ProjectTableCellView"));
        list->resize(600, 800);
        list->arrayController().fetch();
        quickSearch = std::make_unique<search::GlobalSearchWindowController>(*controller, services);
        quickSearch->arrayController().fetch();
    }
    ~Fixture() {
        quickSearch.reset();
        list.reset();
        controller.reset();
    }
};

// Made on first use and dropped before the application ends, so that the list's timers stop on
// the thread that started them.
std::unique_ptr<Fixture> theFixture;

Fixture& fixture() {
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

// Alternates two texts, as typing and deleting one character does.
void keystrokes(benchmark::State& state, const char* a, const char* b) {
    Fixture& f = fixture();
    bool flip = false;
    for (auto _ : state) {
        f.list->setSearchText(std::string(flip ? a : b));
        flip = !flip;
        benchmark::DoNotOptimize(f.list->entitiesCount());
    }
    state.counters["rows"] = f.list->entitiesCount();
}

void BM_ListKeystrokeShort(benchmark::State& state) { keystrokes(state, "not", "note"); }
BENCHMARK(BM_ListKeystrokeShort)->Unit(benchmark::kMillisecond);

// Four characters or more that few titles contain: the close-title match runs for nearly every item.
void BM_ListKeystrokeFuzzy(benchmark::State& state) { keystrokes(state, "qwerty", "qwert"); }
BENCHMARK(BM_ListKeystrokeFuzzy)->Unit(benchmark::kMillisecond);

// The quick-search window: its own predicate, its result list and its height.
void quickSearchKeystrokes(benchmark::State& state, const char* a, const char* b) {
    Fixture& f = fixture();
    bool flip = false;
    for (auto _ : state) {
        f.quickSearch->setSearchTerm(flip ? a : b);
        flip = !flip;
        benchmark::DoNotOptimize(f.quickSearch->heightConstant());
    }
    state.counters["rows"] = static_cast<double>(f.quickSearch->arrayController().arrangedObjects().size());
}

void BM_QuickSearchKeystrokeShort(benchmark::State& state) { quickSearchKeystrokes(state, "not", "note"); }
BENCHMARK(BM_QuickSearchKeystrokeShort)->Unit(benchmark::kMillisecond);

void BM_QuickSearchKeystrokeFuzzy(benchmark::State& state) { quickSearchKeystrokes(state, "qwerty", "qwert"); }
BENCHMARK(BM_QuickSearchKeystrokeFuzzy)->Unit(benchmark::kMillisecond);

// A repaint of a screenful of rows, as hovering, selecting or scrolling asks for, with what the
// paint sets off (the placing of the rows' App Store buttons). It must stay well within a frame.
void BM_ListRepaint(benchmark::State& state) {
    Fixture& f = fixture();
    f.list->setSearchText(std::nullopt);
    f.list->show();
    QWidget* viewport = f.list->tableView()->viewport();
    QApplication::processEvents();
    for (auto _ : state) {
        viewport->repaint();
        QApplication::processEvents();
    }
    f.list->hide();
}
BENCHMARK(BM_ListRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFixture.reset();
    return 0;
}
