// The index store: saving 10,000 items with 20 targets each in one background context, fetching
// them all with a predicate and a sort, and merging a save into the view context.
#include "index/model/model.h"
#include "platform/dispatch/queue.h"
#include "platform/notifications/center.h"
#include "platform/persistence/container.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace orvanta;
using namespace persistence;
namespace fs = std::filesystem;

// 10,000 projects with 20 targets each give 210,000 records per store, the figure reported in the
// records and lookups counters.
constexpr int kItems = 10000;
constexpr int kTargets = 20;

fs::path benchFolder() {
    // The process id keeps successive or concurrent runs in separate folders; create_directories
    // does nothing when the folder already exists.
    const fs::path dir = fs::temp_directory_path() / ("bench-store-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

std::unique_ptr<PersistentContainer> openFresh(const std::string& name) {
    const fs::path file = benchFolder() / name;
    // Removes the database and its WAL and shared-memory side files so every store starts empty;
    // fs::remove returns false without throwing when a file is absent.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    auto container = std::make_unique<PersistentContainer>(kModelName, orvantaModel());
    container->setStoreDescription({file.string()});
    container->loadPersistentStores(nullptr);
    return container;
}

// What an import writes for one project and its targets.
void insertItems(ManagedObjectContext& context) {
    // One timestamp serves all records, so dates differ only by the offsets below; lastUsedDate
    // steps by 7 s modulo 100,000 s, so i = 20,000 gives 40,000 s before now and the sort order
    // does not follow i.
    const Date now = std::chrono::system_clock::now();
    for (int i = 0; i < kItems; ++i) {
        Project* p = insert<Project>(context);
        const std::string name = "Project" + std::to_string(i);
        p->setPath("/Users/dev/Developer/" + name + "/" + name + ".xcodeproj");
        p->setTitle(name);
        p->setCreationDate(now - std::chrono::hours(i));
        p->setModificationDate(now - std::chrono::minutes(i));
        p->setLastUsedDate(now - std::chrono::seconds(i * 7 % 100000));
        p->setIOSDeployment("15.0");
        p->setProductBundleIdentifier("com.example." + name);
        p->setAggregatedSearchTerm(
            "com.apple.product-type.applicationcom.apple.product-type.bundle.unit-test");
        for (int t = 0; t < kTargets; ++t) {
            Target* target = insert<Target>(context);
            // Uuids are unique across the store: project 3's target 5 gets the suffix 65 (3 × 20 +
            // 5), which the reimport benchmark looks up again.
            target->setUuid("0123456789ABCDEF" + std::to_string(i * kTargets + t));
            target->setInsertionDate(now);
            target->setName(name + "Target" + std::to_string(t));
            target->setProductName(name + "Target" + std::to_string(t));
            // Only the first target of each project is an application; the other 19 are unit-test
            // bundles.
            target->setProductType(t == 0 ? "com.apple.product-type.application"
                                          : "com.apple.product-type.bundle.unit-test");
            target->setProductTypeExtension(t == 0 ? "app" : "xctest");
            target->setLanguage("xcode.lang.swift");
            target->setIOSDeployment("15.0");
            target->setProductBundleIdentifier("com.example." + name + ".t" + std::to_string(t));
            p->addTargetsObject(target);
        }
    }
}

Predicate listPredicate() {
    // Keeps items not marked ignored whose path contains none of the three dependency or build
    // folders.
    return key("isIgnored") == false && !key("path").contains("/Carthage/Checkouts", true) &&
           !key("path").contains("/Pods", true) && !key("path").contains("/DerivedData", true);
}

// Times `timed` on a new context of a new store after `prepare`, for each iteration.
template <class Prepare, class Timed>
void timeOnNewStore(benchmark::State& state, const char* name, Prepare prepare, Timed timed) {
    // Store creation, preparation and teardown run with timing paused, so each iteration measures
    // only `timed` on a fresh store.
    for (auto _ : state) {
        state.PauseTiming();
        auto container = openFresh(name);
        auto context = container->newBackgroundContext();
        prepare(*context);
        state.ResumeTiming();
        timed(*context);
        state.PauseTiming();
        // The context goes before its container, and the main queue is drained afterwards so work
        // posted during the iteration does not run inside the next timed part.
        context.reset();
        container.reset();
        dispatch::runMainQueueUntilIdle();
        state.ResumeTiming();
    }
    state.counters["records"] = kItems * (kTargets + 1);
}

void BM_InsertInOneContext(benchmark::State& state) {
    // Preparation is empty, so only creating the objects in memory is timed, with no save.
    timeOnNewStore(
        state, "insert.sqlite", [](ManagedObjectContext&) {}, insertItems);
}

void BM_SaveTenThousandItemsWithTwentyTargets(benchmark::State& state) {
    // Here insertion is untimed and only the save that writes the 210,000 records is measured.
    timeOnNewStore(state, "save.sqlite", insertItems, [](ManagedObjectContext& c) { c.save(); });
}

std::unique_ptr<PersistentContainer>& filledStore() {
    // Built once per process on first use and shared by the two fetch benchmarks, which only read
    // it.
    static std::unique_ptr<PersistentContainer> container = [] {
        auto c = openFresh("filled.sqlite");
        auto context = c->newBackgroundContext();
        insertItems(*context);
        context->save();
        return c;
    }();
    return container;
}

void BM_FetchAllWithPredicateAndSort(benchmark::State& state) {
    auto& container = filledStore();
    auto request = XcodeEntity::fetchRequest();
    request.predicate = listPredicate();
    request.sortDescriptors = {{"lastUsedDate", false}};
    std::size_t count = 0;
    for (auto _ : state) {
        // A new context each time: every record is read and made into an object.
        auto context = container->newBackgroundContext();
        count = context->fetch(request).size();
        benchmark::DoNotOptimize(count);
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    // Reports the object count of the last iteration; every iteration fetches the same unchanged
    // store.
    state.counters["objects"] = static_cast<double>(count);
}

void BM_RefetchInTheViewContext(benchmark::State& state) {
    auto& container = filledStore();
    auto request = XcodeEntity::fetchRequest();
    request.predicate = listPredicate();
    request.sortDescriptors = {{"lastUsedDate", false}};
    ManagedObjectContext& view = container->viewContext();
    // A first fetch outside the loop fills the view context, so the loop measures repeat fetches
    // of objects it already holds.
    view.fetch(request);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.fetch(request).size());
}

void BM_MergeSaveIntoTheViewContext(benchmark::State& state) {
    auto container = openFresh("merge.sqlite");
    {
        auto context = container->newBackgroundContext();
        insertItems(*context);
        context->save();
    }
    ManagedObjectContext& view = container->viewContext();
    const auto held = view.fetch(XcodeEntity::fetchRequest()); // the view context holds every item
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SaveNotification saved;
        // The observer copies the save's change set out of the notification's userInfo; it is
        // registered only around this save and removed before timing resumes, so only the merge is
        // measured.
        const auto token = notifications::Center::defaultCenter().addObserver(
            didSaveNotification, nullptr, nullptr, [&](const notifications::Notification& n) {
                saved = *std::any_cast<std::shared_ptr<const SaveNotification>>(n.userInfo.at(changesKey));
            });
        auto context = container->newBackgroundContext();
        // A new round number gives every item a comment that differs from the last round's, so the
        // check after the merge can tell whether the held objects were refreshed.
        ++round;
        for (XcodeEntity* e : context->fetch(XcodeEntity::fetchRequest()))
            e->setComment("round " + std::to_string(round));
        context->save();
        notifications::Center::defaultCenter().removeObserver(token);
        state.ResumeTiming();
        view.mergeChanges(saved);
        state.PauseTiming();
        // A mismatch on the first held item reports an error for this benchmark.
        if (held.front()->comment() != "round " + std::to_string(round))
            state.SkipWithError("the view context was not refreshed");
        dispatch::runMainQueueUntilIdle();
        state.ResumeTiming();
    }
    state.counters["refreshed"] = static_cast<double>(held.size());
}

// A second import of the same items: each is looked up by its path and updated, its targets by
// uuid and project, all in one context, and saved.
void BM_FindOrInsertEveryStoredItemAndSave(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The store is rebuilt and filled on each iteration while timing is paused, because the
        // timed part changes every title.
        auto container = openFresh("reimport.sqlite");
        {
            auto first = container->newBackgroundContext();
            insertItems(*first);
            first->save();
        }
        auto context = container->newBackgroundContext();
        const Date now = std::chrono::system_clock::now();
        state.ResumeTiming();
        // The timed part starts with a fetch of every stored project before the lookups, and its
        // result is kept until after the save.
        const auto stored = context->fetch(Project::fetchRequest());
        for (int i = 0; i < kItems; ++i) {
            const std::string name = "Project" + std::to_string(i);
            Project* p = findOrInsert<Project>(
                key("path") == "/Users/dev/Developer/" + name + "/" + name + ".xcodeproj", *context);
            p->setTitle(name + " again");
            const auto existing = p->targets();
            for (int t = 0; t < kTargets; ++t) {
                // Targets are matched on both uuid and owning project; 20 lookups per project plus
                // one for the project make the 210,000 lookups counted.
                Target* target = findOrInsert<Target>(key("uuid") == "0123456789ABCDEF" +
                                                                         std::to_string(i * kTargets + t) &&
                                                          key("project") == p,
                                                      *context);
                target->setInsertionDate(now);
                p->addTargetsObject(target);
            }
        }
        context->save();
        benchmark::DoNotOptimize(stored.size());
        state.PauseTiming();
        context.reset();
        container.reset();
        dispatch::runMainQueueUntilIdle();
        state.ResumeTiming();
    }
    state.counters["lookups"] = kItems * (kTargets + 1);
}

// Fixed iteration counts keep runs short, since each iteration builds or rewrites a 210,000-record
// store; the reimport, which also fills a store first, runs once.
BENCHMARK(BM_InsertInOneContext)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveTenThousandItemsWithTwentyTargets)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindOrInsertEveryStoredItemAndSave)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FetchAllWithPredicateAndSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefetchInTheViewContext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeSaveIntoTheViewContext)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
