// Throughput of the property-list readers on real project files and on a large generated one.
#include "platform/plist/reader.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

#ifndef ORVANTA_CORPUS_DIR
#define ORVANTA_CORPUS_DIR ""
#endif

std::string corpusFile(const char* name) {
    const std::filesystem::path path = std::filesystem::path(ORVANTA_CORPUS_DIR) / "pbxproj" / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return {};
    return plist::readFile(path);
}

// A project-like text of `objects` entries: build files, file references and groups, with the
// comments, quoting and nesting that Xcode writes.
std::string generatedProject(std::size_t objects) {
    std::string text = "// !$*UTF8*$!\n{\n\tarchiveVersion = 1;\n\tclasses = {\n\t};\n\tobjectVersion = 56;\n"
                       "\tobjects = {\n";
    char id[25], ref[25];
    for (std::size_t i = 0; i < objects; ++i) {
        std::snprintf(id, sizeof id, "%08zX%016zX", i, i * 2654435761u);
        std::snprintf(ref, sizeof ref, "%08zX%016zX", i + 1, (i + 1) * 2654435761u);
        switch (i % 3) {
        case 0:
            text += "\t\t" + std::string(id) + " /* File" + std::to_string(i) +
                    ".swift in Sources */ = {isa = PBXBuildFile; fileRef = " + ref + " /* File" +
                    std::to_string(i) + ".swift */; };\n";
            break;
        case 1:
            text +=
                "\t\t" + std::string(id) + " /* File" + std::to_string(i) +
                ".swift */ = {isa = PBXFileReference; lastKnownFileType = sourcecode.swift; path = \"File " +
                std::to_string(i) + ".swift\"; sourceTree = \"<group>\"; };\n";
            break;
        default:
            text += "\t\t" + std::string(id) +
                    " /* Group */ = {\n\t\t\tisa = PBXGroup;\n\t\t\tchildren = (\n\t\t\t\t" + ref +
                    " /* a */,\n\t\t\t\t" + id + " /* b */,\n\t\t\t);\n\t\t\tname = \"Group \\\"" +
                    std::to_string(i) + "\\\"\";\n\t\t\tsourceTree = \"<group>\";\n\t\t};\n";
            break;
        }
    }
    text += "\t};\n\trootObject = 000000000000000000000000 /* Project object */;\n}\n";
    return text;
}

// Argument: parsing threads (1: one thread; 0: all cores).
void parseBench(benchmark::State& state, const std::string& bytes) {
    if (bytes.empty()) {
        state.SkipWithError("input not found");
        return;
    }
    const auto threads = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        plist::Value value = plist::parse(bytes, threads);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

void BM_ParseITerm2(benchmark::State& state) {
    static const std::string bytes = corpusFile("gnachman__iTerm2__iTerm2.xcodeproj__project.pbxproj");
    parseBench(state, bytes);
}
BENCHMARK(BM_ParseITerm2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseWebKit(benchmark::State& state) {
    static const std::string bytes =
        corpusFile("apple-oss-distributions__WebKit2__WebKit.xcodeproj__project.pbxproj");
    parseBench(state, bytes);
}
BENCHMARK(BM_ParseWebKit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParsePocketCasts(benchmark::State& state) {
    static const std::string bytes =
        corpusFile("Automattic__pocket-casts-ios__podcasts.xcodeproj__project.pbxproj");
    parseBench(state, bytes);
}
BENCHMARK(BM_ParsePocketCasts)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseGenerated100k(benchmark::State& state) {
    static const std::string bytes = generatedProject(100000);
    parseBench(state, bytes);
}
BENCHMARK(BM_ParseGenerated100k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
