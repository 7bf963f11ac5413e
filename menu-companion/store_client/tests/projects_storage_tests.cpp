// The read-only store client: its fetches, a store that is missing, not a store or damaged in one
// page, and reading while Orvanta's storage writes the same file in another process.
#include "menu-companion/store_client/projects_storage.h"
#include "menu-companion/testing/store_fixture.h"

#include "platform/fs/testing/folder_fixture.h"
#include "platform/log/log.h"
#include "platform/persistence/testing/damaged_store.h"
#include "platform/process/testing/child_process.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using orvanta::storeclient::ProjectsStorage;
using namespace orvanta;
using orvanta::testing::titles;
namespace fs = std::filesystem;

using StoreClient = orvanta::testing::StoreFixture;

// Reads a file's whole content as raw bytes, so a test can show that a read left the store
// unchanged.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The writer makes the store and is dropped, and the main queue is drained so its closing is done
// before the bytes are taken; an empty store still loads and stays byte for byte the same.
TEST_F(StoreClient, AnEmptyStoreGivesNothingAndStaysAsItWas) {
    writer();
    writer_.reset();
    writerContext_.reset();
    dispatch::runMainQueueUntilIdle();
    const std::string before = fileBytes(storeFile_);

    ProjectsStorage storage(files::Path(storeFile_.string()));
    EXPECT_TRUE(storage.isLoaded());
    EXPECT_TRUE(storage.favorites().empty());
    EXPECT_TRUE(storage.recents(10).empty());
    EXPECT_TRUE(storage.tags().empty());
    EXPECT_EQ(storage.entity("/work/items/A"), nullptr);
    EXPECT_EQ(fileBytes(storeFile_), before);
}

// A missing file leaves the client unloaded with empty fetches and its parent folder uncreated; a
// client made with no path behaves alike.
TEST_F(StoreClient, AMissingStoreIsNotCreatedAndNeitherIsItsFolder) {
    ProjectsStorage storage(files::Path(storeFile_.string()));
    EXPECT_FALSE(storage.isLoaded());
    EXPECT_TRUE(storage.favorites().empty());
    EXPECT_TRUE(storage.recents(10).empty());
    EXPECT_TRUE(storage.tags().empty());
    EXPECT_FALSE(fs::exists(storeFile_.parent_path()));

    ProjectsStorage none(std::nullopt);
    EXPECT_FALSE(none.isLoaded());
    EXPECT_TRUE(none.favorites().empty());
}

// Text in place of a database: the client is not loaded, its fetches are empty, and the file holds
// exactly the text written.
TEST_F(StoreClient, AFileThatIsNoStoreGivesNothingAndIsLeftAlone) {
    fs::create_directories(storeFile_.parent_path());
    std::ofstream(storeFile_) << "not a database, just text";
    ProjectsStorage storage(files::Path(storeFile_.string()));
    EXPECT_FALSE(storage.isLoaded());
    EXPECT_TRUE(storage.recents(10).empty());
    EXPECT_EQ(fileBytes(storeFile_), "not a database, just text");
}

// What the client says of a store it cannot read: in the system log and on standard error, once
// for each reason however often it is asked, and at hand for the menu and the preview. A store that
// is not there yet is no failure: Orvanta makes it at its first start.
TEST_F(StoreClient, AStoreThatIsThereButCannotBeReadIsNamedOnceAndOneThatIsMissingIsNot) {
    std::vector<std::string> logged;
    // Catches every system log message for the test, so the number of lines per reason can be
    // checked.
    systemlog::setSink([&](std::string_view message) { logged.emplace_back(message); });
    {
        // Scoped so the missing-store client is gone before the log is checked: there is no
        // failure and no logged line.
        ProjectsStorage missing(files::Path(storeFile_.string()));
        EXPECT_FALSE(missing.failure());
        EXPECT_TRUE(missing.favorites().empty());
    }
    EXPECT_TRUE(logged.empty());

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    // Three paths that exist but cannot be opened as a store, each with the reason its failure
    // must carry after the common prefix.
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "it is a named pipe (FIFO), not a regular file."},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         "it is a folder, not a regular file."},
        {"not a database", [](const fs::path& p) { std::ofstream(p) << std::string(600, 'x'); },
         "file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made afresh for each case, since the previous case's FIFO or folder would
        // still sit at the store path.
        fs::remove_all(storeFile_.parent_path());
        fs::create_directories(storeFile_.parent_path());
        c.make(storeFile_);
        logged.clear();
        ::testing::internal::CaptureStderr();
        ProjectsStorage storage(files::Path(storeFile_.string()));
        // There are three readings of two fetches each, yet the checks below allow one logged line
        // and one printed line: a repeated failure is reported once.
        for (int opening = 0; opening < 3; ++opening) {
            storage.beginReading();
            EXPECT_TRUE(storage.favorites().empty());
            EXPECT_TRUE(storage.tags().empty());
        }
        const std::string printed = ::testing::internal::GetCapturedStderr();
        // For the folder case this is "The store at <path> could not be opened: it is a folder,
        // not a regular file."
        const std::string message =
            "The store at " + storeFile_.string() + " could not be opened: " + c.reason;
        ASSERT_TRUE(storage.failure());
        EXPECT_EQ(storage.failure()->message, message);
        EXPECT_EQ(storage.failure()->reason, c.reason);
        EXPECT_EQ(logged, std::vector<std::string>{message});
        EXPECT_EQ(printed, message + "\n");
    }
    systemlog::setSink({});
}

