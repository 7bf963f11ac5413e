// Discovery over a generated tree of 10,000 project bundles among some 220,000 other entries, against
// find(1) over the same tree in the same run; and manifests read per second over the corpus.
#include "index/discovery/metadata_query.h"
#include "index/manifest/swift_package_decoder.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so that find inherits the benchmark's environment, including the PATH it
// is searched on.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// 1,000 repositories, each with 10 project bundles (project file, default workspace, shared
// data), a manifest, 16 source folders of 10 files and a hidden .git folder of 20 files.
constexpr int kRepositories = 1000;
// 1,000 repositories times 10 give the 10,000 bundles that discovery should find.
constexpr int kBundlesPerRepository = 10;

// Writes one byte so that no file is empty. If the open fails, the file is simply absent from the
// tree.
void touch(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // The write result is unused, and the attribute silences the warning about that.
        [[maybe_unused]] const auto written = ::write(fd, "x", 1);
        ::close(fd);
    }
}

fs::path generateTree() {
    const fs::path root =
        fs::temp_directory_path() / ("orvanta-bench-discovery-" + std::to_string(::getpid()));
    // Clears any tree left by an earlier process that had the same id.
    fs::remove_all(root);
    for (int r = 0; r < kRepositories; ++r) {
        // r % 20 spreads the repositories over 20 group folders, 50 in each.
        const fs::path repository = root / ("group" + std::to_string(r % 20)) / ("repo" + std::to_string(r));
        for (int b = 0; b < kBundlesPerRepository; ++b) {
            const fs::path bundle = repository / ("App" + std::to_string(b) + ".xcodeproj");
            fs::create_directories(bundle / "project.xcworkspace");
            fs::create_directories(bundle / "xcshareddata");
            touch(bundle / "project.pbxproj");
            touch(bundle / "project.xcworkspace" / "contents.xcworkspacedata");
        }
        touch(repository / "Package.swift");
        for (int s = 0; s < 16; ++s) {
            const fs::path sources = repository / "Sources" / ("Module" + std::to_string(s));
            fs::create_directories(sources);
            for (int f = 0; f < 10; ++f)
                touch(sources / ("File" + std::to_string(f) + ".swift"));
        }
        fs::create_directories(repository / ".git" / "objects");
        for (int g = 0; g < 20; ++g)
            touch(repository / ".git" / "objects" / ("pack" + std::to_string(g)));
    }
    return root;
}

const fs::path& tree() {
    // Generated on first use and shared by BM_Discovery and BM_Find, so both walk the same tree.
    // main removes it at exit.
    static const fs::path root = generateTree();
    return root;
}

void BM_Discovery(benchmark::State& state) {
    const orvanta::MetadataQuery query(orvanta::MetadataQuery::defaultSearchString,
                                       {orvanta::MetadataQuery::localComputerScope}, {});
    const files::Path root(tree());
    std::size_t found = 0;
    for (auto _ : state) {
        // The registration's argument (1, 2, 4 or 8) is passed as run's second parameter.
        const auto files = query.run(root, static_cast<std::size_t>(state.range(0)));
        found = files.size();
        benchmark::DoNotOptimize(files.data());
    }
    // Reports the size of the last run's result.
    state.counters["found"] = static_cast<double>(found);
}
// UseRealTime reports wall time, so work done on threads other than the benchmark's is included.
BENCHMARK(BM_Discovery)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// find(1) doing the same work: skip hidden entries, match the four kinds by name and type.
void BM_Find(benchmark::State& state) {
    const std::string root = tree().string();
    // Entries whose names start with a dot are pruned. Directories named like the three bundle
    // kinds are printed, as are files named Package.swift. Printed bundles are still descended
    // into.
    std::vector<std::string> arguments = {"find",   root,     "-name",
                                          ".*",     "-prune", "-o",
                                          "(",      "-type",  "d",
                                          "(",      "-name",  "*.xcodeproj",
                                          "-o",     "-name",  "*.xcworkspace",
                                          "-o",     "-name",  "*.playground",
                                          ")",      "-print", ")",
                                          "-o",     "(",      "-type",
                                          "f",      "-name",  "Package.swift",
                                          "-print", ")"};
    std::vector<char*> argv;
    // argv points into the strings of arguments, which must outlive every spawn. std::string::data
    // is non-const since C++17.
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // find's standard output goes to /dev/null, so printing costs stay but the benchmark's output
    // stays clean.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("find could not be started");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<files::Path> manifests() {
    std::vector<files::Path> paths;
    const fs::path folder = fs::path(ORVANTA_CORPUS_DIR) / "package-swift";
    // A missing folder gives an empty list, which skips the benchmark below.
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            paths.emplace_back(entry.path());
    return paths;
}

// Whole manifests, read from disk, parsed and searched, on one thread.
void BM_ManifestsPerSecond(benchmark::State& state) {
    // Listed once per process, outside timing.
    static const std::vector<files::Path> paths = manifests();
    if (paths.empty()) {
        state.SkipWithError("no corpus manifests");
        return;
    }
    for (auto _ : state)
        for (const files::Path& path : paths) {
            try {
                // A manifest that throws SwiftPackageDecoder::Error is skipped and still counts as
                // processed. Other exception types are not caught here.
                benchmark::DoNotOptimize(orvanta::SwiftPackageDecoder::decode(path));
            } catch (const orvanta::SwiftPackageDecoder::Error&) {
            }
        }
    // For example, 10 iterations over 300 manifests report 3,000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paths.size()));
}
BENCHMARK(BM_ManifestsPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Exits with 1 on unrecognized flags, before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The error_code overload keeps a failed removal from throwing at exit. The path is built the
    // same way as in generateTree.
    std::error_code ignored;
    fs::remove_all(fs::temp_directory_path() / ("orvanta-bench-discovery-" + std::to_string(::getpid())),
                   ignored);
    return 0;
}
