// Indexing runs that cannot see the whole folder, or that meet another run, a new root, a root
// replaced at its path or a link:
// every record and the user's marks stay, each item is stored once, and the run names what it
// could not read.
#include "index/controller/tests/indexing_fixture.h"
#include "platform/bookmark/bookmark.h"
#include "platform/fs/tree_walk.h"

#include <atomic>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvanta {
namespace {

using files::Path;
using testing::copy;
using testing::corpus;

class RunSafety : public testing::CorpusIndexingFixture {
protected:
    /// Three project bundles, a workspace and two packages from the corpus.
    void buildTree() { copyCommonTree(); }

    /// Indexes the tree, then marks every item as a favourite and gives two a comment and a tag; the
    /// store's listing after that.
    std::string indexAndMark() {
        const testing::RunOutcome first = run();
        EXPECT_TRUE(first.response) << first.error;
        std::vector<XcodeEntity*> all = view().fetch(XcodeEntity::fetchRequest());
        EXPECT_EQ(all.size(), 9u) << "with the workspace inside each bundle";
        ProjectsStorage& storage = controller_->storage();
        storage.setFavorite(true, all);
        dispatch::runMainQueueUntilIdle();
        bool tagged = false;
        storage.createTag("Work", "#EF7D71").done([&](const persistence::ObjectID&) { tagged = true; });
        EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return tagged; }));
        storage.setTag(controller_->fetchTags().front(), {item("Realm/Realm.xcodeproj")}, nullptr);
        dispatch::runMainQueueUntilIdle();
        controller_->saveComment("mine", *item("Vienna/Vienna.xcodeproj"), nullptr);
        dispatch::runMainQueueUntilIdle();
        const std::string marked = testing::listing(view(), tree_);
        EXPECT_NE(marked.find("favourite 1 ignored 0 comment \"mine\""), std::string::npos) << marked;
        EXPECT_NE(marked.find("tag \"Work\""), std::string::npos) << marked;
        return marked;
    }

    std::size_t stored() { return view().fetch(XcodeEntity::fetchRequest()).size(); }
};

// The preferences choose another folder while the first run still reads: that run ends with the
// folder it started with, and the next one indexes the new folder.
TEST_F(RunSafety, ARootChangedWhileARunIsUnderWayTakesEffectInTheNextRun) {
    buildTree();
    const std::string before = indexAndMark();
    const Path other = root_ / "Other";
    copy(corpus("package-swift") / "apple__swift-collections__Package.swift", other / "Package.swift");

    std::optional<ProjectsStorage::Response> response;
    bool finished = false;
    controller_->update()
        .done([&](const ProjectsStorage::Response& r) {
            response = r;
            finished = true;
        })
        .catchError([&](std::exception_ptr) { finished = true; });
    controller_->setRootURL(other);
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return finished; }, std::chrono::seconds(60)));
    dispatch::runMainQueueUntilIdle();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->projects.size(), 3u);
    EXPECT_EQ(testing::listing(view(), tree_), before);

    ASSERT_TRUE(run().response);
    auto request = XcodeEntity::fetchRequest();
    const std::vector<XcodeEntity*> now = view().fetch(request);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->path(), (other / "Package.swift").string());
}