TEST_F(StoreClient, TheStoreIsInTheGroupContainerAndFindingItCreatesNothing) {
    // The variable is restored right after the call, before any assertion can end the test, so
    // later tests see it unchanged.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    const std::optional<files::Path> url = ProjectsStorage::storeURL();
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->string(), (dir_ / "orvanta/Group Containers/group.com.dunmorrow.Orvanta/Library/Application "
                                     "Support/Store/Orvanta.sqlite")
                                 .string());
    // Only a path is computed; no folder of it appears under the data home.
    EXPECT_FALSE(fs::exists(dir_ / "orvanta"));
}

TEST_F(StoreClient, FetchesLeaveOutIgnoredItemsAndOrderByLastUse) {
    // Twenty-five projects, P0 to P24, whose last use is their index, so higher numbers are more
    // recent.
    for (int i = 0; i < 25; ++i)
        item<Project>("P" + std::to_string(i), i);
    // As the expectations show, the third flag makes a favourite and the fourth an ignored item:
    // this newest workspace is in neither fetch.
    item<Workspace>("IgnoredLatest", 100, true, true);
    item<Playground>("FavPlay", 3, true);
    item<SwiftPackage>("FavPackage", 50, true);
    // Tags sort by their number, so Home (0) comes before Work (1); Empty has no items and
    // AllIgnored only an ignored one, so neither is listed.
    Tag* work = tag("Work", 1);
    Tag* empty = tag("Empty", 2);
    Tag* allIgnored = tag("AllIgnored", 3);
    Tag* home = tag("Home", 0);
    (void)empty;
    item<Project>("Tagged1", 7)->setTag(work);
    item<Project>("Tagged2", 9)->setTag(work);
    item<Project>("TaggedIgnored", 10, false, true)->setTag(work);
    item<Project>("Hidden", 99, false, true)->setTag(allIgnored);
    item<Project>("AtHome", 5)->setTag(home);
    save();

    ProjectsStorage storage(files::Path(storeFile_.string()));
    EXPECT_EQ(titles(storage.favorites()), (std::vector<std::string>{"FavPackage", "FavPlay"}));
    // Recents include favourites: FavPackage at 50 leads, then P24 down to P16 fill the limit of
    // ten.
    EXPECT_EQ(titles(storage.recents(10)), (std::vector<std::string>{"FavPackage", "P24", "P23", "P22", "P21",
                                                                     "P20", "P19", "P18", "P17", "P16"}));
    const std::vector<Tag*> tags = storage.tags();
    EXPECT_EQ(titles(tags), (std::vector<std::string>{"Home", "Work"}));
    ASSERT_EQ(tags.size(), 2u);
    // Work's items are ordered by last use, Tagged2 (9) before Tagged1 (7); the ignored
    // TaggedIgnored (10) is left out.
    EXPECT_EQ(titles(storage.entities(*tags[1])), (std::vector<std::string>{"Tagged2", "Tagged1"}));

    XcodeEntity* found = storage.entity("/work/items/FavPlay");
    ASSERT_NE(found, nullptr);
    EXPECT_NE(dynamic_cast<Playground*>(found), nullptr);
    EXPECT_EQ(storage.entity("/work/items/FavPlay/"), nullptr); // exact text only
    // Matching also keeps letter case, so a path in another case finds nothing.
    EXPECT_EQ(storage.entity("/work/items/favplay"), nullptr);
}

