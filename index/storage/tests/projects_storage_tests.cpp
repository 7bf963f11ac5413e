// Tests of the index store's container and writes: first start and default tags, the move of an
// older store, store files that cannot be opened, and each write operation with its outcome.
#include "index/identifiers.h"
#include "index/preferences.h"
#include "index/storage/projects_storage.h"
#include "index/storage/store_lock.h"
#include "platform/fs/path.h"
#include "platform/fs/testing/folder_fixture.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/log/log.h"
#include "platform/persistence/error.h"
#include "platform/persistence/testing/damaged_store.h"
#include "platform/workspace/workspace.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

using namespace orvanta;
using namespace persistence;
namespace fs = std::filesystem;

std::string bytes(const fs::path& path) {
    return files::Path(path.string()).read();
}

class Storage : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("index-storage");
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        defaults_ = std::make_unique<defaults::UserDefaults>(files::Path((dir_ / "defaults.plist").string()));
        systemlog::setSink([this](std::string_view line) {
            std::lock_guard lock(logMutex_);
            log_.emplace_back(line);
        });
        storeFolder_ = dir_ / "data/orvanta/Group Containers" / std::string(kApplicationGroupIdentifier) /
                       "Library/Application Support/Store";
        oldFolder_ = dir_ / "data/orvanta/Application Support/Orvanta";
    }
    void TearDown() override {
        storage_.reset();
        dispatch::runMainQueueUntilIdle();
        systemlog::setSink(nullptr);
        fs::remove_all(dir_);
    }

    /// Starts the storage and waits until its first tasks are done; `program` is the preferences
    /// of the program that starts it (this test's own when none).
    ProjectsStorage& start(std::chrono::milliseconds busy = std::chrono::milliseconds(5000),
                           defaults::UserDefaults* program = nullptr) {
        storage_.reset();
        dispatch::runMainQueueUntilIdle();
        ProjectsStorageOptions options;
        options.busyTimeout = busy;
        storage_ = std::make_unique<ProjectsStorage>(program ? *program : *defaults_, options);
        EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
        return *storage_;
    }
    std::vector<std::string> log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    void clearLog() {
        std::lock_guard lock(logMutex_);
        log_.clear();
    }
    bool logged(const std::string& line) {
        const auto lines = log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    ManagedObjectContext& view() { return storage_->persistentContainer().viewContext(); }
    /// The names of the store's tags, in ascending order of a key.
    std::vector<std::string> tagNames(const std::string& order) {
        std::vector<std::string> out;
        for (const Tag* tag : fetch<Tag>(std::nullopt, {{order, true}}))
            out.push_back(tag->name().value_or("-"));
        return out;
    }

    template <class T>
    std::vector<T*> fetch(std::optional<Predicate> predicate = std::nullopt,
                          std::vector<SortDescriptor> sort = {}) {
        TypedFetchRequest<T> request;
        request.predicate = std::move(predicate);
        request.sortDescriptors = std::move(sort);
        return view().fetch(request);
    }

    /// Inserts items with these paths in a background task and saves.
    std::vector<ObjectID> insertItems(const std::vector<std::pair<std::string, std::string>>& kindsAndPaths) {
        auto context = storage_->persistentContainer().newBackgroundContext();
        std::vector<XcodeEntity*> items;
        for (const auto& [kind, path] : kindsAndPaths) {
            auto* item = static_cast<XcodeEntity*>(context->insert(kind));
            item->setPath(path);
            items.push_back(item);
        }
        context->save();
        std::vector<ObjectID> ids;
        for (const XcodeEntity* item : items)
            ids.push_back(item->objectID());
        dispatch::runMainQueueUntilIdle(); // the view context merges
        return ids;
    }
    template <class T> T* inView(const ObjectID& id) { return static_cast<T*>(view().existingObject(id)); }

    /// Runs a task body in a background task and waits for its completion; the error's text or "".
    std::string
    runBody(const std::function<void(ManagedObjectContext&, const ProjectsStorage::Completion&)>& body) {
        std::atomic<bool> done{false};
        std::string outcome = "not called";
        storage_->persistentContainer().performBackgroundTask([&](ManagedObjectContext& context) {
            body(context, [&](std::exception_ptr error) {
                outcome = error ? promise::describe(error) : "";
                done = true;
            });
        });
        dispatch::runMainQueueUntilIdle();
        EXPECT_TRUE(done.load());
        return outcome;
    }

    /// A store of its own at `folder`, holding one project at `path`, whose files are copied while
    /// the store is open, so that the saved record is still in the "-wal" file.
    void makeOldStore(const fs::path& folder, const std::string& path) {
        fs::create_directories(folder);
        const fs::path scratch = dir_ / "scratch";
        fs::create_directories(scratch);
        {
            PersistentContainer c(kModelName, orvantaModel());
            c.setStoreDescription({(scratch / "Orvanta.sqlite").string()});
            c.loadPersistentStores(nullptr);
            auto context = c.newBackgroundContext();
            persistence::insert<Project>(*context)->setPath(path);
            context->save();
            for (const char* suffix : {"", "-wal", "-shm"})
                fs::copy_file(scratch / (std::string("Orvanta.sqlite") + suffix),
                              folder / (std::string("Orvanta.sqlite") + suffix),
                              fs::copy_options::overwrite_existing);
        }
        dispatch::runMainQueueUntilIdle();
        fs::remove_all(scratch);
    }

    fs::path dir_, storeFolder_, oldFolder_;
    std::unique_ptr<defaults::UserDefaults> defaults_;
    std::unique_ptr<ProjectsStorage> storage_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(Storage, FirstStartMakesTheStoreAndTheThreeDefaultTagsOnce) {
    start();
    EXPECT_TRUE(fs::exists(storeFolder_ / "Orvanta.sqlite"));
    EXPECT_TRUE(logged("Migration in not needed because no source store"));
    const auto tags = fetch<Tag>(std::nullopt, {{"insertionDate", true}});
    ASSERT_EQ(tags.size(), 3u);
    const char* expected[][2] = {{"Work", "EF7D71"}, {"Home", "65A4F8"}, {"Opensource", "C281EE"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tags[i]->name(), expected[i][0]);
        EXPECT_EQ(tags[i]->color(), expected[i][1]);
    }
    EXPECT_LT(*tags[0]->insertionDate(), *tags[2]->insertionDate());
    EXPECT_TRUE(defaults_->boolForKey(keys::initialDataPrefilled));
    EXPECT_TRUE(view().automaticallyMergesChangesFromParent());

    // Deleted tags do not come back, and a later start inserts nothing.
    storage_->deleteObjects({tags[0], tags[1]});
    dispatch::runMainQueueUntilIdle();
    start();
    ASSERT_EQ(fetch<Tag>().size(), 1u);
    EXPECT_EQ(fetch<Tag>()[0]->name(), "Opensource");
}

// A second program on the same store, or this one after its preferences were lost, adds none of
// the default tags again; a tag of a default's name, in any letter case, stands for that default.
TEST_F(Storage, TheDefaultTagsGoIntoAStoreOnceWhicheverProgramFillsIt) {
    const auto names = [this] { return tagNames("name"); };
    const std::vector<std::string> defaultNames = {"Home", "Opensource", "Work"};
    start();
    ASSERT_EQ(names(), defaultNames);

    defaults::UserDefaults otherProgram(files::Path((dir_ / "other-program.plist").string()));
    start(std::chrono::milliseconds(5000), &otherProgram);
    EXPECT_EQ(names(), defaultNames);
    EXPECT_TRUE(otherProgram.boolForKey(keys::initialDataPrefilled));

    defaults_->removeObject(keys::initialDataPrefilled);
    start();
    EXPECT_EQ(names(), defaultNames);

    storage_->deleteObjects({fetch<Tag>(key("name") == std::string("Work")).at(0)});
    bool created = false;
    storage_->createTag("work", "#123456").done([&](const ObjectID&) { created = true; });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return created; }));
    defaults_->removeObject(keys::initialDataPrefilled);
    start();
    EXPECT_EQ(names(), (std::vector<std::string>{"Home", "Opensource", "work"}));
}

