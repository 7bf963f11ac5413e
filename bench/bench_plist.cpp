// Throughput of the property-list readers on real project files and on a large generated one.
#include "generated_project.h"

#include "platform/plist/reader.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

// First argument: parsing threads (1: one thread; 0: all cores). Second: 1 to parse into the
// document of nodes that the project-file reader uses, 0 into self-contained values.
void parseBench(benchmark::State& state, const std::string& bytes) {
    if (bytes.empty()) {
        state.SkipWithError("input not found");
        return;
    }
    const auto threads = static_cast<std::size_t>(state.range(0));
    // A project file's objects, split where Xcode begins an entry, as the project-file reader asks.
    const plist::ParseOptions options{threads, plist::SplitDictionary{"objects", "\t\t"}};
    for (auto _ : state) {
        if (state.range(1) == 1) {
            plist::Document document = plist::parseDocument(bytes, options);
            benchmark::DoNotOptimize(document);
        } else {
            plist::Value value = plist::parse(bytes, options);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

void BM_ParseITerm2(benchmark::State& state) {
    static const std::string bytes = bench::corpusFile("gnachman__iTerm2__iTerm2.xcodeproj__project.pbxproj");
    parseBench(state, bytes);
}
BENCHMARK(BM_ParseITerm2)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseWebKit(benchmark::State& state) {
    static const std::string bytes =
        bench::corpusFile("apple-oss-distributions__WebKit2__WebKit.xcodeproj__project.pbxproj");
    parseBench(state, bytes);
}
BENCHMARK(BM_ParseWebKit)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParsePocketCasts(benchmark::State& state) {
    static const std::string bytes =
        bench::corpusFile("Automattic__pocket-casts-ios__podcasts.xcodeproj__project.pbxproj");
    parseBench(state, bytes);
}
BENCHMARK(BM_ParsePocketCasts)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseGenerated100k(benchmark::State& state) {
    static const std::string bytes = bench::generatedProject(100000);
    parseBench(state, bytes);
}
BENCHMARK(BM_ParseGenerated100k)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
