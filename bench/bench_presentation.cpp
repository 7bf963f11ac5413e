// Benchmarks of what the lists compute per row and per keystroke: fuzzy title distances, the home
// folder as "~", tag colours, git branches, platform lists, and the App Store cache's file form.
#include "index/appstore/projects_store_info.h"
#include "index/model/model.h"
#include "index/presentation/cover.h"
#include "index/support/color.h"
#include "index/support/text.h"
#include "platform/persistence/container.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A search text against a list title, as the quick search compares them.
void BM_LevenshteinASCII(benchmark::State& state) {
    // The same pair of texts each time, so this times one distance call on plain ASCII.
    for (auto _ : state)
        benchmark::DoNotOptimize(orvanta::levenshteinDistance("OrbitTracker", "Orbit Tracker macOS"));
}
BENCHMARK(BM_LevenshteinASCII);

// The same kind of comparison with non-ASCII letters, partly written as escaped UTF-8 bytes, so
// multi-byte input is timed.
void BM_LevenshteinUnicode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            orvanta::levenshteinDistance("Café Ökonom", "Cafe\xCC\x81 O\xCC\x88konomie"));
}
BENCHMARK(BM_LevenshteinUnicode);

void BM_CollapsingTilde(benchmark::State& state) {
    // The home folder is given explicitly, so the result does not depend on the machine running
    // the benchmark.
    const std::optional<files::Path> home = files::Path("/Users/developer");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            orvanta::collapsingTildeInPath("/Users/developer/Developer/Orbit/Orbit.xcodeproj", home));
}
BENCHMARK(BM_CollapsingTilde);

void BM_HexColourRoundTrip(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(orvanta::Color::fromHex("#5AC8FA").hexString());
}
BENCHMARK(BM_HexColourRoundTrip);

// One row's branch badge: find ".git" one folder up and read "HEAD".
void BM_BranchName(benchmark::State& state) {
    // The process id in the folder's name keeps concurrent runs apart, and the tree is built once
    // before timing.
    const fs::path dir = fs::temp_directory_path() / ("bench-branch-" + std::to_string(::getpid()));
    fs::create_directories(dir / ".git");
    fs::create_directories(dir / "App");
    // The project path lies inside App, one folder below the one that holds .git.
    std::ofstream(dir / ".git/HEAD") << "ref: refs/heads/main\n";
    const std::string path = (dir / "App/App.xcodeproj").string();
    for (auto _ : state) {
        // Every iteration searches for the .git folder again and reads HEAD again, so the file
        // read is part of the time.
        const auto git = orvanta::gitDirectoryAround(path);
        benchmark::DoNotOptimize(orvanta::branchNameIn(*git));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_BranchName);

// A project of 50 targets in a store: its platform list and product identifiers, as a row draws them.
void BM_PlatformsListOf50Targets(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("bench-platforms-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The container lives in an inner scope, so it is destroyed before remove_all deletes the
        // store's folder.
        persistence::PersistentContainer container(orvanta::kModelName, orvanta::orvantaModel());
        container.setStoreDescription({(dir / "Orvanta.sqlite").string()});
        container.loadPersistentStores(nullptr);
        auto context = container.newBackgroundContext();
        auto* project = context->insert<orvanta::Project>();
        project->setMacOSDeployment("11.0");
        project->setProductBundleIdentifier("com.example.app");
        for (int i = 0; i < 50; ++i) {
            auto* t = context->insert<orvanta::Target>();
            // Insertion dates run from 0 to 49 seconds, one per target.
            t->setInsertionDate(persistence::Date(std::chrono::seconds(i)));
            t->setIOSDeployment("14.0");
            // Every third index (0, 3, …, 48) adds watchOS, which is 17 of the 50 targets.
            if (i % 3 == 0)
                t->setWatchOSDeployment("7.0");
            // i % 10 yields ten identifiers, each shared by five targets, so the aggregation sees
            // duplicates.
            t->setProductBundleIdentifier("com.example.app.t" + std::to_string(i % 10));
            project->addTargetsObject(t);
        }
        for (auto _ : state) {
            benchmark::DoNotOptimize(project->aggregatedPlatforms());
            benchmark::DoNotOptimize(project->aggregatedProductIdentifiers());
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_PlatformsListOf50Targets);

// Entries are keyed by bundle identifier; i = 7 gives "com.example.application7" with a store
// address ending in "/id100007".
orvanta::ProjectsStoreInfo::Map cacheOf(int n) {
    orvanta::ProjectsStoreInfo::Map map;
    for (int i = 0; i < n; ++i) {
        const std::string id = "com.example.application" + std::to_string(i);
        map[id] = {id,
                   "https://apps.apple.com/app/application-" + std::to_string(i) + "/id" +
                       std::to_string(100000 + i),
                   "Application " + std::to_string(i)};
    }
    return map;
}

void BM_CacheEncode(benchmark::State& state) {
    const auto map = cacheOf(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = orvanta::ProjectsStoreInfo::encode(map);
        // Each iteration encodes the same map, so the size from the last one holds for all of
        // them.
        bytes = json.size();
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CacheEncode)->Arg(1000);

void BM_CacheDecode(benchmark::State& state) {
    // Decoding input comes from encode itself, so the text is in the form the cache writes.
    const std::string json = orvanta::ProjectsStoreInfo::encode(cacheOf(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(orvanta::ProjectsStoreInfo::decode(json));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_CacheDecode)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