// Whether a store had the default tags is the store's own to say: a default tag the user deleted
// stays deleted whichever program starts next, with preferences of its own or new ones. A store
// filled before the store kept that (no mark) counts as filled when it holds any default tag by
// name, or when the program's own preferences say it filled one; otherwise it gets them once.
TEST_F(Storage, ADeletedDefaultTagStaysDeletedWhicheverProgramStartsNext) {
    const auto names = [this] { return tagNames("insertionDate"); };
    const auto deleteTags = [this](const std::vector<std::string>& doomed) {
        std::vector<persistence::ManagedObject*> tags;
        for (Tag* tag : fetch<Tag>())
            if (std::find(doomed.begin(), doomed.end(), tag->name().value_or("")) != doomed.end())
                tags.push_back(tag);
        storage_->deleteObjects(tags);
        dispatch::runMainQueueUntilIdle();
    };
    int programs = 0;
    // A program that has never filled a store: preferences of its own, new.
    const auto newProgram = [&] {
        return std::make_unique<defaults::UserDefaults>(
            files::Path((dir_ / ("program-" + std::to_string(++programs) + ".plist")).string()));
    };

    start();
    ASSERT_EQ(names(), (std::vector<std::string>{"Work", "Home", "Opensource"}));
    deleteTags({"Work"});
    auto second = newProgram();
    start(std::chrono::milliseconds(5000), second.get());
    EXPECT_EQ(names(), (std::vector<std::string>{"Home", "Opensource"}));
    EXPECT_TRUE(second->boolForKey(keys::initialDataPrefilled));
    deleteTags({"Home", "Opensource"});
    for (int again = 0; again < 2; ++again) {
        auto next = newProgram();
        start(std::chrono::milliseconds(5000), next.get());
        EXPECT_EQ(names(), std::vector<std::string>{});
    }
    defaults_->removeObject(keys::initialDataPrefilled);
    start();
    EXPECT_EQ(names(), std::vector<std::string>{});

    // Stores that an earlier version filled, without the mark.
    struct Case {
        const char* what;
        std::vector<std::string> tags;
        bool programFilledAStore;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"one default tag left, in other letters", {"mine", "hOME"}, false, {"mine", "hOME"}},
        {"no default tag left, the program filled a store", {"mine"}, true, {"mine"}},
        {"never filled", {"mine"}, false, {"mine", "Work", "Home", "Opensource"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storage_.reset();
        dispatch::runMainQueueUntilIdle();
        fs::remove_all(storeFolder_);
        fs::create_directories(storeFolder_);
        {
            PersistentContainer old(kModelName, orvantaModel());
            old.setStoreDescription({(storeFolder_ / "Orvanta.sqlite").string()});
            old.loadPersistentStores(nullptr);
            auto context = old.newBackgroundContext();
            for (const std::string& name : c.tags)
                ProjectsStorage::insertTags({{name, "#123456"}}, *context);
            context->save();
        }
        auto program = newProgram();
        if (c.programFilledAStore)
            program->set(keys::initialDataPrefilled, plist::Value(true));
        start(std::chrono::milliseconds(5000), program.get());
        EXPECT_EQ(names(), c.after);
        // Whatever that start found, the next new program adds nothing, even with every tag gone.
        deleteTags(names());
        auto next = newProgram();
        start(std::chrono::milliseconds(5000), next.get());
        EXPECT_EQ(names(), std::vector<std::string>{});
    }
}

// A storage handed the lock its caller holds writes under it, whatever spelling the lock was taken
// by: a second lock of the same file would wait for the caller's own.
TEST_F(Storage, ALockTheCallerTookUnderAnotherSpellingOfTheStoreIsTheStoragesOwn) {
    const fs::path real = dir_ / "stores/index.sqlite";
    fs::create_directories(real.parent_path());
    fs::create_directory_symlink(real.parent_path(), dir_ / "linked");
    for (const fs::path& spelling : {dir_ / "linked/index.sqlite", dir_ / "linked/../stores/index.sqlite"}) {
        SCOPED_TRACE(spelling.string());
        storage_.reset();
        dispatch::runMainQueueUntilIdle();
        auto lock =
            std::make_shared<StoreWriterLock>(files::Path(spelling.string()), std::chrono::seconds(1));
        ProjectsStorageOptions options;
        options.storeFile = files::Path(real.string());
        options.writerLock = lock;
        options.writerPatience = std::chrono::milliseconds(200);
        storage_ = std::make_unique<ProjectsStorage>(*defaults_, options);
        auto run = storage_->importItems({});
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return run.isResolved(); }));
        EXPECT_TRUE(run.isFulfilled()) << (run.isFulfilled() ? "" : promise::describe(run.rejectionError()));
    }
}