// What the menu's fetches and the preview's look-ups find (with the links of the records: their tag,
// targets, packages, projects) when one table of the store has a page of random bytes: what can be
// read, and nothing in the place of what cannot, never an error.
TEST_F(StoreClient, AStoreWithADamagedPageGivesWhatCanBeRead) {
    // Every link the preview follows (tag, targets, packages and the workspace's projects) lives
    // in its own table, so each case below can take one away.
    Tag* work = tag("Work", 1);
    Project* app = item<Project>("App", 5, true);
    app->setTag(work);
    for (const char* name : {"App", "AppTests"}) {
        Target* target = writer().insert<Target>();
        target->setName(std::string(name));
        app->addTargetsObject(target);
    }
    Package* package = writer().insert<Package>();
    package->setName(std::string("Collections"));
    app->addPackagesObject(package);
    Workspace* suite = item<Workspace>("Suite", 4);
    suite->setTag(work);
    suite->addProjectsObject(app);
    save();
    writerContext_.reset();
    writer_.reset();
    dispatch::runMainQueueUntilIdle();
    // The writer is closed and its log folded into the main file, so the pristine bytes hold the
    // whole store and damaging a table's page really loses its rows.
    persistence::testing::foldLogIn(storeFile_);
    const std::string pristine = fileBytes(storeFile_);

    // The menu: favourites, recents, tags with their items. The preview: the item at a path, its
    // tag, and a project's targets and packages or a workspace's projects.
    const auto whatIsRead = [](ProjectsStorage& storage) {
        // Sums up everything the menu and the preview read as one string per case; a missing name
        // prints "-", and a look-up that finds nothing prints "none".
        std::string read = "favorites " + std::to_string(storage.favorites().size()) + ", recents " +
                           std::to_string(storage.recents(10).size()) + ", tags";
        for (const Tag* tag : storage.tags())
            read +=
                " " + tag->name().value_or("-") + "(" + std::to_string(storage.entities(*tag).size()) + ")";
        for (const char* path : {"/work/items/App", "/work/items/Suite"}) {
            const XcodeEntity* found = storage.entity(path);
            read += std::string("; ") + (found ? found->title().value_or("-") : "none");
            if (found == nullptr)
                continue;
            read += " tag " + (found->tag() ? found->tag()->name().value_or("-") : std::string("none"));
            if (const auto* project = dynamic_cast<const Project*>(found))
                read += " targets " + std::to_string(project->sortedTargets().size()) + " packages " +
                        std::to_string(project->sortedPackages().size());
            if (const auto* workspace = dynamic_cast<const Workspace*>(found))
                read += " projects " + std::to_string(workspace->projects().size());
        }
        return read;
    };
    struct Case {
        const char* damaged;
        const char* read;
    };
    // Damaging the item table loses every fetch and look-up, while damaging a linked table loses
    // only that link. For example, a bad Tag page leaves both items found but untagged, and the
    // tag list empty.
    const Case cases[] = {
        {nullptr, "favorites 1, recents 2, tags Work(2); App tag Work targets 2 packages 1; Suite tag Work "
                  "projects 1"},
        {"XcodeEntity", "favorites 0, recents 0, tags; none; none"},
        {"Tag", "favorites 1, recents 2, tags; App tag none targets 2 packages 1; Suite tag none projects 1"},
        {"Target", "favorites 1, recents 2, tags Work(2); App tag Work targets 0 packages 1; Suite tag Work "
                   "projects 1"},
        {"Package", "favorites 1, recents 2, tags Work(2); App tag Work targets 2 packages 0; Suite tag Work "
                    "projects 1"},
        {"Workspace_projects", "favorites 1, recents 2, tags Work(2); App tag Work targets 2 packages 1; "
                               "Suite tag Work projects 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged ? c.damaged : "no damage");
        // Each case starts from the pristine bytes, so no damage carries over to the next one.
        std::ofstream(storeFile_, std::ios::binary | std::ios::trunc) << pristine;
        if (c.damaged)
            persistence::testing::damagePage(storeFile_,
                                             persistence::testing::rootPage(storeFile_, c.damaged));
        const std::string before = fileBytes(storeFile_);
        {
            std::vector<std::string> logged;
            systemlog::setSink([&](std::string_view message) { logged.emplace_back(message); });
            ProjectsStorage storage(files::Path(storeFile_.string()));
            EXPECT_TRUE(storage.isLoaded());
            std::string read;
            // Damage must never surface as an exception from a fetch or a look-up.
            EXPECT_NO_THROW(read = whatIsRead(storage));
            systemlog::setSink({});
            EXPECT_EQ(read, c.read);
            // Why, for the menu's and the preview's notice, and once in the log however often read.
            const std::string why = "The store at " + storeFile_.string() +
                                    " could not be read: database disk image is malformed";
            // Damage met while reading says "could not be read" with the database's own reason,
            // unlike the opening failures above.
            EXPECT_EQ(storage.failure() ? storage.failure()->message : "", c.damaged ? why : "");
            EXPECT_EQ(logged, c.damaged ? std::vector<std::string>{why} : std::vector<std::string>{});
        }
        EXPECT_EQ(fileBytes(storeFile_), before);
    }
}

// One client across three saves: each beginReading must show the items as the writer last saved
// them, not as they were first read.
TEST_F(StoreClient, EachReadingSeesTheStoreAsItIsThen) {
    Project* a = item<Project>("A", 1, true);
    Tag* work = tag("Work", 1);
    a->setTag(work);
    save();
    ProjectsStorage storage(files::Path(storeFile_.string()));
    ASSERT_EQ(titles(storage.favorites()), std::vector<std::string>{"A"});
    ASSERT_EQ(storage.tags().size(), 1u);
    EXPECT_EQ(titles(storage.entities(*storage.tags().front())), std::vector<std::string>{"A"});

    a->setTitle("A2");
    a->setTag(nullptr);
    item<Project>("B", 2, true)->setTag(work);
    save();
    // A is now A2 and untagged, and B is a favourite used later, so the favourites read B then A2
    // and Work holds only B.
    storage.beginReading();
    EXPECT_EQ(titles(storage.favorites()), (std::vector<std::string>{"B", "A2"}));
    const std::vector<Tag*> tags = storage.tags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(titles(storage.entities(*tags.front())), std::vector<std::string>{"B"});

    writer().deleteObject(a);
    save();
    storage.beginReading();
    EXPECT_EQ(titles(storage.favorites()), std::vector<std::string>{"B"});
}

// Orvanta has quit: the store is read as it is, in a folder the companion may not write too, and
// nothing is left beside it.
TEST_F(StoreClient, AStoreWhoseWriterQuitIsReadWithoutLeavingAFileAndInAFolderThatCannotBeWritten) {
    item<Project>("A", 1, true);
    item<Project>("B", 2);
    save();
    writerContext_.reset();
    writer_.reset();
    dispatch::runMainQueueUntilIdle();
    // Sorted file names of the store folder, to show that no log, index or other file appears
    // beside the store.
    const fs::path folder = storeFile_.parent_path();
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // With the writer closed, only the main file remains; this is the state the reads below must
    // keep.
    ASSERT_EQ(entries(), std::vector<std::string>{"Orvanta.sqlite"});

    {
        ProjectsStorage storage(files::Path(storeFile_.string()));
        EXPECT_EQ(titles(storage.favorites()), std::vector<std::string>{"A"});
        EXPECT_EQ(titles(storage.recents(10)), (std::vector<std::string>{"B", "A"}));
        EXPECT_EQ(entries(), std::vector<std::string>{"Orvanta.sqlite"});
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"Orvanta.sqlite"});

    // A read-only folder and an unprivileged reader mean the client cannot create anything beside
    // the store, yet it must still load it.
    fs::permissions(folder, fs::perms(0555));
    files::testing::asUnprivileged([&] {
        ProjectsStorage storage(files::Path(storeFile_.string()));
        EXPECT_TRUE(storage.isLoaded());
        EXPECT_EQ(titles(storage.favorites()), std::vector<std::string>{"A"});
        EXPECT_EQ(entries(), std::vector<std::string>{"Orvanta.sqlite"});
    });
    fs::permissions(folder, fs::perms(0755));
}

