// The indexing command: arguments, the controller over the folder and the store, the run driven on
// the main queue, progress and the summary.
#include "index/command/index_command.h"

#include "index/controller/projects_controller.h"
#include "index/identifiers.h"
#include "index/preferences.h"
#include "index/storage/store_lock.h"
#include "platform/bookmark/bookmark.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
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
            return "orvanta-index: unknown option " + escapingControlCharacters(argument) + "\n" +
                   kIndexCommandUsage;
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
    // As named: the run settles its real path once, after its folder is made (settleStoreFile).
    if (store)
        options.storeFile = files::Path(*store);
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

    /// On the main thread: the line as it is now, or the steps finished since the last call. The
    /// last call says whether the run saved: the saving step is finished only then.
    void draw(bool final = false, bool saved = false) {
        std::lock_guard lock(mutex_);
        if (step_ < 0)
            return;
        saved_ = final && saved;
        if (console_.terminal) {
            console_.err << "\r" << line() << "\x1b[K" << (final ? "\n" : "") << std::flush;
            return;
        }
        // One line per finished step: a step is finished once a later one began, the last once
        // the run ended; the save once it succeeded.
        int finished = final ? step_ + 1 : step_;
        if (finished > static_cast<int>(IndexingProgress::Step::saving) && !saved_)
            finished = static_cast<int>(IndexingProgress::Step::saving);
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
        if (saved_)
            text << " · saved";
        else if (saving_)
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
    bool saved_ = false;
};

/// Why the folder cannot be indexed, or nothing when it can be listed.
std::optional<std::string> unreadableFolder(const files::Path& folder) {
    DIR* dir = ::opendir(folder.string().c_str());
    if (dir == nullptr)
        return std::string(std::strerror(errno));
    ::closedir(dir);
    return std::nullopt;
}

} // namespace

std::string failedRunLine(const files::Path& folder, std::string_view reason) {
    std::string line = "orvanta-index: indexing " + escapingControlCharacters(folder.string()) +
                       " failed, and the store is as it was: " + escapingControlCharacters(reason);
    if (line.back() != '.')
        line += '.';
    return line + "\n";
}

namespace {

/// What a run of `folder` into the application's store indexes: the folder granted to Orvanta, as
/// Orvanta's own preferences keep it and by the path its window's run indexes, when `folder` is that
/// folder by any spelling. Otherwise the sentence that refuses the run, which would replace the
/// records of the granted folder (and with them what the user marked on its items) by another
/// folder's, or by none: no folder is granted, the granted one is gone or was replaced at its path,
/// or `folder` is another one.
std::variant<files::Path, std::string> folderForApplicationStore(const files::Path& folder) {
    defaults::UserDefaults orvanta(defaults::preferencesDirectory() /
                                   (std::string(kOrvantaDefaultsDomain) + ".plist"));
    const std::optional<plist::Data> data = orvanta.dataForKey(keys::bookmark);
    const std::string folderText = escapingControlCharacters(folder.string());
    if (const std::optional<LostFolder> lost = data ? lostFolder(*data) : std::nullopt) {
        const std::string what = lost->why == LostFolder::Why::gone
                                     ? " is gone"
                                     : " was replaced by another folder at its path (a disk that is not "
                                       "mounted, or a folder made anew)";
        return "orvanta-index: the folder granted to Orvanta, " +
               escapingControlCharacters(lost->path.string()) + "," + what + "; indexing " + folderText +
               " would remove the records of its projects, so nothing was indexed and the store is as it "
               "was\n";
    }
    std::optional<files::Path> granted;
    try {
        if (data)
            granted = bookmark::resolveBookmarkData(*data, bookmark::kResolveWithSecurityScope).path;
    } catch (const bookmark::BookmarkError&) {
        // Data that is no bookmark grants nothing, as Orvanta reads it.
    }
    if (!granted)
        return "orvanta-index: no folder is granted to Orvanta yet, and its store keeps only the granted "
               "folder's projects, so nothing was indexed; grant " +
               folderText +
               " in Orvanta (its permission screen, or orvanta --grant-folder FOLDER), or index it into a "
               "store of its own with --store FILE\n";
    std::error_code error;
    if (std::filesystem::equivalent(folder.native(), granted->native(), error))
        return *granted;
    return "orvanta-index: Orvanta's store keeps only the projects of the folder granted to Orvanta, " +
           escapingControlCharacters(granted->string()) + ", and indexing " + folderText +
           " into it would remove their records, so nothing was indexed and the store is as it was; index " +
           folderText + " into a store of its own with --store FILE\n";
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
        console.err << "orvanta-index: cannot read the folder "
                    << escapingControlCharacters(options.folder.string()) << ": " << *why << "\n";
        return 1;
    }