// The application's store file is a link into a folder that does not exist: the store is not
// opened, the reason is a sentence, and the folder is not made.
TEST_F(Storage, AStoreFileThatIsALinkIntoNothingIsNotOpenedAndItsFolderIsNotMade) {
    fs::create_directories(storeFolder_);
    const fs::path file = storeFolder_ / "Orvanta.sqlite";
    fs::create_symlink(dir_ / "nowhere/dir/Orvanta.sqlite", file);
    start();
    const std::string reason = "The store \"" + file.string() + "\" is a link to \"" +
                               (dir_ / "nowhere/dir/Orvanta.sqlite").string() +
                               "\", in a folder that does not exist; no folder is made for it.";
    EXPECT_EQ(storage_->loadFailure(), reason);
    EXPECT_TRUE(logged(reason));
    EXPECT_FALSE(storage_->persistentContainer().isLoaded());
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    EXPECT_TRUE(fs::is_symlink(file));
}

// A store file named by the caller (the indexing command's) is made where it says, gets no
// default tags, moves no older store, and leaves the application's defaults alone.
TEST_F(Storage, AStoreFileOfItsOwnGetsNoDefaultTagsAndLeavesTheApplicationsStoreAlone) {
    fs::create_directories(oldFolder_);
    std::ofstream(oldFolder_ / "Orvanta.sqlite") << "old";
    ProjectsStorageOptions options;
    options.storeFile = files::Path((dir_ / "elsewhere/index.sqlite").string());
    storage_ = std::make_unique<ProjectsStorage>(*defaults_, options);
    EXPECT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_TRUE(storage_->persistentContainer().isLoaded());
    EXPECT_EQ(storage_->loadFailure(), "");
    EXPECT_TRUE(fs::exists(dir_ / "elsewhere/index.sqlite"));
    EXPECT_TRUE(fetch<Tag>().empty());
    EXPECT_FALSE(defaults_->boolForKey(keys::initialDataPrefilled));
    EXPECT_TRUE(fs::exists(oldFolder_ / "Orvanta.sqlite"));
    EXPECT_FALSE(fs::exists(storeFolder_ / "Orvanta.sqlite"));
}

// Every spelling of one store gives one path, the one its writer's lock is taken beside: links of
// the file (one to a store not made yet, a chain, a relative one), of its folders, and a relative
// path.
TEST_F(Storage, EverySpellingOfAStoreGivesItsRealFile) {
    const fs::path real = dir_ / "stores/index.sqlite";
    fs::create_directories(real.parent_path());
    fs::create_symlink(real, dir_ / "absolute-link");
    fs::create_symlink("stores/index.sqlite", dir_ / "relative-link");
    fs::create_symlink(dir_ / "relative-link", dir_ / "chained-link");
    fs::create_directory_symlink(dir_ / "stores", dir_ / "linked-folder");
    const fs::path here = fs::current_path();
    fs::current_path(dir_);
    for (const bool made : {false, true}) {
        if (made)
            std::ofstream(real) << "";
        for (const std::string& spelling :
             {real.string(), (dir_ / "absolute-link").string(), (dir_ / "relative-link").string(),
              (dir_ / "chained-link").string(), (dir_ / "linked-folder/index.sqlite").string(),
              std::string("linked-folder/../stores/index.sqlite"), std::string("relative-link")})
            EXPECT_EQ(realStoreFile(files::Path(spelling)).string(), real.string())
                << spelling << (made ? " (made)" : " (not made yet)");
    }
    fs::current_path(here);
    // Folders not made yet: the path they will give once they are made, also under a linked folder,
    // and one store for every spelling of it.
    EXPECT_EQ(realStoreFile(files::Path((dir_ / "new/folder/../index.sqlite").string())).string(),
              (dir_ / "new/index.sqlite").string());
    const files::Path unmade((dir_ / "stores/new/deeper/index.sqlite").string());
    for (const std::string& spelling : {(dir_ / "linked-folder/new/deeper/index.sqlite").string(),
                                        (dir_ / "linked-folder/new/other/../deeper/index.sqlite").string()}) {
        EXPECT_EQ(realStoreFile(files::Path(spelling)).string(), unmade.string()) << spelling;
        EXPECT_TRUE(isSameStoreFile(files::Path(spelling), unmade)) << spelling;
    }
    EXPECT_FALSE(isSameStoreFile(files::Path((dir_ / "linked-folder/new/index.sqlite").string()), unmade));
    EXPECT_FALSE(fs::exists(dir_ / "stores/new"));
}