// Orvanta stopped without folding its log into the store, and the log's index was removed since:
// a companion that runs on, in a folder it may not write, cannot read the last saves and says why
// rather than showing an empty menu; once the index is back, it reads again and the failure goes.
TEST_F(StoreClient, AReaderThatCannotReadTheLastSavesSaysWhy) {
    item<Project>("A", 1, true);
    save();
    // Copies the store with its log and index while the writer is still open, leaving saves that
    // were not folded into the main file.
    const fs::path left = dir_ / "left";
    fs::create_directories(left);
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::copy_file(storeFile_.string() + suffix, left / (std::string("Orvanta.sqlite") + suffix));
    const std::string store = (left / "Orvanta.sqlite").string();

    ProjectsStorage storage(files::Path{store});
    ASSERT_EQ(titles(storage.favorites()), std::vector<std::string>{"A"});
    // The index moves out of the folder, which then turns read-only, so the index can neither be
    // found nor made again.
    fs::rename(store + "-shm", dir_ / "index");
    fs::permissions(left, fs::perms(0555));
    // The test folder stays open to others so that the unprivileged reader can still reach the
    // copy.
    fs::permissions(dir_, fs::perms(0755));
    files::testing::asUnprivileged([&] {
        std::vector<std::string> logged;
        systemlog::setSink([&](std::string_view message) { logged.emplace_back(message); });
        storage.beginReading();
        EXPECT_TRUE(storage.favorites().empty());
        const std::string reason =
            "its last saves are in its log \"Orvanta.sqlite-wal\", which cannot be read "
            "without \"Orvanta.sqlite-shm\" beside it; that file is missing and cannot "
            "be made there (Permission denied).";
        // The reason names the log, the missing index and the system error; the message adds the
        // usual prefix and is logged once.
        ASSERT_TRUE(storage.failure());
        EXPECT_EQ(storage.failure()->message, "The store at " + store + " could not be read: " + reason);
        EXPECT_EQ(storage.failure()->reason, reason);
        EXPECT_EQ(logged, std::vector<std::string>{storage.failure()->message});
        systemlog::setSink({});
    });
    fs::permissions(left, fs::perms(0755));
    // With write access and the index back, the same client reads A again and its failure clears.
    fs::rename(dir_ / "index", store + "-shm");
    storage.beginReading();
    EXPECT_EQ(titles(storage.favorites()), std::vector<std::string>{"A"});
    EXPECT_FALSE(storage.failure());
}

