// Benchmarks the project-file writer on the largest corpus files, on one thread and on all cores.
#include "generated_project.h"

#include "project-file/core/pbxproj.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/reference_generator.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

const char* const kFiles[] = {
    "gnachman__iTerm2__iTerm2.xcodeproj__project.pbxproj",
    "apple-oss-distributions__WebKit2__WebKit.xcodeproj__project.pbxproj",
    "Automattic__pocket-casts-ios__podcasts.xcodeproj__project.pbxproj",
    "duckduckgo__iOS__DuckDuckGo-iOS.xcodeproj__project.pbxproj",
    "generated",
};

/// The bytes of an input by name: a corpus file, or "generated" for the generated project.
std::string input(const char* name) {
    if (std::string_view(name) == "generated")
        return bench::generatedProject(100000);
    return bench::corpusFile(name);
}

void BM_Write(benchmark::State& state, const char* name, std::size_t threads) {
    const std::string bytesRead = input(name);
    if (bytesRead.empty()) {
        state.SkipWithError("corpus file not found");
        return;
    }
    std::unique_ptr<loomfile::PBXProj> document;
    try {
        document = loomfile::PBXProj::fromBytes(bytesRead);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const loomfile::PBXOutputSettings settings;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A read document holds no temporary identifiers and the defaults sort nothing, so every
        // iteration writes the same text from the same document.
        loomfile::PBXProjEncoder encoder(settings, std::make_unique<loomfile::ReferenceGenerator>(settings),
                                         threads);
        std::string text = encoder.encodeProject(*document);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

/// A read and a write of the same file, as a tool that rewrites a project does; bytes are the
/// file's, counted once.
void BM_ReadWrite(benchmark::State& state, const char* name, std::size_t threads) {
    const std::string bytes = input(name);
    if (bytes.empty()) {
        state.SkipWithError("corpus file not found");
        return;
    }
    const loomfile::PBXOutputSettings settings;
    try {
        for (auto _ : state) {
            auto document = loomfile::PBXProj::fromBytes(bytes, files::Path(), loomfile::ReadOptions{threads});
            loomfile::PBXProjEncoder encoder(settings, std::make_unique<loomfile::ReferenceGenerator>(settings),
                                             threads);
            std::string text = encoder.encodeProject(*document);
            benchmark::DoNotOptimize(text.data());
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void registerAll() {
    for (const char* name : kFiles) {
        std::string shortName(name);
        if (shortName != "generated")
            shortName = shortName.substr(0, shortName.find("__", shortName.find("__") + 2));
        for (auto [label, threads] : {std::pair{"1thread", std::size_t(1)}, std::pair{"allcores", std::size_t(0)}}) {
            benchmark::RegisterBenchmark(("write/" + std::string(label) + "/" + shortName).c_str(), BM_Write, name,
                                         threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("readwrite/" + std::string(label) + "/" + shortName).c_str(), BM_ReadWrite,
                                         name, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