// Only the store the storage opens as the application's own is marked so, in the save that puts
// the default tags in: not a store of its own (the indexing command's), nor a file that is no store
// or none at all; the look makes nothing.
TEST_F(Storage, OnlyTheApplicationsOwnStoreIsKnownAsSuch) {
    ProjectsStorageOptions options;
    options.storeFile = files::Path((dir_ / "own/index.sqlite").string());
    storage_ = std::make_unique<ProjectsStorage>(*defaults_, options);
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    EXPECT_FALSE(ProjectsStorage::isApplicationStore(*options.storeFile));
    start();
    ASSERT_EQ(tagNames("insertionDate"), (std::vector<std::string>{"Work", "Home", "Opensource"}));
    EXPECT_TRUE(ProjectsStorage::isApplicationStore(files::Path((storeFolder_ / "Orvanta.sqlite").string())));
    std::ofstream(dir_ / "no-store.sqlite") << "not a database";
    EXPECT_FALSE(ProjectsStorage::isApplicationStore(files::Path((dir_ / "no-store.sqlite").string())));
    EXPECT_FALSE(ProjectsStorage::isApplicationStore(files::Path((dir_ / "none.sqlite").string())));
    EXPECT_FALSE(fs::exists(dir_ / "none.sqlite"));
}

TEST_F(Storage, TheOldStoreMovesWithItsLogAndTheOldFolderStays) {
    makeOldStore(oldFolder_, "/old/App.xcodeproj");
    std::ofstream(oldFolder_ / "notes.txt") << "n";
    std::ofstream(oldFolder_ / ".hidden") << "h";
    start();
    EXPECT_TRUE(logged("Migration started"));
    EXPECT_TRUE(logged("Migration completed"));
    EXPECT_TRUE(logged("Store has been migrated"));
    EXPECT_TRUE(fs::exists(storeFolder_ / "notes.txt"));
    EXPECT_TRUE(fs::exists(oldFolder_ / ".hidden"));
    EXPECT_FALSE(fs::exists(oldFolder_ / "Orvanta.sqlite"));
    EXPECT_FALSE(fs::exists(oldFolder_ / "Orvanta.sqlite-wal"));
    // The record lived only in the log: it arrived, so the log came with its database.
    ASSERT_EQ(fetch<Project>().size(), 1u);
    EXPECT_EQ(fetch<Project>()[0]->path(), "/old/App.xcodeproj");

    clearLog();
    start();
    EXPECT_TRUE(logged("Migration in not needed because no source store"));
    EXPECT_FALSE(logged("Store has been migrated"));
}

TEST_F(Storage, AnOldStoreNeverReplacesOrJoinsAStoreThatIsAlreadyThere) {
    start();
    storage_.reset();
    dispatch::runMainQueueUntilIdle();
    const std::string current = bytes(storeFolder_ / "Orvanta.sqlite");
    makeOldStore(oldFolder_, "/old/App.xcodeproj");
    std::ofstream(oldFolder_ / "notes.txt") << "n";
    // A name the store folder already has is left where it is; the file there is not replaced.
    std::ofstream(storeFolder_ / "kept.txt") << "new";
    std::ofstream(oldFolder_ / "kept.txt") << "old";
    start();
    EXPECT_TRUE(logged("Store has been migrated"));
    EXPECT_TRUE(fs::exists(storeFolder_ / "notes.txt"));
    EXPECT_EQ(bytes(storeFolder_ / "kept.txt"), "new");
    EXPECT_EQ(bytes(oldFolder_ / "kept.txt"), "old");
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_TRUE(fs::exists(oldFolder_ / (std::string("Orvanta.sqlite") + suffix))) << suffix;
    EXPECT_TRUE(fetch<Project>().empty());
    EXPECT_EQ(fetch<Tag>().size(), 3u);
}

TEST_F(Storage, AnOldFolderWithOnlyHiddenFilesIsNotMigrated) {
    fs::create_directories(oldFolder_);
    std::ofstream(oldFolder_ / ".DS_Store") << "x";
    start();
    EXPECT_TRUE(logged("Migration in not needed because no source store"));
    EXPECT_FALSE(logged("Migration started"));
    EXPECT_TRUE(fs::exists(oldFolder_ / ".DS_Store"));
}

TEST_F(Storage, AStoreFileThatCannotBeOpenedIsLoggedAndKeptAndTheAppRunsWithoutIt) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"not a database",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(512, 'x'); },
         "file is not a database"},
        {"another application's database",
         [](const fs::path& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "The file holds a database of another application, not a store of the model \"Orvanta\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storage_.reset();
        fs::remove_all(dir_ / "data");
        fs::create_directories(storeFolder_);
        clearLog();
        defaults_->removeObject(keys::initialDataPrefilled);
        const fs::path file = storeFolder_ / "Orvanta.sqlite";
        c.make(file);
        const std::string before = bytes(file);
        start();
        EXPECT_TRUE(logged("The store at " + file.string() + " could not be opened: " + c.reason));
        EXPECT_EQ(storage_->loadFailure(), "The store at " + file.string() + " could not be opened: " + c.reason);
        EXPECT_TRUE(logged("The store is not loaded.")); // the default tags' save
        // An indexing run fails with why the store did not open.
        auto run = storage_->importItems({});
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return run.isResolved(); }));
        EXPECT_EQ(promise::describe(run.rejectionError()),
                  "The store at \u201c" + file.string() + "\u201d cannot be read: " + c.reason);
        EXPECT_FALSE(defaults_->boolForKey(keys::initialDataPrefilled));
        // The windows' fetches find nothing; that no store opened is not taken for a failed reading.
        EXPECT_TRUE(fetch<Tag>().empty());
        EXPECT_EQ(storage_->readFailure(), "");
        clearLog();
        auto created = storage_->createTag("New", "#112233");
        dispatch::runMainQueueUntil([&] { return created.isResolved(); });
        EXPECT_EQ(promise::describe(created.rejectionError()), "The store is not loaded.");
        // The description reaches the log after the rejection, from the task's thread.
        EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return logged("The store is not loaded."); }));
        EXPECT_EQ(bytes(file), before);
    }
}

