// Throughput of the whole project-file read (parse, decode, store, resolve, parents), one thread and all
// cores.
#include "allocation_counter.h"
#include "generated_project.h"

#include "platform/plist/reader.h"
#include "project-file/core/pbxproj.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

void readBench(benchmark::State& state, const std::string& bytes) {
    if (bytes.empty()) {
        state.SkipWithError("input not found");
        return;
    }
    const loomfile::ReadOptions options{static_cast<std::size_t>(state.range(0))};
    const files::Path path("/bench/App.xcodeproj/project.pbxproj");
    try {
        for (auto _ : state) {
            auto document = loomfile::PBXProj::fromBytes(bytes, path, options);
            benchmark::DoNotOptimize(document);
        }
        // One more read, counted: allocations per object, and the most memory the read held at
        // once (the document included) against the file's size.
        bench::startCounting();
        const std::size_t objects = loomfile::PBXProj::fromBytes(bytes, path, options)->objects()->size();
        const bench::AllocationCount count = bench::counted();
        state.counters["allocs/object"] = static_cast<double>(count.calls) / static_cast<double>(objects);
        state.counters["peak/file"] = static_cast<double>(count.peakBytes) / static_cast<double>(bytes.size());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

// The largest real file, iTerm2's, holds a class the package does not know, so WebKit's leads.
// Argument: threads (1: one thread; 0: chosen by size; 8: parse and decode on eight threads).
void BM_ReadWebKit(benchmark::State& state) {
    static const std::string bytes =
        bench::corpusFile("apple-oss-distributions__WebKit2__WebKit.xcodeproj__project.pbxproj");
    readBench(state, bytes);
}
BENCHMARK(BM_ReadWebKit)->Arg(1)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadPocketCasts(benchmark::State& state) {
    static const std::string bytes =
        bench::corpusFile("Automattic__pocket-casts-ios__podcasts.xcodeproj__project.pbxproj");
    readBench(state, bytes);
}
BENCHMARK(BM_ReadPocketCasts)->Arg(1)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadDuckDuckGo(benchmark::State& state) {
    static const std::string bytes =
        bench::corpusFile("duckduckgo__iOS__DuckDuckGo-iOS.xcodeproj__project.pbxproj");
    readBench(state, bytes);
}
BENCHMARK(BM_ReadDuckDuckGo)->Arg(1)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadGenerated100k(benchmark::State& state) {
    static const std::string bytes = bench::generatedProject(100000);
    readBench(state, bytes);
}
BENCHMARK(BM_ReadGenerated100k)->Arg(1)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
