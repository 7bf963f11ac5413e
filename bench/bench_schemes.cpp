// Throughput of reading and writing scheme files: every scheme of the corpus, on one thread and on
// several threads at once (schemes are independent documents).
#include "platform/plist/reader.h"
#include "project-file/schemes/scheme.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct SchemeFile {
    std::string name;
    std::string bytes;
};

// Scans the corpus folder recursively once, on first call, and keeps every .xcscheme file's stem
// and bytes; a function-local static is initialized only once even when eight benchmark threads
// call in together. A missing folder gives an empty list, which each benchmark turns into a skip.
const std::vector<SchemeFile>& corpusSchemes() {
    static const std::vector<SchemeFile> files = [] {
        std::vector<SchemeFile> found;
        const std::filesystem::path root(ORVANTA_CORPUS_DIR);
        if (!std::filesystem::is_directory(root))
            return found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            // The stem is the scheme name, so App.xcscheme is passed to fromBytes as App.
            if (entry.is_regular_file() && entry.path().extension() == ".xcscheme")
                found.push_back({entry.path().stem().string(), plist::readFile(entry.path())});
        }
        return found;
    }();
    return files;
}

// Sums the input sizes; both benchmarks report throughput against these source bytes, so read and
// write rates compare on the same scale.
std::int64_t totalBytes(const std::vector<SchemeFile>& files) {
    std::int64_t total = 0;
    for (const SchemeFile& file : files)
        total += static_cast<std::int64_t>(file.bytes.size());
    return total;
}

void BM_ReadCorpusSchemes(benchmark::State& state) {
    const std::vector<SchemeFile>& files = corpusSchemes();
    if (files.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    for (auto _ : state) {
        for (const SchemeFile& file : files) {
            loomfile::XCScheme scheme = loomfile::XCScheme::fromBytes(file.bytes, file.name);
            benchmark::DoNotOptimize(scheme);
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes(files));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
// Real time is measured because CPU time would add up the work of all eight threads.
BENCHMARK(BM_ReadCorpusSchemes)->Threads(1)->Threads(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteCorpusSchemes(benchmark::State& state) {
    const std::vector<SchemeFile>& files = corpusSchemes();
    if (files.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    // Parsing happens once, before the timed loop, so only fileText is measured; the loop writes
    // the same schemes every iteration.
    std::vector<loomfile::XCScheme> schemes;
    for (const SchemeFile& file : files)
        schemes.push_back(loomfile::XCScheme::fromBytes(file.bytes, file.name));
    for (auto _ : state) {
        for (const loomfile::XCScheme& scheme : schemes) {
            std::string text = scheme.fileText();
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes(files));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
BENCHMARK(BM_WriteCorpusSchemes)->Threads(1)->Threads(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