TEST_F(Storage, AReadingThatFailsOnADamagedPageIsNoDataForTheWindowsAndIsToldOnce) {
    start();
    const ObjectID project = insertItems({{"Project", "/p/App.xcodeproj"}}).front();
    {
        auto context = storage_->persistentContainer().newBackgroundContext();
        auto* app = static_cast<Project*>(context->existingObject(project));
        for (const char* name : {"App", "Tests"}) {
            Target* target = context->insert<Target>();
            target->setName(std::string(name));
            app->addTargetsObject(target);
        }
        context->save();
    }
    storage_.reset();
    dispatch::runMainQueueUntilIdle();
    const fs::path file = storeFolder_ / "Orvanta.sqlite";
    persistence::testing::damagePage(file, persistence::testing::rootPage(file, "Target"));
    const std::string damaged = bytes(file);
    start();
    EXPECT_EQ(storage_->loadFailure(), "");
    int posted = 0;
    notifications::Observation observation(
        storage_->keyPathObservers(),
        storage_->keyPathObservers().addObserver(ProjectsStorage::readFailureKeyPath, nullptr, nullptr,
                                                 [&](const notifications::Notification&) { ++posted; }));
    clearLog();

    // Every row drawn reads the targets again: no reading throws, each finds none.
    auto* app = inView<Project>(project);
    ASSERT_NE(app, nullptr);
    for (int drawn = 0; drawn < 3; ++drawn) {
        EXPECT_TRUE(app->sortedTargets().empty());
        EXPECT_TRUE(app->platformsList().empty());
    }
    EXPECT_TRUE(fetch<Target>().empty());
    EXPECT_EQ(storage_->readFailure(), "database disk image is malformed");
    EXPECT_EQ(log(), std::vector<std::string>{"The store at " + file.string() +
                                              " could not be read: database disk image is malformed"});
    // The observers hear of it after the drawing, once for all those readings.
    EXPECT_EQ(posted, 0);
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(posted, 1);
    // A later turn that fails again tells them again; the log keeps its one line.
    EXPECT_TRUE(app->sortedTargets().empty());
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(log().size(), 1u);
    // An indexing run reads the targets too, and fails with the store and the reason rather than
    // write over them.
    auto run = storage_->importItems({});
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return run.isResolved(); }));
    ASSERT_TRUE(run.isRejected());
    EXPECT_EQ(promise::describe(run.rejectionError()),
              "The store at \u201c" + file.string() +
                  "\u201d cannot be read: database disk image is malformed");
    observation.reset(); // its centre goes with the storage
    storage_.reset();
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(bytes(file), damaged);
}

// A page of the tags is damaged, then mended on disk (as a backup put back would mend it): the
// failed reading stays while readings fail, through a run during which one failed, and goes when a
// run reads and saves the store with none failing meanwhile; the observers hear of it.
TEST_F(Storage, AFailedReadingStaysUntilARunReadsTheStoreWithNoReadingFailing) {
    start();
    insertItems({{"Playground", "/p/A.playground"}});
    {
        auto context = storage_->persistentContainer().newBackgroundContext();
        context->insert<Tag>()->setName(std::string("T"));
        context->save();
    }
    storage_.reset();
    dispatch::runMainQueueUntilIdle();
    const fs::path file = storeFolder_ / "Orvanta.sqlite";
    persistence::testing::foldLogIn(file);
    const std::string whole = bytes(file);
    persistence::testing::damagePage(file, persistence::testing::rootPage(file, "Tag"));
    start();
    int posted = 0;
    notifications::Observation observation(
        storage_->keyPathObservers(),
        storage_->keyPathObservers().addObserver(ProjectsStorage::readFailureKeyPath, nullptr, nullptr,
                                                 [&](const notifications::Notification&) { ++posted; }));
    EXPECT_TRUE(fetch<Tag>().empty());
    EXPECT_EQ(storage_->readFailure(), "database disk image is malformed");
    files::Path(file.string()).write(whole);
    const auto run = [&](const std::string& playground, const std::function<void()>& meanwhile) {
        ProjectsStorage::FoundItems items;
        for (const std::string& path : {std::string("/p/A.playground"), playground}) {
            File found;
            found.path = path;
            items.playgrounds.push_back(found);
        }
        std::optional<StoreWriterLock> held(std::in_place, files::Path(file.string()),
                                            std::chrono::milliseconds(0));
        auto done = storage_->importItems(items);
        meanwhile(); // the run waits for the lock meanwhile, before it reads anything
        held.reset();
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done.isResolved(); }));
        ASSERT_TRUE(done.isFulfilled());
        dispatch::runMainQueueUntilIdle();
    };

    // The page read before the repair is still what the windows read, until a save of the store.
    run("/p/B.playground", [&] { EXPECT_TRUE(fetch<Tag>().empty()); });
    EXPECT_EQ(storage_->readFailure(), "database disk image is malformed");
    posted = 0;
    run("/p/C.playground", [] {});
    EXPECT_EQ(storage_->readFailure(), "");
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(tagNames("insertionDate").size(), 4u) << "the three default tags and T";
    EXPECT_EQ(storage_->readFailure(), "");
    EXPECT_EQ(posted, 1);
    observation.reset();
}

TEST_F(Storage, AStoreLockedByAnotherProcessIsLoggedAndKept) {
    start();
    storage_.reset();
    dispatch::runMainQueueUntilIdle();
    const fs::path file = storeFolder_ / "Orvanta.sqlite";
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM \"Tag\";",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    start(std::chrono::milliseconds(50));
    EXPECT_TRUE(logged("The store at " + file.string() + " could not be opened: database is locked"));
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    start();
    EXPECT_EQ(fetch<Tag>().size(), 3u);
}

TEST_F(Storage, WithoutAGroupContainerStartUpStopsWithAMessage) {
    std::ofstream(dir_ / "not-a-folder") << "x";
    ::setenv("XDG_DATA_HOME", (dir_ / "not-a-folder").c_str(), 1);
    try {
        ProjectsStorage storage(*defaults_);
        FAIL();
    } catch (const StorageError& e) {
        EXPECT_STREQ(e.what(),
                     "The application group container \"group.com.dunmorrow.Orvanta\" cannot be given: "
                     "the store has no place.");
    }
    EXPECT_TRUE(logged("The application group container \"group.com.dunmorrow.Orvanta\" cannot be given: "
                       "the store has no place."));
}