// The granted folder is replaced at its path by an empty one (a disk no longer mounted there, a
// folder deleted and made anew): no run walks it, while the application runs or after a relaunch,
// and every record stays with its marks; once the granted folder is back, runs go on as before.
TEST_F(RunSafety, AGrantedFolderReplacedAtItsPathIsNotIndexedAndKeepsEveryRecord) {
    buildTree();
    defaults::UserDefaults standard(root_ / "bookmarks.plist");
    const auto group = std::make_shared<defaults::UserDefaults>(root_ / "group.plist");
    const auto launch = [&] {
        dropController();
        controller_ = std::make_unique<testing::TestController>(
            testing::localComputerQuery(),
            std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), storeOptions()),
            std::make_unique<SecurityScopedURLProvider>(standard, group), nullptr, root_ / "demo.plist");
    };
    launch();
    controller_->setRootURL(tree_);
    const std::string before = indexAndMark();
    const Path away = root_ / "Dev-away";
    std::filesystem::rename(tree_.native(), away.native());
    tree_.mkpath();
    const std::string replaced = "The granted folder \"" + tree_.string() +
                                 "\" was replaced by another folder at its path; nothing was indexed and its "
                                 "records are kept.";

    const testing::RunOutcome running = run();
    EXPECT_FALSE(running.response);
    EXPECT_EQ(running.error, replaced);
    EXPECT_FALSE(controller_->isUpdating());
    EXPECT_EQ(testing::listing(view(), tree_), before);

    launch();
    EXPECT_FALSE(controller_->isReady());
    EXPECT_EQ(controller_->rootURL(), std::nullopt);
    EXPECT_EQ(controller_->rootURLProvider().lostFolder(), (LostFolder{LostFolder::Why::replaced, tree_}));
    EXPECT_EQ(testing::listing(view(), tree_), before);

    std::filesystem::remove(tree_.native());
    std::filesystem::rename(away.native(), tree_.native());
    launch();
    EXPECT_TRUE(controller_->isReady());
    const testing::RunOutcome back = run();
    ASSERT_TRUE(back.response) << back.error;
    EXPECT_EQ(testing::listing(view(), tree_), before);
    bookmark::stopAccessingSecurityScopedResource(tree_);
}

// A folder moves away while the tree is walked: what it held is unknown, not gone. Its records stay
// with their marks, and the run names the folder; once it is really gone, the next run prunes it.
TEST_F(RunSafety, AFolderMovedAwayDuringTheWalkKeepsItsRecordsAndIsNamed) {
    buildTree();
    const std::string before = indexAndMark();
    static std::string moving, elsewhere;
    moving = (tree_ / "Realm").string();
    elsewhere = (root_ / "Realm").string();
    files::testing::setBeforeOpeningFolder([](const std::string& path) {
        if (path == moving)
            std::filesystem::rename(path, elsewhere);
    });
    const testing::RunOutcome outcome = run();
    files::testing::setBeforeOpeningFolder(nullptr);
    ASSERT_TRUE(outcome.response) << outcome.error;
    EXPECT_EQ(testing::listing(view(), tree_), before);
    EXPECT_EQ(outcome.response->unreadable,
              (std::vector<ProjectsStorage::Response::Unread>{{moving, "No such file or directory"}}));
    EXPECT_TRUE(outcome.response->skipped.empty());

    const testing::RunOutcome after = run();
    ASSERT_TRUE(after.response);
    EXPECT_TRUE(after.response->unreadable.empty());
    EXPECT_EQ(item("Realm/Realm.xcodeproj"), nullptr);
    EXPECT_EQ(stored(), 7u) << "the bundle and the workspace inside it";
}

// A manifest the walk found cannot be read whole as a regular file when it is read: gone (its folder
// renamed meanwhile), a FIFO or a link to a device in its place, or past its bound. The package fails
// as a project would, named with why, and its record keeps its title, targets and marks.
TEST_F(RunSafety, AManifestThatCannotBeReadWhenItIsReadKeepsItsRecordAndIsNamed) {
    buildTree();
    const std::string before = indexAndMark();
    const std::vector<File> found = controller_->metadataQuery().run(tree_, 1);
    const Path manifest = tree_ / "Alamofire/Package.swift";
    const Path away = root_ / "Package.swift";
    struct Case {
        const char* name;
        std::function<void()> replace;
        std::string reason;
    };
    const Case cases[] = {
        {"gone", [] {}, "No such file or directory"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(manifest.string().c_str(), 0644), 0); },
         "not a regular file but a FIFO"},
        {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", manifest.string().c_str()), 0); },
         "not a regular file but a character device"},
        {"past its bound",
         [&] {
             std::filesystem::copy_file(away.native(), manifest.native());
             ASSERT_EQ(::truncate(manifest.string().c_str(), SwiftPackageDecoder::kManifestReadLimit + 1), 0);
         },
         "larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::rename(manifest.native(), away.native());
        c.replace();
        const ProjectsStorage::FoundItems opened = ProjectsStorage::openItems(found, 1);
        std::optional<ProjectsStorage::Response> response;
        controller_->storage().importItems(opened).done(
            [&](const ProjectsStorage::Response& r) { response = r; });
        ASSERT_TRUE(
            dispatch::runMainQueueUntil([&] { return response.has_value(); }, std::chrono::seconds(60)));
        dispatch::runMainQueueUntilIdle();
        EXPECT_EQ(response->unopened,
                  (std::vector<ProjectsStorage::Response::Unread>{{manifest.string(), c.reason}}));
        EXPECT_EQ(response->packages.size(), 1u);
        EXPECT_EQ(testing::listing(view(), tree_), before);
        std::filesystem::remove(manifest.native());
        std::filesystem::rename(away.native(), manifest.native());
    }
}

