// Indexing a generated tree: 2,000 project bundles (corpus project files under new names) in 500
// workspaces, and 500 packages (corpus manifests). Discovery, opening, import and save, each step
// and the whole run through the projects controller, on one core and on all; and re-indexing the
// unchanged tree into the store the first run filled.
#include "index/controller/projects_controller.h"
#include "platform/dispatch/queue.h"
#include "project-file/core/pbxproj.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace orvanta;
namespace fs = std::filesystem;

constexpr std::size_t kProjects = 2000;
constexpr std::size_t kProjectsPerWorkspace = 4;
constexpr std::size_t kPackages = 500;

/// The generated tree, made once per process in the temporary folder and removed at exit.
struct Tree {
    fs::path folder;
    fs::path root;

    Tree() {
        folder = fs::temp_directory_path() / ("bench-indexing-" + std::to_string(::getpid()));
        root = folder / "Developer";
        fs::create_directories(folder / "sources");
        const fs::path corpus = ORVANTA_CORPUS_DIR;
        // The corpus project files that read: one copy each, which every bundle links to.
        std::vector<fs::path> projects;
        for (const auto& entry : fs::directory_iterator(corpus / "pbxproj")) {
            try {
                loomfile::PBXProj read(entry.path().string());
            } catch (const std::exception&) {
                continue;
            }
            const fs::path copy = folder / "sources" / (std::to_string(projects.size()) + ".pbxproj");
            fs::copy_file(entry.path(), copy);
            projects.push_back(copy);
        }
        std::vector<fs::path> manifests;
        for (const auto& entry : fs::directory_iterator(corpus / "package-swift")) {
            const fs::path copy = folder / "sources" / (std::to_string(manifests.size()) + ".swift");
            fs::copy_file(entry.path(), copy);
            manifests.push_back(copy);
        }
        if (projects.empty() || manifests.empty())
            return;
        const auto place = [](const fs::path& source, const fs::path& target) {
            fs::create_directories(target.parent_path());
            std::error_code error;
            fs::create_hard_link(source, target, error);
            if (error)
                fs::copy_file(source, target);
        };
        for (std::size_t group = 0; group * kProjectsPerWorkspace < kProjects; ++group) {
            const fs::path groupFolder = root / ("Group" + std::to_string(group));
            std::string workspace =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workspace\n   version = \"1.0\">\n";
            for (std::size_t k = 0; k < kProjectsPerWorkspace; ++k) {
                const std::size_t i = group * kProjectsPerWorkspace + k;
                const std::string name = "App" + std::to_string(i);
                place(projects[i % projects.size()],
                      groupFolder / name / (name + ".xcodeproj") / "project.pbxproj");
                workspace += "   <FileRef\n      location = \"group:" + name + "/" + name +
                             ".xcodeproj\">\n   </FileRef>\n";
            }
            const fs::path workspaceFolder = groupFolder / ("Group" + std::to_string(group) + ".xcworkspace");
            fs::create_directories(workspaceFolder);
            std::ofstream(workspaceFolder / "contents.xcworkspacedata") << workspace << "</Workspace>\n";
        }
        for (std::size_t j = 0; j < kPackages; ++j)
            place(manifests[j % manifests.size()],
                  root / "Packages" / ("Package" + std::to_string(j)) / "Package.swift");
    }
    ~Tree() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

const Tree& tree() {
    static Tree generated;
    return generated;
}

MetadataQuery query() {
    return MetadataQuery(MetadataQuery::defaultSearchString, {MetadataQuery::localComputerScope}, {});
}

/// Sets the CPUs of every thread of the process (a thread made later inherits its maker's): the
/// first CPU the process was started on for a one-core run, all it was started on afterwards, so
/// that `taskset` chooses them.
void pinAllThreads(bool oneCore) {
    static const cpu_set_t started = [] {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        ::sched_getaffinity(0, sizeof(cpus), &cpus);
        return cpus;
    }();
    cpu_set_t cpus = started;
    if (oneCore) {
        CPU_ZERO(&cpus);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &started)) {
                CPU_SET(cpu, &cpus);
                break;
            }
    }
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
        ::sched_setaffinity(std::stoi(entry.path().filename()), sizeof(cpus), &cpus);
}