    const auto started = std::chrono::steady_clock::now();
    dispatch::setMainThread();
    // The store cannot be used: the reason, when one is known.
    const auto unusable = [&](std::string_view why) {
        console.err << "orvanta-index: the store cannot be used";
        if (!why.empty())
            console.err << ": " << escapingControlCharacters(why);
        console.err << "\n";
        dispatch::runMainQueueUntilIdle();
        return 1;
    };
    // Into the application's store, however it is named, a run indexes what the application's own run
    // would: the granted folder, and nothing while that is not there. That is decided before anything
    // is made for the store, so that a refused run leaves no folder and no file.
    const std::optional<files::Path> applicationStore = ProjectsStorage::applicationStoreLocation();
    const auto namesApplicationStore = [&](const files::Path& path) {
        return applicationStore && isSameStoreFile(path, *applicationStore);
    };
    bool intoApplicationStore = !options.storeFile || namesApplicationStore(*options.storeFile);
    files::Path folder = options.folder;
    const auto takeGrantedFolder = [&] {
        const std::variant<files::Path, std::string> granted = folderForApplicationStore(options.folder);
        if (const std::string* refusal = std::get_if<std::string>(&granted)) {
            console.err << *refusal;
            return false;
        }
        folder = std::get<files::Path>(granted);
        return true;
    };
    if (intoApplicationStore && !takeGrantedFolder())
        return 1;
    // The store by its real path, settled once its folder is made, and writable.
    files::Path store;
    try {
        store =
            options.storeFile ? settleStoreFile(*options.storeFile) : ProjectsStorage::applicationStoreFile();
    } catch (const StorageError& e) {
        return unusable(e.what());
    }
    // A spelling that names the application's store only once its folders are there (another mount
    // of one folder).
    if (!intoApplicationStore && namesApplicationStore(store)) {
        intoApplicationStore = true;
        if (!takeGrantedFolder())
            return 1;
    }
    const std::string folderText = escapingControlCharacters(folder.string());
    // Orvanta's store of another profile (a run as another user, or with another home) keeps the
    // folder granted to that profile's Orvanta, which this run cannot know: indexing into it would
    // remove the records of that folder with what was marked on them.
    if (!intoApplicationStore && ProjectsStorage::isApplicationStore(store)) {
        console.err << "orvanta-index: " << escapingControlCharacters(store.string())
                    << " is an Orvanta store of another profile, and indexing " << folderText
                    << " into it would remove the records of the folder granted to Orvanta there, so nothing "
                       "was indexed and the store is as it was; index "
                    << folderText << " into a store of its own with --store FILE\n";
        return 1;
    }
    if (const std::optional<StorageError> readOnly = unwritableStore(store))
        return unusable(readOnly->what());
    // This run is the store's one writer from before the walk to the save: a second run waits here,
    // before it reads anything, and says so.
    std::shared_ptr<const StoreWriterLock> writerLock;
    try {
        writerLock = std::make_shared<StoreWriterLock>(store, ProjectsStorageOptions().writerPatience, [&] {
            console.err << "waiting for another indexing run on " << escapingControlCharacters(store.string())
                        << "\u2026\n"
                        << std::flush;
        });
    } catch (const StorageError& e) {
        // Another run kept the store past this one's patience, or the lock file cannot be opened.
        console.err << failedRunLine(folder, e.what());
        return 1;
    } catch (const std::exception& e) {
        return unusable(e.what());
    }

    std::unique_ptr<ProjectsStorage> storage;
    std::string storeFailure;
    try {
        // The application's store, however it was named, as the application opens it (an older
        // store moved in, the default tags); any other as the file it is. Either way the storage
        // takes this run's lock as its own.
        ProjectsStorageOptions storageOptions;
        if (!intoApplicationStore)
            storageOptions.storeFile = store;
        storageOptions.writerLock = writerLock;
        storage = std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), storageOptions);
        storeFailure = storage->loadFailure();
    } catch (const std::exception& e) {
        storeFailure = e.what();
    }
    if (!storage || !storage->persistentContainer().isLoaded())
        return unusable(storeFailure);
    const std::string storePath = storage->persistentContainer().storeDescription().path;

    ProjectsController controller(
        std::make_unique<MetadataQuery>(MetadataQuery::defaultSearchString,
                                        std::vector<std::string>{MetadataQuery::localComputerScope},
                                        std::vector<std::string>{}),
        std::move(storage), std::make_unique<FolderURLProvider>(folder), nullptr);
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
    display.draw(true, response.has_value());
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Whatever the store still has under way (the merge into its view context) ends before the exit.
    dispatch::runMainQueueUntilIdle();

    if (!response) {
        console.err << failedRunLine(folder, failure);
        return 1;
    }
    // What the run could not see is named, one line each; the records of all of it were kept.
    const auto name = [&](const char* what, const ProjectsStorage::Response::Unread& entry) {
        console.err << "orvanta-index: " << what << " " << escapingControlCharacters(entry.path) << ": "
                    << escapingControlCharacters(entry.reason) << "\n";
    };
    for (const auto& item : response->unopened)
        name("could not read", item);
    for (const auto& unreadable : response->unreadable)
        name("could not read", unreadable);
    for (const auto& entry : response->skipped)
        name("skipped", entry);
    console.out << "Indexed " << folderText << " into " << escapingControlCharacters(storePath) << " in "
                << seconds(elapsed) << "\n"
                << "  projects     " << response->projects.size() << "\n"
                << "  workspaces   " << response->workspaces.size() << "\n"
                << "  playgrounds  " << response->playgrounds.size() << "\n"
                << "  packages     " << response->packages.size() << "\n"
                << "  removed      " << response->removed << (response->removed == 1 ? " record" : " records")
                << " of items no longer found\n";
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
