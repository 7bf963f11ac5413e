// Opening whole bundles and reading workspaces, breakpoint lists and configuration files: real corpus
// inputs and large generated ones.
#include "platform/fs/path.h"
#include "project-file/bundle/breakpoint_list.h"
#include "project-file/bundle/loomfile.h"
#include "project-file/bundle/workspace.h"
#include "project-file/bundle/xcconfig.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// ORVANTA_CORPUS_DIR is a macro supplied by the build. Benchmarks whose corpus inputs are missing
// skip rather than fail.
const files::Path kCorpus(ORVANTA_CORPUS_DIR);

// Runs body once per iteration. Any std::exception it throws marks the benchmark as errored and
// returns before a byte rate is set. bytes is the input size per iteration, and 0 leaves the rate
// to the caller or reports time only.
template <class F> void run(benchmark::State& state, std::size_t bytes, F&& body) {
    try {
        for (auto _ : state)
            body();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // For example, 1,000 iterations over a 2,000,000-byte input report 2,000,000,000 bytes
    // processed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The bundle with the most side data that opens: Realm's, with eleven shared schemes.
void BM_OpenRealmBundle(benchmark::State& state) {
    // The existence check comes before timing, so a checkout without the corpus shows a skip
    // instead of an exception.
    const files::Path path = kCorpus / "bundles/realm__realm-swift/Realm.xcodeproj";
    if (!path.exists())
        return state.SkipWithError("corpus not present");
    // Zero bytes: only the time per open is reported.
    run(state, 0, [&] {
        loomfile::Loomfile bundle(path);
        benchmark::DoNotOptimize(bundle);
    });
}
BENCHMARK(BM_OpenRealmBundle)->Unit(benchmark::kMillisecond);

// A workspace of 20,000 projects in groups of 100.
void BM_ReadGeneratedWorkspace(benchmark::State& state) {
    // The text is built once per process by a static initializer, outside the timed loop, and
    // reused by every run of this benchmark.
    static const std::string bytes = [] {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workspace\n   version = \"1.0\">\n";
        // 200 groups of 100 FileRefs give 20,000 entries, numbered P0 to P19999 by group * 100 +
        // i.
        for (int group = 0; group < 200; ++group) {
            text += "   <Group\n      location = \"container:\"\n      name = \"G" + std::to_string(group) +
                    "\">\n";
            for (int i = 0; i < 100; ++i)
                text += "      <FileRef\n         location = \"group:Projects/P" +
                        std::to_string(group * 100 + i) + ".xcodeproj\">\n      </FileRef>\n";
            text += "   </Group>\n";
        }
        return text + "</Workspace>\n";
    }();
    run(state, bytes.size(), [&] {
        auto data = loomfile::XCWorkspaceData::fromBytes(bytes);
        benchmark::DoNotOptimize(data);
    });
}
BENCHMARK(BM_ReadGeneratedWorkspace)->Unit(benchmark::kMillisecond);

void BM_WriteGeneratedWorkspace(benchmark::State& state) {
    // The 20,000 members are built before run, so only serialization is timed.
    std::vector<loomfile::XCWorkspaceDataElement> members;
    for (int i = 0; i < 20000; ++i)
        members.push_back(loomfile::XCWorkspaceDataFileRef(
            loomfile::XCWorkspaceDataElementLocationType::group("P" + std::to_string(i) + ".xcodeproj")));
    const loomfile::XCWorkspaceData data(std::move(members));
    std::size_t bytes = 0;
    // 0 is passed because the output size is known only after the body runs.
    run(state, 0, [&] {
        const std::string text = data.xmlText();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    });
    // Called after run, so the rate comes from the last text's size. Every iteration serializes
    // the same data.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteGeneratedWorkspace)->Unit(benchmark::kMillisecond);

// 5,000 file breakpoints, each with an action and a location.
void BM_ReadGeneratedBreakpoints(benchmark::State& state) {
    // Each of the 5,000 breakpoints is one line with its own file path, and every one carries one
    // log action and one location.
    static const std::string bytes = [] {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bucket type = \"1\" version = \"2.0\">\n"
            "<Breakpoints>\n";
        for (int i = 0; i < 5000; ++i)
            text +=
                "<BreakpointProxy BreakpointExtensionID = \"Xcode.Breakpoint.FileBreakpoint\">"
                "<BreakpointContent uuid = \"U\" shouldBeEnabled = \"Yes\" ignoreCount = \"0\" "
                "continueAfterRunningActions = \"No\" filePath = \"Sources/File" +
                std::to_string(i) +
                ".swift\" startingLineNumber = \"12\" endingLineNumber = \"12\">"
                "<Actions><BreakpointActionProxy ActionExtensionID = \"Xcode.BreakpointAction.Log\">"
                "<ActionContent message = \"hit\" conveyanceType = \"0\"/></BreakpointActionProxy></Actions>"
                "<Locations><BreakpointLocationProxy/></Locations></BreakpointContent></BreakpointProxy>\n";
        return text + "</Breakpoints>\n</Bucket>\n";
    }();
    run(state, bytes.size(), [&] {
        auto list = loomfile::XCBreakpointList::fromBytes(bytes);
        benchmark::DoNotOptimize(list);
    });
}
BENCHMARK(BM_ReadGeneratedBreakpoints)->Unit(benchmark::kMillisecond);

// Configuration files are read from disk (their includes are files): the largest of the corpus, and a
// generated file of 20,000 settings with comments, conditions and continued values.
void xcconfigBench(benchmark::State& state, const files::Path& path) {
    // The size read below is outside run's handler, so a missing file is caught here as a skip
    // instead of an uncaught exception.
    if (!path.exists())
        return state.SkipWithError("input not present");
    // The file is read once to size the rate. Files it includes are not counted in it.
    const std::size_t bytes = path.read().size();
    run(state, bytes, [&] {
        loomfile::XCConfig config(path, std::nullopt);
        benchmark::DoNotOptimize(config);
    });
}

void BM_ReadCorpusXCConfig(benchmark::State& state) {
    xcconfigBench(state,
                  kCorpus / "xcconfig/CocoaLumberjack__CocoaLumberjack__Configs__Module-Shared.xcconfig");
}
BENCHMARK(BM_ReadCorpusXCConfig)->Unit(benchmark::kMicrosecond);

void BM_ReadGeneratedXCConfig(benchmark::State& state) {
    // The file is written once per process into the temporary folder, named by the process id so
    // that parallel runs do not collide.
    static const files::Path path = [] {
        const files::Path file = files::Path(std::filesystem::temp_directory_path()) /
                                 ("bench-" + std::to_string(::getpid()) + ".xcconfig");
        std::string text = "// Generated settings\n";
        for (int i = 0; i < 20000; ++i) {
            text += "// Setting " + std::to_string(i) + "\n";
            // Every tenth setting continues with a backslash onto a second line; the others end in
            // a trailing comment. That gives 20,000 settings, 20,000 comment lines and 2,000
            // continuations.
            text += "SETTING_" + std::to_string(i) +
                    "[sdk=iphoneos*] = $(inherited) -DVALUE=" + std::to_string(i) +
                    (i % 10 == 0 ? " \\\n    -DCONTINUED\n" : " // trailing comment\n");
        }
        file.write(text);
        return file;
    }();
    // The generated file goes through the same existence check and byte rate as the corpus file.
    xcconfigBench(state, path);
}
BENCHMARK(BM_ReadGeneratedXCConfig)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
