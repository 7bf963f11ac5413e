// Throughput of the whole project-file read (file, parse, decode, store, resolve, parents): the
// first read in a new process and every later one, one thread and all cores.
//
// Rows are "BM_Read/NAME/THREADS" for every readable corpus project file over 500 KB and the
// generated 100,000-object file (threads 1: one thread; 0: chosen by size; 8: parse and decode on
// eight threads). The timed loop is the warm read; `first_ms` is the median read time of the same
// file as the first thing a fresh process reads (this program started again for each, its start
// not counted), `warm_ms` the loop's mean and `first/warm` their ratio.
#include "allocation_counter.h"
#include "generated_project.h"

#include "platform/plist/reader.h"
#include "project-file/core/pbxproj.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargeFile = 500 * 1000;
constexpr int kFirstReads = 5;
constexpr const char* kFirstReadFlag = "--first-read";

/// The time one read of the file takes, in nanoseconds.
std::int64_t timedRead(const fs::path& path, std::size_t threads) {
    const auto start = std::chrono::steady_clock::now();
    const loomfile::PBXProj document(files::Path(path.string()), loomfile::ReadOptions{threads});
    const auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(document.objects()->size());
    return std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count();
}

/// In the child: reads the file once and prints the time it took; "error" and the message when
/// it cannot be read.
int firstReadChild(const char* path, const char* threads) {
    try {
        std::printf("%lld\n", static_cast<long long>(timedRead(path, std::strtoul(threads, nullptr, 10))));
        return 0;
    } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
        return 1;
    }
}

/// This program started again to read the file as its first read; the time in milliseconds, or a
/// negative number when the child failed.
double firstReadInNewProcess(const fs::path& path, std::size_t threads) {
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string pathText = path.string();
    const std::string threadsText = std::to_string(threads);
    char self[] = "/proc/self/exe";
    std::vector<char*> argv{self, const_cast<char*>(kFirstReadFlag), const_cast<char*>(pathText.c_str()),
                            const_cast<char*>(threadsText.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(std::strtoll(answer.c_str(), nullptr, 10)) / 1e6;
}

void readBench(benchmark::State& state, const fs::path& path) {
    const std::size_t threads = static_cast<std::size_t>(state.range(0));
    std::uintmax_t size = 0;
    try {
        size = fs::file_size(path);
        // The first reads come first, while nothing else of this process has warmed anything.
        std::vector<double> firsts;
        for (int i = 0; i < kFirstReads; ++i)
            firsts.push_back(firstReadInNewProcess(path, threads));
        std::sort(firsts.begin(), firsts.end());
        std::int64_t warm = 0;
        for (auto _ : state)
            warm += timedRead(path, threads);
        const double warmMs = static_cast<double>(warm) / 1e6 / static_cast<double>(state.iterations());
        const double firstMs = firsts[kFirstReads / 2];
        state.counters["first_ms"] = firstMs;
        state.counters["warm_ms"] = warmMs;
        state.counters["first/warm"] = firstMs / warmMs;

        // One more read, counted: allocations per object, and the most memory the read held at
        // once (the document included) against the file's size.
        const plist::FileBytes bytes = plist::readFileBytes(path);
        bench::startCounting();
        const std::size_t objects = loomfile::PBXProj::fromBytes(bytes.view(), files::Path(path.string()),
                                                                 loomfile::ReadOptions{threads})
                                        ->objects()
                                        ->size();
        const bench::AllocationCount count = bench::counted();
        state.counters["allocs/object"] = static_cast<double>(count.calls) / static_cast<double>(objects);
        state.counters["peak/file"] = static_cast<double>(count.peakBytes) / static_cast<double>(size);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

/// The short name of a corpus project file: its project's name ("…__WebKit.xcodeproj__project.pbxproj").
std::string shortName(const fs::path& path) {
    std::string name = path.filename().string();
    name = name.substr(0, name.find(".xcodeproj"));
    const std::size_t cut = name.rfind("__");
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

/// The generated 100,000-object project, written once to a temporary file for the children to read.
fs::path generatedFile() {
    const fs::path path = fs::temp_directory_path() / ("bench_read_generated_" + std::to_string(::getpid()) + ".pbxproj");
    std::ofstream(path, std::ios::binary) << bench::generatedProject(100000);
    return path;
}

void registerReads(const fs::path& generated) {
    std::vector<fs::path> corpus;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(ORVANTA_CORPUS_DIR) / "pbxproj", ec))
        if (entry.is_regular_file() && entry.file_size() > kLargeFile)
            corpus.push_back(entry.path());
    // Largest first.
    std::sort(corpus.begin(), corpus.end(),
              [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });
    const auto add = [](const std::string& name, const fs::path& path, std::vector<std::int64_t> threads) {
        auto* bench = benchmark::RegisterBenchmark(("BM_Read/" + name).c_str(),
                                                   [path](benchmark::State& state) { readBench(state, path); });
        for (std::int64_t t : threads)
            bench->Arg(t);
        bench->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const fs::path& path : corpus)
        add(shortName(path), path, {1});
    add("Generated100k", generated, {1, 0, 8});
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == kFirstReadFlag)
        return firstReadChild(argv[2], argv[3]);
    const fs::path generated = generatedFile();
    registerReads(generated);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove(generated, ec);
    return 0;
}