void BM_Discovery(benchmark::State& state) {
    const Tree& t = tree();
    const MetadataQuery q = query();
    std::size_t found = 0;
    for (auto _ : state)
        found = q.run(t.root.string(), static_cast<std::size_t>(state.range(0))).size();
    state.counters["items"] = static_cast<double>(found);
}
BENCHMARK(BM_Discovery)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The CPU time of the whole process so far, every thread's.
double processSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Opening on 1, 2, 4 threads and on all cores (0); "cores busy" is the process's CPU time over the
// wall time, so it shows how far the opening spreads.
void BM_Opening(benchmark::State& state) {
    const Tree& t = tree();
    const std::vector<File> files = query().run(t.root.string(), 0);
    std::size_t projects = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpuBefore = processSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        projects =
            ProjectsStorage::openItems(files, static_cast<std::size_t>(state.range(0))).projects.size();
        cpu += processSeconds() - cpuBefore;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    }
    state.counters["projects"] = static_cast<double>(projects);
    state.counters["cores busy"] = cpu / wall;
}
BENCHMARK(BM_Opening)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

/// A store file of its own in the tree's folder, empty at the start.
fs::path freshStore(const std::string& name) {
    const fs::path file = tree().folder / name;
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    return file;
}

// The import and its save, into an empty store (first run) and into the store it filled (re-index).
void BM_ImportAndSave(benchmark::State& state) {
    const bool again = state.range(0) != 0;
    const std::vector<File> files = query().run(tree().root.string(), 0);
    const ProjectsStorage::FoundItems items = ProjectsStorage::openItems(files, 0);
    std::size_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!again || records == 0) {
            const fs::path file = freshStore("import.sqlite");
            persistence::PersistentContainer warm(kModelName, orvantaModel());
            warm.setStoreDescription({file.string()});
            warm.loadPersistentStores(nullptr);
            if (again) {
                auto context = warm.newBackgroundContext();
                ProjectsStorage::importItems(items, *context);
                context->save();
            }
        }
        persistence::PersistentContainer container(kModelName, orvantaModel());
        container.setStoreDescription({(tree().folder / "import.sqlite").string()});
        container.loadPersistentStores(nullptr);
        auto context = container.newBackgroundContext();
        state.ResumeTiming();
        const ProjectsStorage::Imported imported = ProjectsStorage::importItems(items, *context);
        context->save();
        records = imported.projects.size() + imported.workspaces.size() + imported.packages.size();
        state.PauseTiming();
        context.reset();
        dispatch::runMainQueueUntilIdle();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(records);
}
BENCHMARK(BM_ImportAndSave)
    ->ArgName("again")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

/// A controller as orvanta-index makes one, over the tree and the store file.
std::unique_ptr<ProjectsController> makeController(const fs::path& store, std::size_t threads) {
    ProjectsStorageOptions options;
    options.storeFile = files::Path(store.string());
    options.openingThreads = threads;
    return std::make_unique<ProjectsController>(
        std::make_unique<MetadataQuery>(query()),
        std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), options),
        std::make_unique<FolderURLProvider>(files::Path(tree().root.string())), nullptr);
}

/// One whole run through the controller's chain, driven on the main queue.
ProjectsStorage::Response indexRun(ProjectsController& controller) {
    std::optional<ProjectsStorage::Response> response;
    std::string failure;
    controller.update()
        .done([&](const ProjectsStorage::Response& r) { response = r; })
        .catchError([&](std::exception_ptr e) { failure = promise::describe(e); });
    dispatch::runMainQueueUntil([&] { return response || !failure.empty(); }, std::chrono::minutes(10));
    dispatch::runMainQueueUntilIdle();
    if (!response) {
        std::fprintf(stderr, "indexing failed: %s\n", failure.c_str());
        std::exit(1);
    }
    return *response;
}

// The whole run (discovery, opening, import, save). range(0): 1 for one core, 0 for all.
// range(1): 0 for a first run into an empty store; 1 for indexing the unchanged tree again in the
// same process, as the application does; 2 for indexing it again from a new process, as a second
// orvanta-index does.
void BM_IndexRun(benchmark::State& state) {
    const bool oneCore = state.range(0) == 1;
    const std::int64_t mode = state.range(1);
    const std::size_t threads = oneCore ? 1 : 0;
    tree();
    const fs::path store = tree().folder / "run.sqlite";
    std::size_t projects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshStore("run.sqlite");
        std::unique_ptr<ProjectsController> controller = makeController(store, threads);
        if (mode != 0)
            indexRun(*controller);
        if (mode == 2)
            controller = makeController(store, threads);
        pinAllThreads(oneCore);
        state.ResumeTiming();
        projects = indexRun(*controller).projects.size();
        state.PauseTiming();
        pinAllThreads(false);
        controller.reset();
        dispatch::runMainQueueUntilIdle();
        state.ResumeTiming();
    }
    state.counters["projects"] = static_cast<double>(projects);
}
BENCHMARK(BM_IndexRun)
    ->ArgNames({"oneCore", "again"})
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