TEST_F(Storage, FavouritesIgnoreListAndTagsReachTheViewContext) {
    start();
    const auto ids = insertItems({{"Project", "/p"}, {"Workspace", "/w"}, {"Playground", "/g"}});
    std::vector<XcodeEntity*> items;
    for (const ObjectID& id : ids)
        items.push_back(inView<XcodeEntity>(id));

    // One after the other: two tasks that change one record at once conflict, and the later fails.
    storage_->setIgnored(true, items);
    dispatch::runMainQueueUntilIdle();
    storage_->setFavorite(true, {items[0]});
    dispatch::runMainQueueUntilIdle();
    for (const XcodeEntity* item : items) {
        EXPECT_TRUE(item->isIgnored());
        EXPECT_TRUE(item->ignoredDate().has_value());
    }
    EXPECT_TRUE(items[0]->isInFavorites());
    storage_->setIgnored(false, items);
    dispatch::runMainQueueUntilIdle();
    for (const XcodeEntity* item : items) {
        EXPECT_FALSE(item->isIgnored());
        EXPECT_FALSE(item->ignoredDate().has_value());
    }

    Tag* work = fetch<Tag>(key("name") == "Work")[0];
    storage_->setTag(work, items[0]);
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(items[0]->tag(), work);
    std::string outcome = "not called";
    storage_->setTag(nullptr, items, [&](std::exception_ptr e) { outcome = e ? promise::describe(e) : ""; });
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(outcome, "");
    for (const XcodeEntity* item : items)
        EXPECT_EQ(item->tag(), nullptr);
    EXPECT_TRUE(work->entities().empty());
}

TEST_F(Storage, TaggingAFolderTakesInItsItemsByPathComponent) {
    start();
    const auto ids = insertItems({{"Project", "/Users/x/Dev/App/App.xcodeproj"},
                                  {"SwiftPackage", "/Users/x/Dev/Package.swift"},
                                  {"Workspace", "/Users/x/Dev"},
                                  {"SwiftPackage", "/Users/x/Developer/Tool/Package.swift"},
                                  {"Playground", "/Users/x/Dev2/P.playground"}});
    // Ignored items are tagged too.
    storage_->setIgnored(true, {inView<XcodeEntity>(ids[0])});
    dispatch::runMainQueueUntilIdle();
    const ObjectID home = fetch<Tag>(key("name") == "Home")[0]->objectID();
    EXPECT_EQ(runBody([&](ManagedObjectContext& c, const auto& done) {
                  ProjectsStorage::tagFolder("/Users/x/Dev/", home, c, done);
              }),
              "");
    std::vector<bool> tagged;
    for (const ObjectID& id : ids)
        tagged.push_back(inView<XcodeEntity>(id)->tag() != nullptr);
    EXPECT_EQ(tagged, (std::vector<bool>{true, true, true, false, false}));

    struct Case {
        std::string folder;
        std::vector<std::string> matches;
    };
    const Case cases[] = {
        {"/a/App", {"/a/App", "/a/App/x"}},
        {"/a/App/", {"/a/App", "/a/App/x"}},
        {"/", {"/a/App", "/a/App/x", "/a/App2"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        auto context = storage_->persistentContainer().newBackgroundContext();
        for (const char* path : {"/a/App", "/a/App/x", "/a/App2"})
            persistence::insert<Playground>(*context)->setPath(std::string(path));
        for (const ManagedObject* o : context->fetch([&] {
                 auto r = Playground::fetchRequest();
                 r.predicate = folderPredicate(c.folder) && key("path").beginsWith("/a/");
                 r.sortDescriptors = {{"path", true}};
                 return r;
             }()))
            found.push_back(*static_cast<const Playground*>(o)->path());
        EXPECT_EQ(found, c.matches) << c.folder;
    }
}

TEST_F(Storage, RemovingAllItemsOfATagKeepsTheTag) {
    start();
    const auto ids = insertItems({{"Project", "/p"}, {"Playground", "/g"}});
    Tag* work = fetch<Tag>(key("name") == "Work")[0];
    storage_->setTag(work, {inView<XcodeEntity>(ids[0]), inView<XcodeEntity>(ids[1])}, nullptr);
    dispatch::runMainQueueUntilIdle();
    ASSERT_EQ(work->entities().size(), 2u);
    const ObjectID tagID = work->objectID();
    EXPECT_EQ(runBody([&](ManagedObjectContext& c, const auto& done) {
                  ProjectsStorage::removeAllEntities(tagID, c, done);
              }),
              "");
    EXPECT_TRUE(work->entities().empty());
    EXPECT_EQ(inView<XcodeEntity>(ids[0])->tag(), nullptr);
    EXPECT_EQ(fetch<Tag>().size(), 3u);
}

TEST_F(Storage, TaskBodiesGivenAnIdentifierOfAnotherKindOrAGoneRecordReportIt) {
    start();
    const auto ids = insertItems({{"Project", "/p"}});
    const ObjectID project = ids[0];
    const ObjectID tag = fetch<Tag>(key("name") == "Work")[0]->objectID();
    const std::string wrongTag = "The object identifier names a Project record, where a Tag was expected.";
    EXPECT_EQ(runBody([&](ManagedObjectContext& c, const auto& done) {
                  ProjectsStorage::tagFolder("/", project, c, done);
              }),
              wrongTag);
    EXPECT_EQ(runBody([&](ManagedObjectContext& c, const auto& done) {
                  ProjectsStorage::removeAllEntities(project, c, done);
              }),
              wrongTag);
    EXPECT_EQ(runBody([&](ManagedObjectContext& c, const auto& done) {
                  ProjectsStorage::saveComment("hi", tag, c, done);
              }),
              "The object identifier names a Tag record, where a XcodeEntity was expected.");
    storage_->deleteObjects({inView<Tag>(tag)});
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(runBody([&](ManagedObjectContext& c, const auto& done) {
                  ProjectsStorage::tagFolder("/", tag, c, done);
              }),
              "The Tag record " + std::to_string(tag.key()) + " no longer exists.");
    EXPECT_EQ(runBody([&](ManagedObjectContext& c, const auto& done) {
                  EXPECT_THROW(ProjectsStorage::setFavorite(true, tag, c), StorageError);
                  ProjectsStorage::setFavorite(true, project, c);
                  done(nullptr);
              }),
              "");
    EXPECT_TRUE(inView<XcodeEntity>(project)->isInFavorites());
}

TEST_F(Storage, CommentsAndNewTagsAreSavedAndANewTagComesBackAsAnIdentifier) {
    start();
    const auto ids = insertItems({{"Project", "/p"}});
    EXPECT_EQ(runBody([&](ManagedObjectContext& c, const auto& done) {
                  ProjectsStorage::saveComment("A note", ids[0], c, done);
              }),
              "");
    EXPECT_EQ(inView<XcodeEntity>(ids[0])->comment(), "A note");

    auto created = storage_->createTag("Client", "#0A0B0C");
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return created.isResolved(); }));
    ASSERT_TRUE(created.isFulfilled());
    const ObjectID id = *created.fulfilledValue();
    EXPECT_FALSE(id.isTemporary());
    Tag* tag = inView<Tag>(id);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->name(), "Client");
    EXPECT_EQ(tag->color(), "#0A0B0C");
    EXPECT_TRUE(tag->insertionDate().has_value());

    clearLog();
    storage_->deleteObjects({});
    dispatch::runMainQueueUntilIdle();
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(fetch<Tag>().size(), 4u);
}

