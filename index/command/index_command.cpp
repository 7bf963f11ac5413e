// The indexing command: arguments, the controller over the folder and the store, the run driven on
// the main queue, progress and the summary.
#include "index/command/index_command.h"

#include "index/controller/projects_controller.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <iomanip>
#include <mutex>
#include <ostream>
#include <sstream>

namespace orvanta {

const char* const kIndexCommandUsage =
    "usage: orvanta-index FOLDER [--store FILE]\n"
    "Indexes the project bundles, workspaces, playgrounds and Swift packages in FOLDER into the\n"
    "store FILE (by default Orvanta's own store), keeping what the user marked on items that are\n"
    "still there. The App Store look-up that follows an indexing run in Orvanta is not made.\n";

std::variant<IndexCommandOptions, std::string>
parseIndexArguments(const std::vector<std::string>& arguments) {
    std::optional<std::string> folder;
    std::optional<std::string> store;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help")
            return std::string(kIndexCommandUsage);
        if (argument == "--store" || argument.starts_with("--store=")) {
            if (store)
                return "orvanta-index: --store is given twice\n" + std::string(kIndexCommandUsage);
            if (argument == "--store") {
                if (++i == arguments.size())
                    return "orvanta-index: --store needs a file\n" + std::string(kIndexCommandUsage);
                store = arguments[i];
            } else {
                store = argument.substr(8);
            }
            if (store->empty())
                return "orvanta-index: --store needs a file\n" + std::string(kIndexCommandUsage);
            continue;
        }
        if (argument.starts_with("-") && argument != "-")
            return "orvanta-index: unknown option " + argument + "\n" + kIndexCommandUsage;
        if (folder)
            return "orvanta-index: one folder only\n" + std::string(kIndexCommandUsage);
        if (argument.empty())
            return "orvanta-index: the folder's name is empty\n" + std::string(kIndexCommandUsage);
        folder = argument;
    }
    if (!folder)
        return std::string(kIndexCommandUsage);
    IndexCommandOptions options;
    // By its real path: the folder reached through a link and the folder itself index into the
    // same records.
    options.folder = files::Path(*folder).resolvingLinks();
    if (store)
        options.storeFile = files::Path(*store).absolute();
    return options;
}

namespace {

/// Counts from the run's threads, drawn by the main thread.
class ProgressDisplay {
public:
    explicit ProgressDisplay(CommandConsole& console) : console_(console) {}

    void report(const IndexingProgress& progress) {
        std::lock_guard lock(mutex_);
        switch (progress.step) {
        case IndexingProgress::Step::found:
            found_ = progress.done;
            break;
        case IndexingProgress::Step::opening:
            opened_ = std::max(opened_, progress.done);
            toOpen_ = progress.total;
            break;
        case IndexingProgress::Step::importing:
            imported_ = progress.done;
            toImport_ = progress.total;
            break;
        case IndexingProgress::Step::saving:
            saving_ = true;
            break;
        }
        step_ = std::max(step_, static_cast<int>(progress.step));
    }

    /// On the main thread: the line as it is now, or the steps finished since the last call.
    void draw(bool final = false) {
        std::lock_guard lock(mutex_);
        if (step_ < 0)
            return;
        if (console_.terminal) {
            console_.err << "\r" << line() << "\x1b[K" << (final ? "\n" : "") << std::flush;
            return;
        }
        // One line per finished step: a step is finished once a later one began.
        const int finished = final ? step_ + 1 : step_;
        for (; printed_ < finished; ++printed_) {
            switch (static_cast<IndexingProgress::Step>(printed_)) {
            case IndexingProgress::Step::found:
                console_.err << "found " << found_ << " items\n";
                break;
            case IndexingProgress::Step::opening:
                console_.err << "opened " << opened_ << " of " << toOpen_ << "\n";
                break;
            case IndexingProgress::Step::importing:
                console_.err << "imported " << imported_ << " of " << toImport_ << "\n";
                break;
            case IndexingProgress::Step::saving:
                console_.err << "saved\n";
                break;
            }
        }
        console_.err << std::flush;
    }

    std::size_t found() {
        std::lock_guard lock(mutex_);
        return found_;
    }

private:
    std::string line() const {
        std::ostringstream text;
        text << "found " << found_;
        if (step_ >= static_cast<int>(IndexingProgress::Step::opening))
            text << " · opened " << opened_ << "/" << toOpen_;
        if (step_ >= static_cast<int>(IndexingProgress::Step::importing))
            text << " · imported " << imported_ << "/" << toImport_;
        if (saving_)
            text << " · saving";
        return text.str();
    }