// Orvanta's storage writes rounds in another process while this one reads: every reading sees one
// whole round (never a save half done), the rounds only go forward, and no reading fails.
TEST_F(StoreClient, ReadingWhileOrvantaWritesInAnotherProcessSeesWholeSaves) {
    fs::create_directories(storeFile_.parent_path());
    const std::string ready = (dir_ / "ready").string();
    const std::string store = storeFile_.string();
    const std::string rounds = "150";
    // A separate program makes the store, writes the ready file after its first save, then saves
    // 150 rounds.
    process::testing::ChildProcess writer({COMPANIONS_STORE_WRITER, store, ready, rounds});

    // Waits up to a minute for the ready file, polling every 5 ms and stopping early if the writer
    // has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(ready) && writer.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(ready)) << "the writer " << (writer.running() ? "is not ready" : "ended");

    ProjectsStorage storage(files::Path(storeFile_.string()));
    ASSERT_TRUE(storage.isLoaded());
    int lastRound = -1, readings = 0;
    bool writerDone = false;
    while (!writerDone) {
        // Sampled before the reading, so one more reading follows the writer's last save before
        // the loop stops.
        writerDone = !writer.running();
        storage.beginReading();
        // One round stamps every item's comment, in one save. (A later fetch of the same reading
        // refreshes the records it reads again, so each fetch is checked on its own.)
        const std::vector<XcodeEntity*> all = storage.recents(0);
        // A limit of 0 must yield all twenty items, as this check demands.
        ASSERT_EQ(all.size(), 20u);
        const std::string round = all.front()->comment().value_or("");
        for (const XcodeEntity* e : all)
            ASSERT_EQ(e->comment().value_or("?"), round);
        const int n = std::stoi(round);
        // Rounds never go back: each reading's round is at least the previous reading's favourites
        // round.
        ASSERT_GE(n, lastRound);
        const std::vector<XcodeEntity*> favorites = storage.favorites();
        ASSERT_EQ(favorites.size(), 5u);
        const int favouritesRound = std::stoi(favorites.front()->comment().value_or("-1"));
        // The favourites fetch may see a later save than the recents fetch, but never an earlier
        // one.
        ASSERT_GE(favouritesRound, n);
        for (const XcodeEntity* e : favorites) {
            ASSERT_EQ(e->comment(), favorites.front()->comment());
            // The favourites must be the round's own: in round 6 they are exactly P2, P6, P10, P14
            // and P18, the five items with index % 4 == 2.
            ASSERT_EQ(std::stoi(e->title().value_or("-1").substr(1)) % 4, favouritesRound % 4) << e->title().value_or("");
        }
        lastRound = favouritesRound;
        ++readings;
    }
    const std::optional<int> status = writer.wait();
    ASSERT_TRUE(status && WIFEXITED(*status))
        << (status ? process::testing::ChildProcess::describe(*status) : "");
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    storage.beginReading();
    ASSERT_FALSE(storage.recents(1).empty());
    // The newest item carries the final round, "150", and more than one reading must have happened
    // while the writer ran.
    EXPECT_EQ(storage.recents(1).front()->comment(), std::optional<std::string>(rounds));
    EXPECT_GT(readings, 1);
}

} // namespace
