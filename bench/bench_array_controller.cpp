// A list of 10,000 stored items: re-filtering after a search keystroke (the list's predicate, in
// memory over the fetched content) and re-fetching after a save. A keystroke must stay within a frame
// (16 ms).
#include "app/lists/entity_list.h"
#include "index/model/model.h"
#include "platform/persistence/container.h"
#include "platform/widgets/array_controller.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace orvanta;
using namespace persistence;
namespace fs = std::filesystem;

constexpr int kItems = 10000;

std::unique_ptr<PersistentContainer> filledContainer() {
    const fs::path dir = fs::temp_directory_path() / ("bench-array-controller-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto container = std::make_unique<PersistentContainer>(kModelName, orvantaModel());
    container->setStoreDescription({(dir / "Orvanta.sqlite").string()});
    container->loadPersistentStores(nullptr);
    ManagedObjectContext& context = container->viewContext();
    const Date now = std::chrono::system_clock::now();
    static const char* const words[] = {"Weather", "Notes", "Camera", "Atlas", "Budget", "Chess", "Drift", "Echo"};
    for (int i = 0; i < kItems; ++i) {
        Project* p = insert<Project>(context);
        const std::string name = std::string(words[i % 8]) + "App" + std::to_string(i);
        p->setTitle(name);
        p->setPath("/home/dev/Developer/Group" + std::to_string(i % 40) + "/" + name + "/" + name + ".xcodeproj");
        if (i % 10 == 0)
            p->setComment("Prototype for the spring release, see the design notes");
        p->setLastUsedDate(now - std::chrono::seconds(i * 7 % 100000));
        p->setIsIgnored(i % 50 == 0);
    }
    context.save();
    return container;
}

// The item lists' own predicate for a search text, with the three ignore options on.
Predicate listPredicate(const std::string& text) {
    return lists::entityListPredicate(std::nullopt, {true, true, true}, text);
}

struct Fixture {
    std::unique_ptr<PersistentContainer> container = filledContainer();
    widgets::ArrayController controller;
    Fixture() {
        controller.setEntityName(XcodeEntity::entityName);
        controller.setSortDescriptors({{"lastUsedDate", false}});
        controller.setManagedObjectContext(&container->viewContext());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Alternates two texts, as typing and deleting one character does.
void refilter(benchmark::State& state, const std::string& a, const std::string& b) {
    Fixture& f = fixture();
    const Predicate first = listPredicate(a);
    const Predicate second = listPredicate(b);
    bool flip = false;
    for (auto _ : state) {
        f.controller.setFilterPredicate(flip ? first : second);
        flip = !flip;
        benchmark::DoNotOptimize(f.controller.arrangedObjects().size());
    }
    state.counters["arranged"] = static_cast<double>(f.controller.arrangedObjects().size());
}

// Three characters: only the three "contains" tests.
void BM_RefilterShortSearch(benchmark::State& state) {
    refilter(state, "not", "note");
}
BENCHMARK(BM_RefilterShortSearch)->Unit(benchmark::kMillisecond);

// Four characters or more that few titles contain: the edit distance runs for nearly every item.
void BM_RefilterFuzzySearch(benchmark::State& state) {
    refilter(state, "qwerty", "qwert");
}
BENCHMARK(BM_RefilterFuzzySearch)->Unit(benchmark::kMillisecond);

// Clearing the search: the base predicate only.
void BM_RefilterEmptySearch(benchmark::State& state) {
    Fixture& f = fixture();
    const Predicate base = key("isIgnored") == false;
    for (auto _ : state) {
        f.controller.setFilterPredicate(base);
        benchmark::DoNotOptimize(f.controller.arrangedObjects().size());
    }
}
BENCHMARK(BM_RefilterEmptySearch)->Unit(benchmark::kMillisecond);

// After a save: the content is fetched again from the view context.
void BM_RefetchAfterSave(benchmark::State& state) {
    Fixture& f = fixture();
    f.controller.setFilterPredicate(listPredicate("note"));
    for (auto _ : state) {
        f.controller.fetch();
        benchmark::DoNotOptimize(f.controller.arrangedObjects().size());
    }
}
BENCHMARK(BM_RefetchAfterSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