    CommandConsole& console_;
    std::mutex mutex_;
    int step_ = -1;
    int printed_ = 0;
    std::size_t found_ = 0;
    std::size_t opened_ = 0;
    std::size_t toOpen_ = 0;
    std::size_t imported_ = 0;
    std::size_t toImport_ = 0;
    bool saving_ = false;
};

/// Why the folder cannot be indexed, or nothing when it can be listed.
std::optional<std::string> unreadableFolder(const files::Path& folder) {
    DIR* dir = ::opendir(folder.string().c_str());
    if (dir == nullptr)
        return std::string(std::strerror(errno));
    ::closedir(dir);
    return std::nullopt;
}

std::string seconds(std::chrono::steady_clock::duration elapsed) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << std::chrono::duration<double>(elapsed).count() << " s";
    return text.str();
}

} // namespace

int runIndexCommand(const std::vector<std::string>& arguments, CommandConsole console) {
    const auto parsed = parseIndexArguments(arguments);
    if (const std::string* usage = std::get_if<std::string>(&parsed)) {
        const bool help = usage->starts_with("usage:") &&
                          std::find_if(arguments.begin(), arguments.end(), [](const std::string& a) {
                              return a == "-h" || a == "--help";
                          }) != arguments.end();
        (help ? console.out : console.err) << *usage;
        return help ? 0 : 2;
    }
    const IndexCommandOptions& options = std::get<IndexCommandOptions>(parsed);
    if (const std::optional<std::string> why = unreadableFolder(options.folder)) {
        console.err << "orvanta-index: cannot read the folder " << options.folder.string() << ": " << *why
                    << "\n";
        return 1;
    }

    const auto started = std::chrono::steady_clock::now();
    dispatch::setMainThread();
    std::unique_ptr<ProjectsStorage> storage;
    std::string storeFailure;
    try {
        ProjectsStorageOptions storageOptions;
        storageOptions.storeFile = options.storeFile;
        storage = std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), storageOptions);
        storeFailure = storage->loadFailure();
    } catch (const std::exception& e) {
        storeFailure = e.what();
    }
    if (!storage || !storage->persistentContainer().isLoaded()) {
        console.err << "orvanta-index: the store cannot be used";
        if (!storeFailure.empty())
            console.err << ": " << storeFailure;
        console.err << "\n";
        dispatch::runMainQueueUntilIdle();
        return 1;
    }
    const std::string storePath = storage->persistentContainer().storeDescription().path;

    ProjectsController controller(
        std::make_unique<MetadataQuery>(MetadataQuery::defaultSearchString,
                                        std::vector<std::string>{MetadataQuery::localComputerScope},
                                        std::vector<std::string>{}),
        std::move(storage), std::make_unique<FolderURLProvider>(options.folder), nullptr);
    ProgressDisplay display(console);
    controller.setProgressObserver(
        [&display](const IndexingProgress& progress) { display.report(progress); });

    std::optional<ProjectsStorage::Response> response;
    std::string failure;
    std::atomic<bool> finished = false;
    controller.update()
        .done([&](const ProjectsStorage::Response& r) {
            response = r;
            finished = true;
        })
        .catchError([&](std::exception_ptr error) {
            failure = promise::describe(error);
            finished = true;
        });
    auto drawn = std::chrono::steady_clock::now();
    dispatch::runMainQueueUntil(
        [&] {
            if (std::chrono::steady_clock::now() - drawn >= std::chrono::milliseconds(100)) {
                display.draw();
                drawn = std::chrono::steady_clock::now();
            }
            return finished.load();
        },
        std::chrono::hours(24 * 365));
    display.draw(true);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Whatever the store still has under way (the merge into its view context) ends before the exit.
    dispatch::runMainQueueUntilIdle();

    if (!response) {
        console.err << "orvanta-index: indexing " << options.folder.string() << " failed: " << failure
                    << "; the store is as it was\n";
        return 1;
    }
    // What the run could not see is named, one line each; the records of all of it were kept.
    for (const auto& item : response->unopened)
        console.err << "orvanta-index: could not read " << item.path << ": " << item.reason << "\n";
    for (const auto& folder : response->unreadable)
        console.err << "orvanta-index: could not read " << folder.path << ": " << folder.reason << "\n";
    for (const auto& entry : response->skipped)
        console.err << "orvanta-index: skipped " << entry.path << ": " << entry.reason << "\n";
    console.out << "Indexed " << options.folder.string() << " into " << storePath << " in "
                << seconds(elapsed) << "\n"
                << "  projects     " << response->projects.size() << "\n"
                << "  workspaces   " << response->workspaces.size() << "\n"
                << "  playgrounds  " << response->playgrounds.size() << "\n"
                << "  packages     " << response->packages.size() << "\n";
    if (!response->unopened.empty())
        console.out << "  " << response->unopened.size() << " of " << display.found()
                    << " could not be read; their records were kept\n";
    if (!response->unreadable.empty())
        console.out << "  " << response->unreadable.size()
                    << (response->unreadable.size() == 1 ? " folder" : " folders")
                    << " could not be read; the records under them were kept\n";
    if (!response->skipped.empty())
        console.out << "  " << response->skipped.size()
                    << (response->skipped.size() == 1 ? " entry" : " entries") << " skipped\n";
    return 0;
}

} // namespace orvanta
