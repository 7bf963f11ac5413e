// Benchmarks the project-file writer on the largest corpus files, on one thread and on all cores.
#include "generated_project.h"

#include "project-file/core/pbxproj.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/reference_generator.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* const kFiles[] = {
    "gnachman__iTerm2__iTerm2.xcodeproj__project.pbxproj",
    "apple-oss-distributions__WebKit2__WebKit.xcodeproj__project.pbxproj",
    "Automattic__pocket-casts-ios__podcasts.xcodeproj__project.pbxproj",
    "duckduckgo__iOS__DuckDuckGo-iOS.xcodeproj__project.pbxproj",
};

void BM_Write(benchmark::State& state, const char* name, std::size_t threads) {
    const std::string bytesRead = bench::corpusFile(name);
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

void registerAll() {
    for (const char* name : kFiles) {
        const std::string shortName =
            std::string(name).substr(0, std::string(name).find("__", std::string(name).find("__") + 2));
        benchmark::RegisterBenchmark(("write/1thread/" + shortName).c_str(), BM_Write, name, std::size_t(1))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("write/allcores/" + shortName).c_str(), BM_Write, name, std::size_t(0))
            ->Unit(benchmark::kMillisecond);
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