// A sub-folder the user may not read (file permissions bind users other than root, so the run goes
// on as "nobody" in a process of its own): its records stay and the run names it.
TEST_F(RunSafety, ASubFolderThatCannotBeReadKeepsItsRecordsAndIsNamed) {
    buildTree();
    // The tree changes owner before it is indexed: a change of owner is a change of the inode,
    // after which the next read would move the items' last-access times.
    const auto giveToNobody = [](const Path& folder, const Path& except) {
        std::error_code error;
        for (auto entry = std::filesystem::recursive_directory_iterator(folder.native(), error);
             entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
            if (entry->path() == except.native()) {
                entry.disable_recursion_pending();
                continue;
            }
            ASSERT_EQ(::lchown(entry->path().c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chown(folder.string().c_str(), 65534, 65534), 0);
    };
    giveToNobody(tree_, Path());
    const std::string before = indexAndMark();
    controller_.reset();
    dispatch::runMainQueueUntilIdle();
    giveToNobody(root_, tree_);
    ASSERT_EQ(::chmod((tree_ / "Vienna").string().c_str(), 0), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files::testing::asUnprivileged([&] {
        controller();
        const testing::RunOutcome outcome = run();
        ASSERT_TRUE(outcome.response) << outcome.error;
        EXPECT_EQ(testing::listing(view(), tree_), before);
        EXPECT_EQ(outcome.response->unreadable, (std::vector<ProjectsStorage::Response::Unread>{
                                                    {(tree_ / "Vienna").string(), "Permission denied"}}));
        controller_.reset();
        dispatch::runMainQueueUntilIdle();
    });
}

// Too few file descriptors (in a process of its own, whose limit is lowered): folders and items
// that cannot be opened keep their records; either the run saves and names them, or it fails and
// the store stays as it was.
TEST_F(RunSafety, RunningOutOfDescriptorsKeepsEveryRecord) {
    buildTree();
    const std::string before = indexAndMark();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The store's connections are open by now; the limit leaves two descriptors more than
            // those, so the walk cannot hold a folder open while it opens the ones inside. Another
            // thread may still hold a descriptor while they are counted and free it later, which
            // leaves the run one more than meant: the limit then goes down one at a time until a
            // run runs short. Every run, short or not, must keep every record.
            std::size_t open = 0;
            if (DIR* fds = ::opendir("/proc/self/fd")) {
                while (const dirent* entry = ::readdir(fds))
                    if (entry->d_name[0] != '.')
                        ++open;
                ::closedir(fds);
            }
            --open; // the listing's own
            bool kept = true;
            bool named = false;
            for (int spare = 2; spare >= 0 && kept && !named; --spare) {
                rlimit limit;
                limit.rlim_cur = limit.rlim_max = open + static_cast<std::size_t>(spare);
                if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                    std::_Exit(2);
                const testing::RunOutcome outcome = run();
                kept = testing::listing(view(), tree_) == before;
                named = !outcome.response || !outcome.response->unreadable.empty() ||
                        !outcome.response->unopened.empty();
                if (!kept)
                    std::cerr << "records changed with " << spare << " descriptors to spare ("
                              << (outcome.response ? "saved" : outcome.error) << "):\n"
                              << testing::listing(view(), tree_);
            }
            std::_Exit(kept && named ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The folder granted through a symbolic link is the folder itself: the same records, marks and all.
TEST_F(RunSafety, AFolderGrantedThroughALinkIndexesIntoTheSameRecords) {
    buildTree();
    const std::string before = indexAndMark();
    const Path link = root_ / "Projects";
    ASSERT_EQ(::symlink(tree_.string().c_str(), link.string().c_str()), 0);
    controller_->setRootURL(link);
    EXPECT_EQ(controller_->rootURL(), tree_.resolvingLinks());
    const testing::RunOutcome outcome = run();
    ASSERT_TRUE(outcome.response) << outcome.error;
    EXPECT_EQ(testing::listing(view(), tree_), before);
    EXPECT_EQ(stored(), 9u);
}

// Two runs on one store at once (two controllers, as two processes would have), the second naming
// the store another way: the same path, a link to the store file (made before the store is), or a
// path through a linked folder. The second waits for the first's save, then finds its records. The
// first holds its save until the second has had the time to start writing, as it would without a
// writer's lock shared by every spelling.
TEST_F(RunSafety, TwoRunsAtOnceOnOneStoreStoreEachItemOnceHoweverTheStoreIsNamed) {
    buildTree();
    storeFile_.parent().mkpath();
    const Path linkedFolder = root_ / "linked-store";
    ASSERT_EQ(::symlink(storeFile_.parent().string().c_str(), linkedFolder.string().c_str()), 0);
    const Path linkedFile = root_ / "store-link.sqlite";
    ASSERT_EQ(::symlink(storeFile_.string().c_str(), linkedFile.string().c_str()), 0);
    for (const Path& spelling : {storeFile_, linkedFile, linkedFolder / storeFile_.lastComponent()}) {
        SCOPED_TRACE(spelling.string());
        dropController();
        for (const char* suffix : {"", "-wal", "-shm"})
            ::unlink((storeFile_.string() + suffix).c_str());
        ProjectsStorageOptions options;
        options.storeFile = spelling;
        testing::TestController second(
            testing::localComputerQuery(),
            std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), options),
            std::make_unique<FolderURLProvider>(tree_), nullptr, root_ / "demo2.plist");
        testing::TestController& first = controller();
        std::atomic<bool> secondImports = false;
        first.setProgressObserver([&](const IndexingProgress& progress) {
            if (progress.step != IndexingProgress::Step::saving)
                return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!secondImports && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        second.setProgressObserver([&](const IndexingProgress& progress) {
            if (progress.step == IndexingProgress::Step::importing)
                secondImports = true;
        });
        int finished = 0;
        std::string errors;
        for (ProjectsController* controller :
             {static_cast<ProjectsController*>(&first), static_cast<ProjectsController*>(&second)})
            controller->update()
                .done([&](const ProjectsStorage::Response&) { ++finished; })
                .catchError([&](std::exception_ptr error) {
                    errors += promise::describe(error);
                    ++finished;
                });
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return finished == 2; }, std::chrono::seconds(60)));
        dispatch::runMainQueueUntilIdle();
        EXPECT_EQ(errors, "");
        EXPECT_EQ(second.storage().persistentContainer().storeDescription().path, storeFile_.string());
        EXPECT_EQ(stored(), 9u);
        persistence::FetchRequest targets;
        targets.entityName = "Target";
        const std::size_t targetCount = view().fetch(targets).size();
        ASSERT_TRUE(run().response);
        EXPECT_EQ(stored(), 9u);
        EXPECT_EQ(view().fetch(targets).size(), targetCount);
    }
    EXPECT_FALSE(Path(linkedFile.string() + ".lock").exists())
        << "every spelling takes the real store's lock";
}

// A run that cannot have the store within its patience fails with a message that says why, and
// stores nothing.
TEST_F(RunSafety, ARunThatCannotHaveTheStoreInTimeFailsAndStoresNothing) {
    buildTree();
    ProjectsStorageOptions options;
    options.storeFile = storeFile_;
    options.writerPatience = std::chrono::milliseconds(200);
    ProjectsStorage storage(defaults::UserDefaults::standard(), options);
    storeFile_.parent().mkpath();
    const int held = ::open((storeFile_.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::string error;
    storage.importItems(ProjectsStorage::openItems(controller().metadataQuery().run(tree_, 1), 1))
        .done([](const ProjectsStorage::Response&) {})
        .catchError([&](std::exception_ptr e) { error = promise::describe(e); });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !error.empty(); }, std::chrono::seconds(30)));
    ::close(held);
    EXPECT_TRUE(error.starts_with("Another indexing run is writing to the store \"" + storeFile_.string() +
                                  "\"; this run waited 0."))
        << error;
    EXPECT_TRUE(error.ends_with(" s for it and stored nothing.")) << error;
    EXPECT_EQ(stored(), 0u);
}

} // namespace
} // namespace orvanta