// Every sentence of the family, for one name, two, and more.
TEST(CouldNotSave, NamesTheChangeWhatItIsAboutAndTheReason) {
    using Kind = UserChange::Kind;
    struct Case {
        Kind kind;
        std::vector<std::string> names;
        const char* said;
    };
    const Case cases[] = {
        {Kind::favorite, {"App"}, "Could not add \u201cApp\u201d to the favorites: R"},
        {Kind::unfavorite,
         {"App", "Kit"},
         "Could not remove \u201cApp\u201d and \u201cKit\u201d from the favorites: R"},
        {Kind::ignore,
         {"App", "Kit", "Tool"},
         "Could not add \u201cApp\u201d and 2 more to the ignore list: R"},
        {Kind::restore, {"App"}, "Could not remove \u201cApp\u201d from the ignore list: R"},
        {Kind::tag, {"App"}, "Could not save the tag of \u201cApp\u201d: R"},
        {Kind::tagFolder,
         {"Work"},
         "Could not give the tag \u201cWork\u201d to the items in /Users/me/Dev: R"},
        {Kind::untagAll, {"Work"}, "Could not remove the tag \u201cWork\u201d from its items: R"},
        {Kind::newTag, {""}, "Could not save the new tag \u201c\u201d: R"},
        {Kind::deleteTag, {"Work"}, "Could not delete the tag \u201cWork\u201d: R"},
        {Kind::deleteTag,
         {"Work", "Home"},
         "Could not delete the tags \u201cWork\u201d and \u201cHome\u201d: R"},
        {Kind::comment, {"App"}, "Could not save the note of \u201cApp\u201d: R"},
    };
    for (const Case& c : cases) {
        UserChange change{c.kind, c.names, {}, "/Users/me/Dev"};
        EXPECT_EQ(couldNotSave(change, "R"), c.said);
    }
}

// A store that turned read-only under the program (its disk remounted so): every change of the
// user's that it refuses is said once with its reason, in the log and to the window that shows
// failures, after the view context has told its observers to draw what the store holds; the
// completions and the promise hear of it as before.
TEST_F(Storage, AChangeTheStoreRefusesIsSaidWithItsReasonAfterTheViewContextDrawsAgain) {
    start();
    const auto ids = insertItems({{"Project", "/p/App.xcodeproj"}, {"Workspace", "/p/App.xcworkspace"}});
    {
        auto context = storage_->persistentContainer().newBackgroundContext();
        static_cast<XcodeEntity*>(context->existingObject(ids[0]))->setTitle(std::string("App"));
        static_cast<XcodeEntity*>(context->existingObject(ids[1]))->setTitle(std::string("Kit"));
        // So that taking them from the favorites and the ignore list changes something.
        static_cast<XcodeEntity*>(context->existingObject(ids[0]))->setIsInFavorites(true);
        static_cast<XcodeEntity*>(context->existingObject(ids[1]))->setIsIgnored(true);
        context->save();
        dispatch::runMainQueueUntilIdle();
    }
    PersistentContainer& container = storage_->persistentContainer();
    StoreDescription readOnly = container.storeDescription();
    readOnly.readOnly = true;
    container.setStoreDescription(readOnly);
    container.loadPersistentStores(nullptr);
    ASSERT_TRUE(container.isLoaded());

    std::vector<XcodeEntity*> items;
    for (const ObjectID& id : ids)
        items.push_back(inView<XcodeEntity>(id));
    Tag* work = fetch<Tag>(key("name") == "Work")[0];
    std::vector<std::string> events;
    notifications::Observation said =
        workspace::observeFailedRequests([&](const std::string& sentence) { events.push_back(sentence); });
    auto& center = notifications::Center::defaultCenter();
    notifications::Observation drawn(
        center, center.addObserver(objectsDidChangeNotification, &view(), nullptr,
                                   [&](const notifications::Notification&) { events.push_back("drawn"); }));

    const std::string reason = ": attempt to write a readonly database";
    std::string outcome;
    std::optional<promise::Promise<ObjectID>> created;
    struct Case {
        std::function<void()> change;
        std::string said;
    };
    const Case cases[] = {
        {[&] { storage_->setFavorite(true, items); },
         "Could not add \u201cApp\u201d and \u201cKit\u201d to the favorites"},
        {[&] { storage_->setFavorite(false, {items[0]}); },
         "Could not remove \u201cApp\u201d from the favorites"},
        {[&] { storage_->setIgnored(true, items); },
         "Could not add \u201cApp\u201d and \u201cKit\u201d to the ignore list"},
        {[&] { storage_->setIgnored(false, {items[1]}); },
         "Could not remove \u201cKit\u201d from the ignore list"},
        {[&] { storage_->setTag(work, items[0]); }, "Could not save the tag of \u201cApp\u201d"},
        {[&] {
             storage_->setTag(work, items, [&](std::exception_ptr e) { outcome = promise::describe(e); });
         },
         "Could not save the tag of \u201cApp\u201d and \u201cKit\u201d"},
        // A name cannot act on the terminal or forge a line of the log.
        {[&] { created = storage_->createTag("Cli\x1b[2J\nent", "#112233"); },
         "Could not save the new tag \u201cCli\\x1B[2J\\nent\u201d"},
        {[&] { storage_->deleteObjects({work}); }, "Could not delete the tag \u201cWork\u201d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        events.clear();
        clearLog();
        c.change();
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return events.size() >= 2; }));
        dispatch::runMainQueueUntilIdle();
        EXPECT_EQ(events, (std::vector<std::string>{"drawn", c.said + reason}));
        EXPECT_TRUE(logged(c.said + reason));
    }
    EXPECT_EQ(outcome, "attempt to write a readonly database");
    ASSERT_TRUE(created && created->isRejected());
    EXPECT_EQ(promise::describe(created->rejectionError()), "attempt to write a readonly database");
    // The bare description the log had before stays.
    EXPECT_TRUE(logged("attempt to write a readonly database"));
    EXPECT_TRUE(items[0]->isInFavorites());
    EXPECT_FALSE(items[1]->isInFavorites());
    EXPECT_TRUE(items[1]->isIgnored());
    EXPECT_EQ(items[0]->tag(), nullptr);
    EXPECT_EQ(fetch<Tag>().size(), 3u);

    // A report that comes after the storage has gone says nothing and touches nothing.
    events.clear();
    ProjectsStorage::SaveFailure late =
        storage_->saveFailureReporter(UserChange::ofItems(UserChange::Kind::favorite, items));
    late(nullptr);
    drawn.reset();
    storage_.reset();
    late(std::make_exception_ptr(std::runtime_error("late")));
    dispatch::runMainQueueUntilIdle();
    EXPECT_TRUE(events.empty());
}

} // namespace

// A file read whole that holds no manifest gives a package without one, as the import records it;
// a manifest that cannot be read whole as a regular file right now (gone since it was found, a FIFO
// or a device in its place, no permission), or that the parser cannot take whole, fails the item instead,
// so the package's stored title, dependencies and targets are not replaced by none.
TEST(ManifestReading, NoManifestGivesNoneAndAFileThatCannotBeReadThrows) {
    const files::Path folder(files::testing::freshTestFolder("orvanta-manifest").string());
    const auto manifest = [&](const char* name, std::string_view text) {
        const files::Path path = folder / name;
        path.write(text);
        return path;
    };
    const files::Path good = manifest("Good.swift", "let package = Package(name: \"Tool\", targets: [])\n");
    EXPECT_TRUE(ProjectsStorage::readManifest(good).has_value());
    EXPECT_FALSE(ProjectsStorage::readManifest(manifest("Other.swift", "let x = 1\n")).has_value());
    EXPECT_FALSE(
        ProjectsStorage::readManifest(manifest("Latin1.swift", "let package = Package(name: \"\xE9\")\n"))
            .has_value());

    ASSERT_EQ(::mkfifo((folder / "Pipe.swift").string().c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder / "Zero.swift").string().c_str()), 0);
    struct Unreadable {
        const char* name;
        std::string message;
    };
    const Unreadable unreadable[] = {
        {"Missing.swift", "No such file or directory"},
        {"Pipe.swift", "not a regular file but a FIFO"},
        {"Zero.swift", "not a regular file but a character device"},
    };
    for (const Unreadable& u : unreadable) {
        SCOPED_TRACE(u.name);
        try {
            const auto read = ProjectsStorage::readManifest(folder / u.name);
            ADD_FAILURE() << "read as " << (read ? "a manifest" : "none");
        } catch (const std::system_error& error) {
            EXPECT_EQ(std::string(error.what()), (folder / u.name).string() + ": " + u.message);
        }
    }

    std::string large = "let package = Package(name: \"Large\", targets: [.target(name: \"Core\")])\n";
    for (int i = 0; i < 40000; ++i)
        large += "//\n";
    try {
        const auto read = ProjectsStorage::readManifest(manifest("Large.swift", large));
        ADD_FAILURE() << "read as " << (read ? "a manifest" : "none");
    } catch (const SwiftPackageDecoder::Error& error) {
        EXPECT_STREQ(error.what(), "too large to parse: 120027 tokens, at most 32,000");
    }
    // A text whose parse never ends (the parser's error recovery loops on it) is not taken whole
    // either: its empty tree would read as a file without a package.
    try {
        const auto read =
            ProjectsStorage::readManifest(manifest("Endless.swift", "{l f=   _/pen_rangep sl*p{p\n"));
        ADD_FAILURE() << "read as " << (read ? "a manifest" : "none");
    } catch (const SwiftPackageDecoder::Error& error) {
        EXPECT_STREQ(error.what(), "too complex to parse within 2 seconds");
    }

    const files::Path locked = manifest("Locked.swift", "let package = Package(name: \"Locked\")\n");
    ASSERT_EQ(::chmod(locked.string().c_str(), 0), 0);
    files::testing::asUnprivileged([&] {
        try {
            const auto read = ProjectsStorage::readManifest(locked);
            ADD_FAILURE() << "read as " << (read ? "a manifest" : "none");
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::permission_denied);
        }
    });
    std::filesystem::remove_all(folder.native());
}
