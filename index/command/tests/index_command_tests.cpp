// The indexing command: its arguments, a run over the repository's examples into a store of the
// test, what it prints (escaped), how it waits for another writer, and the folders and stores it
// refuses.
#include "index/command/index_command.h"
#include "index/controller/tests/indexing_fixture.h"
#include "index/identifiers.h"
#include "index/security_scoped_url_provider.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <sstream>
#include <streambuf>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvanta {
namespace {

using files::Path;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// A folder of the test's own, with its defaults and group container in it.
class IndexCommand : public testing::IndexingFixture {
protected:
    Outcome command(const std::vector<std::string>& arguments, bool terminal = false) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = runIndexCommand(arguments, {out, err, terminal});
        return {status, out.str(), err.str()};
    }
    /// What `body` gives from a context over a store file.
    template <class Body> static auto withStore(const Path& store, Body body) {
        persistence::PersistentContainer container(kModelName, orvantaModel());
        container.setStoreDescription({store.string()});
        container.loadPersistentStores(nullptr);
        auto context = container.newBackgroundContext();
        return body(*context);
    }
    /// Titles of the items in a store, by path.
    std::vector<std::string> titles(const Path& store) {
        return withStore(store, [](persistence::ManagedObjectContext& context) {
            auto request = XcodeEntity::fetchRequest();
            request.sortDescriptors = {{"path", true}};
            std::vector<std::string> out;
            for (const XcodeEntity* item : context.fetch(request))
                out.push_back(item->entity().name() + " " + item->title().value_or("-"));
            return out;
        });
    }
    /// Marks every item in a store a favourite with a comment, as the user does in the window.
    void markEveryItem(const Path& store) {
        withStore(store, [](persistence::ManagedObjectContext& context) {
            for (XcodeEntity* item : context.fetch(XcodeEntity::fetchRequest())) {
                item->setIsInFavorites(true);
                item->setComment("mine");
            }
            context.save();
        });
    }
    /// What the user marked on the items of a store, by path.
    std::vector<std::string> marks(const Path& store) {
        return withStore(store, [](persistence::ManagedObjectContext& context) {
            auto request = XcodeEntity::fetchRequest();
            request.sortDescriptors = {{"path", true}};
            std::vector<std::string> out;
            for (const XcodeEntity* item : context.fetch(request))
                out.push_back(item->path().value_or("-") + (item->isInFavorites() ? " favourite " : " - ") +
                              item->comment().value_or("-"));
            return out;
        });
    }
    /// The names of the tags in a store, oldest first.
    std::vector<std::string> tagNames(const Path& store) {
        return withStore(store, [](persistence::ManagedObjectContext& context) {
            auto request = Tag::fetchRequest();
            request.sortDescriptors = {{"insertionDate", true}};
            std::vector<std::string> out;
            for (const Tag* tag : context.fetch(request))
                out.push_back(tag->name().value_or("-"));
            return out;
        });
    }
    /// Everything under a folder, one line per entry by its relative path, with its kind and, for a
    /// file, its bytes: what a run that makes nothing must leave as it was.
    static std::vector<std::string> everything(const Path& folder) {
        namespace fs = std::filesystem;
        std::vector<std::string> out;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.native())) {
            const fs::file_status status = entry.symlink_status();
            std::string line = entry.path().lexically_relative(folder.native()).string() + " " +
                               std::to_string(static_cast<int>(status.type()));
            if (fs::is_regular_file(status))
                line += " " + Path(entry.path()).read();
            out.push_back(line);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    /// Grants the folder to Orvanta as its permission screen does, in Orvanta's own preferences.
    void grant(const std::optional<Path>& folder) {
        defaults::UserDefaults orvanta(root_ / "config/orvanta/Preferences/orvanta.plist");
        SecurityScopedURLProvider provider(orvanta,
                                           defaults::UserDefaults::suite(kApplicationGroupIdentifier));
        provider.setURL(folder);
    }
};

TEST_F(IndexCommand, ArgumentsAreAFolderAndAStore) {
    const auto options = parseIndexArguments({"--store=s.sqlite", "some/folder"});
    ASSERT_TRUE(std::holds_alternative<IndexCommandOptions>(options));
    const IndexCommandOptions& parsed = std::get<IndexCommandOptions>(options);
    EXPECT_TRUE(parsed.folder.isAbsolute());
    EXPECT_EQ(parsed.folder.lastComponent(), "folder");
    ASSERT_TRUE(parsed.storeFile.has_value());
    EXPECT_EQ(parsed.storeFile->lastComponent(), "s.sqlite");
    EXPECT_TRUE(std::holds_alternative<IndexCommandOptions>(parseIndexArguments({"f", "--store", "s"})));

    const std::pair<std::vector<std::string>, const char*> errors[] = {
        {{}, "usage: orvanta-index FOLDER [--store FILE]"},
        {{"a", "b"}, "orvanta-index: one folder only\n"},
        {{"a", "--store"}, "orvanta-index: --store needs a file\n"},
        {{"a", "--store="}, "orvanta-index: --store needs a file\n"},
        {{"a", "--store", "s", "--store", "t"}, "orvanta-index: --store is given twice\n"},
        {{"a", "--threads"}, "orvanta-index: unknown option --threads\n"},
    };
    for (const auto& [arguments, message] : errors) {
        const Outcome outcome = command(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.err.starts_with(message)) << outcome.err;
        EXPECT_NE(outcome.err.find("usage: orvanta-index"), std::string::npos);
    }
    const Outcome help = command({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: orvanta-index FOLDER [--store FILE]\n"));
}

// The repository's examples, indexed into a store of the test, twice.
TEST_F(IndexCommand, TheExamplesAreIndexedWithProgressAndCountsPerKind) {
    const Path store = root_ / "store" / "index.sqlite";
    const std::string examples = ORVANTA_SOURCE_DIR "/examples";
    for (int run = 0; run < 2; ++run) {
        const Outcome outcome = command({examples, "--store", store.string()});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(outcome.out.starts_with("Indexed " + examples + " into " + store.string() + " in "))
            << outcome.out;
        EXPECT_NE(
            outcome.out.find("\n  projects     1\n  workspaces   1\n  playgrounds  1\n  packages     1\n"
                             "  removed      0 records of items no longer found\n"),
            std::string::npos)
            << outcome.out;
        EXPECT_NE(outcome.err.find("found 4 items\nopened 4 of 4\nimported 4 of 4\nsaved\n"),
                  std::string::npos)
            << outcome.err;
    }
    EXPECT_EQ(titles(store), (std::vector<std::string>{"Project Example", "Workspace Example",
                                                       "SwiftPackage Greeting", "Playground Sketch"}));
}

TEST_F(IndexCommand, OnATerminalProgressIsOneLineRewritten) {
    const Outcome outcome =
        command({ORVANTA_SOURCE_DIR "/examples", "--store", (root_ / "index.sqlite").string()}, true);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with("\rfound ")) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with(" · imported 4/4 · saved\x1b[K\n")) << outcome.err;
}

TEST_F(IndexCommand, AFolderOrAStoreThatCannotBeUsedFailsWithTheReason) {
    Outcome outcome = command({(root_ / "missing").string(), "--store", (root_ / "index.sqlite").string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "orvanta-index: cannot read the folder " + (root_ / "missing").string() +
                               ": No such file or directory\n");
    EXPECT_FALSE((root_ / "index.sqlite").exists());

    (root_ / "bad.sqlite").write(std::string("not a database"));
    outcome = command({ORVANTA_SOURCE_DIR "/examples", "--store", (root_ / "bad.sqlite").string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.starts_with("orvanta-index: the store cannot be used: ")) << outcome.err;
    EXPECT_EQ((root_ / "bad.sqlite").read(), "not a database");
}

// A FIFO at the store's path, or where the store keeps its log beside it, is refused with a sentence
// that says so, at once (an open of it would wait for good), and is left as it was.
TEST_F(IndexCommand, AStoreThatIsNotARegularFileIsRefusedAtOnce) {
    struct Case {
        const char* suffix;
        std::string reason;
    };
    const Case cases[] = {
        {"", "it is a named pipe (FIFO), not a regular file."},
        {"-wal", "\"fifo.sqlite-wal\" beside it is a named pipe (FIFO), not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("a FIFO at the store") + c.suffix);
        const Path store = root_ / "fifo.sqlite";
        const std::string fifo = store.string() + c.suffix;
        ::unlink(store.string().c_str());
        ::unlink(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const Outcome outcome = command({ORVANTA_SOURCE_DIR "/examples", "--store", store.string()});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "orvanta-index: the store cannot be used: The store at " + store.string() +
                                   " could not be opened: " + c.reason + "\n");
        struct stat st {};
        EXPECT_TRUE(::stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        if (*c.suffix != '\0') {
            EXPECT_FALSE(store.exists()) << "no store is made beside it";
        }
        ::unlink(fifo.c_str());
    }
}

// A store that cannot be written, the file or its folder, is refused before the run, by a message
// that names which, and nothing is left beside it. Permissions bind users other than root: the
// command runs as "nobody" in a process of its own.
TEST_F(IndexCommand, AStoreThatCannotBeWrittenIsRefusedBeforeTheRunAndLeftAlone) {
    const Path writableFolder = root_ / "open";
    const Path closedFolder = root_ / "closed";
    writableFolder.mkpath();
    closedFolder.mkpath();
    ASSERT_EQ(::chmod(writableFolder.string().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(root_.string().c_str(), 0755), 0);
    // A store made by an earlier run, then made read-only.
    ASSERT_EQ(command({ORVANTA_SOURCE_DIR "/examples", "--store", (writableFolder / "index.sqlite").string()})
                  .status,
              0);
    ASSERT_EQ(
        command({ORVANTA_SOURCE_DIR "/examples", "--store", (closedFolder / "index.sqlite").string()}).status,
        0);
    for (const Path& folder : {writableFolder, closedFolder}) {
        for (const char* side : {"-wal", "-shm", ".lock"})
            ::unlink(((folder / "index.sqlite").string() + side).c_str());
    }
    ASSERT_EQ(::chmod((writableFolder / "index.sqlite").string().c_str(), 0444), 0);
    ASSERT_EQ(::chmod((closedFolder / "index.sqlite").string().c_str(), 0666), 0);
    const std::string storeBytes = (writableFolder / "index.sqlite").read();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files::testing::asUnprivileged([&] {
        struct Case {
            Path store;
            std::string message;
        };
        const Case cases[] = {
            {writableFolder / "index.sqlite", "The store file \"" +
                                                  (writableFolder / "index.sqlite").string() +
                                                  "\" is read-only: nothing can be saved in it."},
            {closedFolder / "index.sqlite",
             "The folder \"" + closedFolder.string() +
                 "\" of the store is read-only: the store cannot keep its files there."},
            {closedFolder / "new.sqlite",
             "The folder \"" + closedFolder.string() +
                 "\" of the store is read-only: the store cannot keep its files there."},
        };
        for (const Case& c : cases) {
            const Outcome outcome = command({ORVANTA_SOURCE_DIR "/examples", "--store", c.store.string()});
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, "orvanta-index: the store cannot be used: " + c.message + "\n");
            EXPECT_EQ(outcome.out, "");
        }
        EXPECT_EQ((writableFolder / "index.sqlite").read(), storeBytes);
        for (const Path& folder : {writableFolder, closedFolder})
            EXPECT_EQ(folder.children(), std::vector<Path>{folder / "index.sqlite"}) << "nothing beside it";
    });
}

// Items found but not read, and entries passed over, are named with why and counted; the run saves
// and the command succeeds.
TEST_F(IndexCommand, WhatCouldNotBeReadIsNamedAndCountedAndTheRunStillSucceeds) {
    if (testing::corpus("bundles").empty())
        GTEST_SKIP() << "corpus not present";
    testing::copy(testing::corpus("bundles") / "realm__realm-swift/Realm.xcodeproj",
                  tree_ / "Realm/Realm.xcodeproj");
    (tree_ / "Broken/Broken.xcodeproj").mkpath();
    (tree_ / "Broken/Broken.xcodeproj/project.pbxproj").write(std::string("not a property list"));
    (tree_ / "Odd\xFF/Inside.xcodeproj").mkpath();
    const Path store = root_ / "index.sqlite";
    const Outcome outcome = command({tree_.string(), "--store", store.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("\norvanta-index: could not read " +
                               (tree_ / "Broken/Broken.xcodeproj").string() + ": "),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(
        outcome.err.find("\norvanta-index: skipped " + tree_.string() + "/Odd\\xFF: the name is not UTF-8\n"),
        std::string::npos)
        << outcome.err;
    EXPECT_TRUE(
        outcome.out.ends_with("  packages     0\n  removed      0 records of items no longer found\n"
                              "  1 of 3 could not be read; their records were kept\n  1 entry skipped\n"))
        << outcome.out;
}

// The folder named through a link is indexed by its real path: into the same records.
TEST_F(IndexCommand, AFolderNamedThroughALinkIndexesIntoTheSameRecords) {
    const Path store = root_ / "index.sqlite";
    const Path real = Path(ORVANTA_SOURCE_DIR "/examples").resolvingLinks();
    const Path link = root_ / "examples-link";
    ASSERT_EQ(::symlink(real.string().c_str(), link.string().c_str()), 0);
    ASSERT_EQ(command({real.string(), "--store", store.string()}).status, 0);
    const std::vector<std::string> before = titles(store);
    const Outcome outcome = command({link.string(), "--store", store.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("Indexed " + real.string() + " into ")) << outcome.out;
    EXPECT_EQ(titles(store), before);
    EXPECT_EQ(before.size(), 4u);
}

// What a command prints of a path or a reason shows its control characters escaped, so a name can
// neither forge a line of its own nor act on the terminal; valid UTF-8 stays as it is.
TEST_F(IndexCommand, ControlCharactersInWhatIsPrintedAreEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/me/Dév/名前 ok", "/home/me/Dév/名前 ok"},
        {"a\nb", "a\\nb"},
        {"tab\there\r", "tab\\x09here\\x0D"},
        {"\x1b[2Jdel\x7f", "\\x1B[2Jdel\\x7F"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"c1 \xC2\x9B, nbsp \xC2\xA0", "c1 \\xC2\\x9B, nbsp \xC2\xA0"},
        {"bad \xFF and cut \xE2\x82", "bad \\xFF and cut \\xE2\\x82"},
    };
    for (const auto& [text, printed] : cases)
        EXPECT_EQ(escapingControlCharacters(text), printed);

    // A folder whose name holds a line feed and what would follow it on a line of its own.
    const Path odd = tree_ / "x\norvanta-index: could not read /forged";
    (odd / "Broken.xcodeproj").mkpath();
    (odd / "Broken.xcodeproj/project.pbxproj").write(std::string("not a property list"));
    const Outcome outcome = command({tree_.string(), "--store", (root_ / "index.sqlite").string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("\norvanta-index: could not read " + tree_.string() +
                               "/x\\norvanta-index: could not read /forged/Broken.xcodeproj: "),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find("\norvanta-index: could not read /forged"), std::string::npos) << outcome.err;
}

/// A stream buffer that threads may write and read at once.
class SharedBuffer : public std::streambuf {
public:
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            std::lock_guard lock(mutex_);
            text_.push_back(static_cast<char>(c));
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard lock(mutex_);
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

// Another run holds the store, here reached through a link to a store file not made yet: the run
// says that it waits, before it walks anything, and goes on once the other let go; it takes the
// real store's lock and indexes into the real file.
TEST_F(IndexCommand, ARunWaitsForAnotherWriterOfTheStoreBeforeItWalksHoweverTheStoreIsNamed) {
    const Path store = root_ / "stores" / "index.sqlite";
    store.parent().mkpath();
    const Path link = root_ / "link.sqlite";
    ASSERT_EQ(::symlink(store.string().c_str(), link.string().c_str()), 0);
    const int other = ::open((store.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    SharedBuffer errors;
    std::ostream err(&errors);
    std::ostringstream out;
    const std::string waiting = "waiting for another indexing run on " + store.string() + "\u2026\n";
    std::thread otherRun([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (errors.text().find(waiting) == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(other);
    });
    const int status =
        runIndexCommand({ORVANTA_SOURCE_DIR "/examples", "--store", link.string()}, {out, err, false});
    otherRun.join();
    EXPECT_EQ(status, 0) << errors.text();
    EXPECT_TRUE(errors.text().starts_with(waiting + "found 4 items\n")) << errors.text();
    EXPECT_TRUE(out.str().starts_with("Indexed " + std::string(ORVANTA_SOURCE_DIR "/examples") + " into " +
                                      store.string() + " in "))
        << out.str();
    EXPECT_EQ(titles(store).size(), 4u);
    EXPECT_FALSE(Path(link.string() + ".lock").exists());
}

// A store in a folder not made yet under a linked folder: the run makes the folder, takes the
// store by its real path once, and its storage writes under the run's own lock, without waiting.
TEST_F(IndexCommand, AStoreInANewFolderUnderALinkedFolderIsIndexedWithoutWaitingOnItself) {
    const Path real = root_ / "stores";
    real.mkpath();
    const Path linked = root_ / "linked";
    ASSERT_EQ(::symlink(real.string().c_str(), linked.string().c_str()), 0);
    for (const std::string relative : {"new/index.sqlite", "newer/deeper/index.sqlite"}) {
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome =
            command({ORVANTA_SOURCE_DIR "/examples", "--store", (linked / relative).string()});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err.find("waiting"), std::string::npos) << outcome.err;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << relative;
        EXPECT_TRUE(outcome.out.starts_with("Indexed " + std::string(ORVANTA_SOURCE_DIR "/examples") +
                                            " into " + (real / relative).string() + " in "))
            << outcome.out;
        EXPECT_EQ(titles(real / relative).size(), 4u) << relative;
    }
}

// A store whose folder cannot be reached as its path names it is refused with a sentence, and no
// folder is made anywhere: not where a link of the store file leads, nor through a link to nothing.
TEST_F(IndexCommand, AStoreWhoseFolderCannotBeReachedAsNamedIsRefusedAndNoFolderIsMade) {
    ASSERT_EQ(::symlink((root_ / "nowhere/dir/s.sqlite").string().c_str(),
                        (root_ / "dangling.sqlite").string().c_str()),
              0);
    ASSERT_EQ(::symlink("gone/dir/s.sqlite", (root_ / "relative.sqlite").string().c_str()), 0);
    ASSERT_EQ(::symlink((root_ / "away").string().c_str(), (root_ / "to-nothing").string().c_str()), 0);
    (root_ / "a-file").write(std::string("x"));
    struct Case {
        Path store;
        std::string message;
    };
    const Case cases[] = {
        {root_ / "dangling.sqlite", "The store \"" + (root_ / "dangling.sqlite").string() +
                                        "\" is a link to \"" + (root_ / "nowhere/dir/s.sqlite").string() +
                                        "\", in a folder that does not exist; no folder is made for it."},
        {root_ / "relative.sqlite", "The store \"" + (root_ / "relative.sqlite").string() +
                                        "\" is a link to \"" + (root_ / "gone/dir/s.sqlite").string() +
                                        "\", in a folder that does not exist; no folder is made for it."},
        {root_ / "to-nothing/x/s.sqlite",
         "The folder \"" + (root_ / "to-nothing").string() + "\" of the store \"" +
             (root_ / "to-nothing/x/s.sqlite").string() + "\" cannot be reached: it is a link to nothing."},
        {root_ / "a-file/s.sqlite", "The folder \"" + (root_ / "a-file").string() + "\" of the store \"" +
                                        (root_ / "a-file/s.sqlite").string() +
                                        "\" cannot be reached: Not a directory."},
    };
    const std::vector<Path> before = root_.children();
    for (const Case& c : cases) {
        const Outcome outcome = command({ORVANTA_SOURCE_DIR "/examples", "--store", c.store.string()});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "orvanta-index: the store cannot be used: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(root_.children(), before) << "nothing made beside the links";
    for (const char* folder : {"nowhere", "gone", "away"})
        EXPECT_FALSE((root_ / folder).exists()) << folder;
}

// A store that is refused leaves nothing: its path is checked before a lock file or a folder is
// made for it, and the folder around it stays exactly as it was.
TEST_F(IndexCommand, ARefusedStoreLeavesNoLockFileNoFolderAndNoStoreFile) {
    const Path stores = root_ / "stores";
    stores.mkpath();
    ASSERT_EQ(::mkfifo((stores / "fifo.sqlite").string().c_str(), 0644), 0);
    (stores / "dir.sqlite").mkpath();
    ASSERT_EQ(::symlink("/dev/null", (stores / "device.sqlite").string().c_str()), 0);
    (stores / "logged.sqlite").write(std::string());
    ASSERT_EQ(::mkfifo((stores / "logged.sqlite-wal").string().c_str(), 0644), 0);
    const auto notRegular = [](const std::string& store, const std::string& what) {
        return "The store at " + store + " could not be opened: " + what + ", not a regular file.";
    };
    const auto folderName = [](const std::string& store) {
        return "The store \"" + store + "\" names a folder, not a file.";
    };
    struct Case {
        std::string store;
        std::string message;
    };
    const Case cases[] = {
        {(stores / "fifo.sqlite").string(),
         notRegular((stores / "fifo.sqlite").string(), "it is a named pipe (FIFO)")},
        {(stores / "dir.sqlite").string(), notRegular((stores / "dir.sqlite").string(), "it is a folder")},
        {"/dev/null", notRegular("/dev/null", "it is a character device")},
        {(stores / "device.sqlite").string(), notRegular("/dev/null", "it is a character device")},
        {(stores / "logged.sqlite").string(),
         notRegular((stores / "logged.sqlite").string(),
                    "\"logged.sqlite-wal\" beside it is a named pipe (FIFO)")},
        {stores.string() + "/x/s.sqlite/", folderName(stores.string() + "/x/s.sqlite/")},
        {stores.string() + "/x/y/z/..", folderName(stores.string() + "/x/y/z/..")},
        {stores.string() + "/x/.", folderName(stores.string() + "/x/.")},
        {stores.string() + "/", folderName(stores.string() + "/")},
    };
    const std::vector<std::string> before = everything(stores);
    const bool deviceLockThere = Path("/dev/null.lock").exists();
    for (const Case& c : cases) {
        const Outcome outcome = command({ORVANTA_SOURCE_DIR "/examples", "--store", c.store});
        EXPECT_EQ(outcome.status, 1) << c.store;
        EXPECT_EQ(outcome.err, "orvanta-index: the store cannot be used: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "") << c.store;
        EXPECT_EQ(everything(stores), before) << c.store;
    }
    if (!deviceLockThere) {
        EXPECT_FALSE(Path("/dev/null.lock").exists()) << "a lock file beside the device";
        ::unlink("/dev/null.lock");
    }
}

// Orvanta's store of another profile (a run as another user, or with another home) is known by the
// mark Orvanta's storage put in it, and refused however it is named, so that it keeps its records
// with what was marked on them and its own mark; a store made with --store has no mark and stays
// free to use from any profile.
TEST_F(IndexCommand, AnOrvantaStoreOfAnotherProfileIsRefusedAndKeepsItsRecords) {
    testing::copy(Path(ORVANTA_SOURCE_DIR "/examples"), tree_);
    const Path other = root_ / "Other";
    testing::copy(Path(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj"), other / "Other.xcodeproj");
    grant(tree_);
    ASSERT_EQ(command({tree_.string()}).status, 0);
    const Path store = ProjectsStorage::applicationStoreFile();
    ASSERT_TRUE(ProjectsStorage::isApplicationStore(store));
    markEveryItem(store);
    const std::vector<std::string> marked = marks(store);
    ASSERT_EQ(marked.size(), 4u);
    const Path own = root_ / "own.sqlite";
    ASSERT_EQ(command({other.string(), "--store", own.string()}).status, 0);
    EXPECT_FALSE(ProjectsStorage::isApplicationStore(own));
    const Path linkedStoreFolder = root_ / "linked-store-folder";
    ASSERT_EQ(::symlink(store.parent().string().c_str(), linkedStoreFolder.string().c_str()), 0);

    // The other profile, whose own Orvanta store is not made yet.
    const Path profile = root_ / "profile";
    ::setenv("XDG_CONFIG_HOME", (profile / "config").string().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (profile / "data").string().c_str(), 1);
    const std::vector<std::string> storeFolder = everything(store.parent());
    for (const Path& spelling : {store, linkedStoreFolder / "Orvanta.sqlite"}) {
        for (const Path& folder : {other, tree_}) {
            const Outcome outcome = command({folder.string(), "--store", spelling.string()});
            EXPECT_EQ(outcome.status, 1) << spelling.string();
            EXPECT_EQ(outcome.err, "orvanta-index: " + store.string() +
                                       " is an Orvanta store of another profile, and indexing " +
                                       folder.string() +
                                       " into it would remove the records of the folder granted to Orvanta "
                                       "there, so nothing was indexed and the store is as it was; index " +
                                       folder.string() + " into a store of its own with --store FILE\n");
            EXPECT_EQ(outcome.out, "") << spelling.string();
        }
    }
    EXPECT_EQ(everything(store.parent()), storeFolder) << "nothing beside the store";
    EXPECT_FALSE(profile.exists()) << "nothing made in the profile of the run";
    EXPECT_EQ(marks(store), marked);
    EXPECT_EQ(tagNames(store), (std::vector<std::string>{"Work", "Home", "Opensource"}));
    EXPECT_TRUE(ProjectsStorage::isApplicationStore(store));

    const Outcome outcome = command({other.string(), "--store", own.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(titles(own), (std::vector<std::string>{"Project Other"}));
}

// A run into Orvanta's store refused for its folder (none granted, or another one) makes nothing:
// not the store's folders in the group container, however the store is named.
TEST_F(IndexCommand, ARunRefusedForItsFolderMakesNoFolderForOrvantasStore) {
    const Path other = root_ / "Other";
    testing::copy(Path(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj"), other / "Other.xcodeproj");
    const std::optional<Path> location = ProjectsStorage::applicationStoreLocation();
    ASSERT_TRUE(location.has_value());
    const std::vector<std::string> storeSpellings[] = {{}, {"--store", location->string()}};
    for (const bool granted : {false, true}) {
        if (granted)
            grant(tree_);
        for (const std::vector<std::string>& storeArguments : storeSpellings) {
            std::vector<std::string> arguments = {other.string()};
            arguments.insert(arguments.end(), storeArguments.begin(), storeArguments.end());
            const Outcome outcome = command(arguments);
            EXPECT_EQ(outcome.status, 1) << granted << " " << storeArguments.size();
            EXPECT_TRUE(outcome.err.starts_with(granted ? "orvanta-index: Orvanta's store keeps only"
                                                        : "orvanta-index: no folder is granted"))
                << outcome.err;
            EXPECT_FALSE((root_ / "data").exists()) << granted << " " << storeArguments.size();
        }
    }
}

// A save that fails (another program keeps the database locked past the store's time-out): the
// step is never reported saved, and the failure is one sentence.
TEST_F(IndexCommand, ARunWhoseSaveFailsNeverSaysSavedAndSaysWhyInOneSentence) {
    const Path store = root_ / "index.sqlite";
    const std::string examples = ORVANTA_SOURCE_DIR "/examples";
    ASSERT_EQ(command({examples, "--store", store.string()}).status, 0);
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(store.string().c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE; DELETE FROM \"Tag\";", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const Outcome outcome = command({examples, "--store", store.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(outcome.err.starts_with("found 4 items\nopened 4 of 4\nimported 4 of 4\norvanta-index: "))
        << outcome.err;
    EXPECT_EQ(outcome.err.find("saved"), std::string::npos) << outcome.err;
    const std::string failure =
        "\norvanta-index: indexing " + examples + " failed, and the store is as it was: ";
    const std::size_t at = outcome.err.find(failure);
    ASSERT_NE(at, std::string::npos) << outcome.err;
    const std::string reason = outcome.err.substr(at + failure.size());
    EXPECT_TRUE(reason.ends_with(".\n")) << reason;
    EXPECT_EQ(reason.find('\n'), reason.size() - 1) << reason;
    EXPECT_EQ(reason.find(".;"), std::string::npos) << reason;
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    EXPECT_EQ(titles(store).size(), 4u);
}

// A reason that is a sentence of its own, as another writer's that kept the store too long, ends
// the line once; one that is not gets its full stop; either is escaped.
TEST_F(IndexCommand, AFailedRunIsOneSentenceWhateverItsReason) {
    const Path folder("/home/me/Dev");
    const std::pair<std::string, std::string> cases[] = {
        {"Another indexing run is writing to the store \"/s.sqlite\"; this run waited 120.0 s for it "
         "and stored nothing.",
         "Another indexing run is writing to the store \"/s.sqlite\"; this run waited 120.0 s for it "
         "and stored nothing.\n"},
        {"database is locked", "database is locked.\n"},
        {"a\nb", "a\\nb.\n"},
    };
    for (const auto& [reason, ending] : cases)
        EXPECT_EQ(failedRunLine(folder, reason),
                  "orvanta-index: indexing /home/me/Dev failed, and the store is as it was: " + ending);
}

// How many records a run removed is always told, so that a mass removal shows.
TEST_F(IndexCommand, ARunSaysHowManyRecordsItRemoved) {
    testing::copy(Path(ORVANTA_SOURCE_DIR "/examples"), tree_);
    const Path store = root_ / "index.sqlite";
    ASSERT_EQ(command({tree_.string(), "--store", store.string()}).status, 0);
    (tree_ / "Sketch.playground").remove();
    (tree_ / "Example.xcworkspace").remove();
    const Outcome outcome = command({tree_.string(), "--store", store.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("\n  removed      2 records of items no longer found\n"), std::string::npos)
        << outcome.out;
    (tree_ / "Greeting").remove();
    EXPECT_NE(command({tree_.string(), "--store", store.string()})
                  .out.find("\n  removed      1 record of items no longer found\n"),
              std::string::npos);
}

// The folder granted to Orvanta was replaced at its path by an empty one: indexing it (or a folder
// in it, or one that holds it) into Orvanta's store, however the store is named, would take the
// empty folder for it and remove every record, so the command refuses and says why; into a store of
// its own it indexes as asked.
TEST_F(IndexCommand, AFolderGrantedToTheApplicationAndReplacedIsNotIndexedIntoItsStore) {
    testing::copy(Path(ORVANTA_SOURCE_DIR "/examples"), tree_);
    grant(tree_);
    ASSERT_EQ(command({tree_.string()}).status, 0) << "the granted folder itself is indexed";
    const Path store = ProjectsStorage::applicationStoreFile();
    ASSERT_EQ(titles(store).size(), 4u);
    const Path linkedStoreFolder = root_ / "linked-store-folder";
    ASSERT_EQ(::symlink(store.parent().string().c_str(), linkedStoreFolder.string().c_str()), 0);

    std::filesystem::rename(tree_.native(), (root_ / "Dev-away").native());
    (tree_ / "Inside").mkpath();
    const std::vector<std::string> spellings[] = {
        {}, {"--store", store.string()}, {"--store", (linkedStoreFolder / "Orvanta.sqlite").string()}};
    for (const Path& folder : {tree_, tree_ / "Inside", root_}) {
        for (const std::vector<std::string>& storeArguments : spellings) {
            std::vector<std::string> arguments = {folder.string()};
            arguments.insert(arguments.end(), storeArguments.begin(), storeArguments.end());
            const Outcome outcome = command(arguments);
            EXPECT_EQ(outcome.status, 1) << folder.string() << " " << storeArguments.size();
            EXPECT_EQ(outcome.err,
                      "orvanta-index: the folder granted to Orvanta, " + tree_.string() +
                          ", was replaced by another folder at its path (a disk that is not mounted, "
                          "or a folder made anew); indexing " +
                          folder.string() +
                          " would remove the records of its projects, so nothing was indexed and the "
                          "store is as it was\n");
            EXPECT_EQ(outcome.out, "");
        }
    }
    EXPECT_EQ(titles(store).size(), 4u);
    EXPECT_EQ(command({tree_.string(), "--store", (root_ / "own.sqlite").string()}).status, 0);
}

// Orvanta's store keeps what its window's run indexes, the granted folder: the command indexes that
// folder into it by any spelling of either, and refuses any other folder (one inside the granted
// folder too) however the store is named, so that the records of the granted folder keep what the
// user marked on them; with no folder granted it says how to grant one.
TEST_F(IndexCommand, IntoOrvantasStoreOnlyTheGrantedFolderIsIndexedHoweverEitherIsNamed) {
    testing::copy(Path(ORVANTA_SOURCE_DIR "/examples"), tree_);
    const Path other = root_ / "Other";
    testing::copy(Path(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj"), other / "Other.xcodeproj");
    const Path linkedTree = root_ / "linked-dev";
    ASSERT_EQ(::symlink(tree_.string().c_str(), linkedTree.string().c_str()), 0);

    // Nothing granted yet: nothing is indexed into Orvanta's store.
    Outcome outcome = command({tree_.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "orvanta-index: no folder is granted to Orvanta yet, and its store keeps only the "
                           "granted folder's projects, so nothing was indexed; grant " +
                               tree_.string() +
                               " in Orvanta (its permission screen, or orvanta --grant-folder FOLDER), or "
                               "index it into a store of its own with --store FILE\n");
    EXPECT_EQ(outcome.out, "");

    grant(tree_);
    ASSERT_EQ(command({tree_.string()}).status, 0);
    const Path store = ProjectsStorage::applicationStoreFile();
    markEveryItem(store);
    const std::vector<std::string> marked = marks(store);
    ASSERT_EQ(marked.size(), 4u);
    const Path linkedStoreFolder = root_ / "linked-store-folder";
    ASSERT_EQ(::symlink(store.parent().string().c_str(), linkedStoreFolder.string().c_str()), 0);
    const Path linkedStore = root_ / "linked-store.sqlite";
    ASSERT_EQ(::symlink(store.string().c_str(), linkedStore.string().c_str()), 0);
    const std::vector<std::string> storeSpellings[] = {
        {},
        {"--store", store.string()},
        {"--store", (linkedStoreFolder / "Orvanta.sqlite").string()},
        {"--store=" + linkedStore.string()},
        {"--store", (linkedStoreFolder / "../Store/Orvanta.sqlite").string()},
    };
    for (const std::vector<std::string>& storeArguments : storeSpellings) {
        const std::string spelling = storeArguments.empty() ? "(none)" : storeArguments.back();
        for (const Path& folder : {other, tree_ / "Greeting", root_}) {
            std::vector<std::string> arguments = {folder.string()};
            arguments.insert(arguments.end(), storeArguments.begin(), storeArguments.end());
            outcome = command(arguments);
            EXPECT_EQ(outcome.status, 1) << spelling;
            EXPECT_EQ(outcome.err,
                      "orvanta-index: Orvanta's store keeps only the projects of the folder granted to "
                      "Orvanta, " +
                          tree_.string() + ", and indexing " + folder.string() +
                          " into it would remove their records, so nothing was indexed and the store is as "
                          "it was; index " +
                          folder.string() + " into a store of its own with --store FILE\n")
                << spelling;
            EXPECT_EQ(outcome.out, "") << spelling;
        }
        // The granted folder by another spelling is the granted folder, by the path the window indexes.
        std::vector<std::string> arguments = {linkedTree.string()};
        arguments.insert(arguments.end(), storeArguments.begin(), storeArguments.end());
        outcome = command(arguments);
        EXPECT_EQ(outcome.status, 0) << spelling << outcome.err;
        EXPECT_TRUE(outcome.out.starts_with("Indexed " + tree_.string() + " into " + store.string() + " in "))
            << spelling << outcome.out;
        EXPECT_EQ(marks(store), marked) << spelling;
    }
    // Another folder goes into a store of its own.
    outcome = command({other.string(), "--store", (root_ / "own.sqlite").string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(titles(root_ / "own.sqlite"), (std::vector<std::string>{"Project Other"}));
    EXPECT_EQ(marks(store), marked);
}

// A default tag the user deleted stays deleted when the command is the first program of its kind to
// start on Orvanta's store after Orvanta filled it, whatever the command's own preferences hold.
TEST_F(IndexCommand, ADefaultTagTheUserDeletedDoesNotComeBackWithTheCommand) {
    testing::copy(Path(ORVANTA_SOURCE_DIR "/examples"), tree_);
    grant(tree_);
    {
        // Orvanta's start fills the store; the user deletes a default tag.
        defaults::UserDefaults orvanta(root_ / "config/orvanta/Preferences/orvanta.plist");
        ProjectsStorage storage(orvanta);
        dispatch::runMainQueueUntilIdle();
        ASSERT_EQ(tagNames(ProjectsStorage::applicationStoreFile()),
                  (std::vector<std::string>{"Work", "Home", "Opensource"}));
        auto context = storage.persistentContainer().newBackgroundContext();
        auto request = Tag::fetchRequest();
        request.predicate = persistence::key("name") == std::string("Home");
        context->deleteObject(context->fetch(request).at(0));
        context->save();
        dispatch::runMainQueueUntilIdle();
    }
    for (int run = 0; run < 2; ++run) {
        const Outcome outcome = command({tree_.string()});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(tagNames(ProjectsStorage::applicationStoreFile()),
                  (std::vector<std::string>{"Work", "Opensource"}));
    }
}

// A project bundle the user may not read is named with the reason, not as a bundle without a
// project file, and once: as an item that could not be read, not again as a folder the walk could
// not enter (permissions bind users other than root: the command runs as "nobody").
TEST_F(IndexCommand, ABundleThatCannotBeReadIsNamedOnceWithTheReason) {
    testing::copy(Path(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj"), tree_ / "Locked/Locked.xcodeproj");
    const Path storeFolder = root_ / "open";
    storeFolder.mkpath();
    ASSERT_EQ(::chmod(storeFolder.string().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(root_.string().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((tree_ / "Locked/Locked.xcodeproj").string().c_str(), 0), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files::testing::asUnprivileged([&] {
        const Outcome outcome = command({tree_.string(), "--store", (storeFolder / "index.sqlite").string()});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::string line = "orvanta-index: could not read " +
                                 (tree_ / "Locked/Locked.xcodeproj").string() + ": Permission denied\n";
        EXPECT_NE(outcome.err.find("\n" + line), std::string::npos) << outcome.err;
        std::size_t named = 0;
        for (std::size_t at = outcome.err.find("could not read"); at != std::string::npos;
             at = outcome.err.find("could not read", at + 1))
            ++named;
        EXPECT_EQ(named, 1u) << outcome.err;
        EXPECT_TRUE(outcome.out.ends_with("  1 of 1 could not be read; their records were kept\n"))
            << outcome.out;
    });
    ::chmod((tree_ / "Locked/Locked.xcodeproj").string().c_str(), 0755);
}

// Folders, bundles and workspaces that list their names but may not be entered (mode 400, as their
// non-root owner: the command runs as "nobody", who owns them): each item or folder that cannot be
// read is named once, with the reason, and counted once. As root they could be entered, so the
// permissions take effect in a process of "nobody".
TEST_F(IndexCommand, WhatListsItsNamesButMayNotBeEnteredIsNamedOnceWithTheReason) {
    const Path examples(ORVANTA_SOURCE_DIR "/examples");
    const auto bundle = [&](const Path& at, bool innerWorkspace) {
        testing::copy(examples / "Example.xcodeproj", at);
        if (innerWorkspace)
            testing::copy(examples / "Example.xcworkspace", at / "project.xcworkspace");
    };
    // A folder holding a bundle, a workspace and a package.
    bundle(tree_ / "Closed/App.xcodeproj", false);
    testing::copy(examples / "Example.xcworkspace", tree_ / "Closed/Work.xcworkspace");
    testing::copy(examples / "Greeting/Package.swift", tree_ / "Closed/Greeting/Package.swift");
    // A bundle with its workspace inside; a workspace; a readable bundle whose workspace is closed.
    bundle(tree_ / "Bundle/Locked.xcodeproj", true);
    testing::copy(examples / "Example.xcworkspace", tree_ / "Workspace/Locked.xcworkspace");
    bundle(tree_ / "Inner/Open.xcodeproj", true);
    const Path storeFolder = root_ / "open";
    storeFolder.mkpath();
    ASSERT_EQ(::chmod(storeFolder.string().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(root_.string().c_str(), 0755), 0);
    const Path closed[] = {tree_ / "Closed", tree_ / "Bundle/Locked.xcodeproj",
                           tree_ / "Workspace/Locked.xcworkspace",
                           tree_ / "Inner/Open.xcodeproj/project.xcworkspace"};
    for (const Path& folder : closed) {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(folder.string().c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(folder.string().c_str(), 0400), 0);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files::testing::asUnprivileged([&] {
        const Outcome outcome = command({tree_.string(), "--store", (storeFolder / "index.sqlite").string()});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::string dataFile =
            (tree_ / "Inner/Open.xcodeproj/project.xcworkspace/contents.xcworkspacedata").string();
        // Items that did not open, in the order found, then the folders and items the walk could
        // not read, by path.
        const std::vector<std::pair<std::string, std::string>> named = {
            {"Bundle/Locked.xcodeproj", "Permission denied"},
            {"Inner/Open.xcodeproj", dataFile + ": Permission denied"},
            {"Inner/Open.xcodeproj/project.xcworkspace", "Permission denied"},
            {"Workspace/Locked.xcworkspace", "Permission denied"},
            {"Bundle/Locked.xcodeproj/project.xcworkspace", "Permission denied"},
            {"Bundle/Locked.xcodeproj/xcshareddata", "Permission denied"},
            {"Closed/App.xcodeproj", "Permission denied"},
            {"Closed/Greeting", "Permission denied"},
            {"Closed/Work.xcworkspace", "Permission denied"},
        };
        std::string lines;
        for (const auto& [path, reason] : named)
            lines += "orvanta-index: could not read " + (tree_ / path).string() + ": " + reason + "\n";
        EXPECT_TRUE(outcome.err.ends_with("saved\n" + lines)) << outcome.err;
        EXPECT_TRUE(
            outcome.out.ends_with("  4 of 4 could not be read; their records were kept\n"
                                  "  5 folders could not be read; the records under them were kept\n"))
            << outcome.out;
    });
    for (const Path& folder : closed)
        ::chmod(folder.string().c_str(), 0755);
}

// A manifest grown past what the parser takes (8,000 lines added to a two-target package, 220 KB)
// fails its item with the reason, as a manifest that cannot be read does: it is named and counted,
// and its record keeps its title, targets and dependencies.
TEST_F(IndexCommand, AManifestTooLargeToParseIsNamedAndKeepsItsRecord) {
    const Path manifest = tree_ / "Two/Package.swift";
    manifest.parent().mkpath();
    const std::string declaration = R"(// swift-tools-version:5.9
import PackageDescription

let package = Package(
    name: "Two",
    dependencies: [.package(url: "https://github.com/apple/swift-collections.git", from: "1.1.0")],
    targets: [
        .target(name: "Core"),
        .testTarget(name: "CoreTests", dependencies: ["Core"]),
    ]
)
)";
    manifest.write(declaration);
    const Path store = root_ / "index.sqlite";
    ASSERT_EQ(command({tree_.string(), "--store", store.string()}).status, 0);
    const auto stored = [&] {
        return withStore(store, [](persistence::ManagedObjectContext& context) {
            std::vector<std::string> out;
            for (const SwiftPackage* package : context.fetch(SwiftPackage::fetchRequest())) {
                out.push_back(package->title().value_or("-"));
                for (const Target* target : package->targets())
                    out.push_back("target " + target->name().value_or("-"));
                for (const Package* dependency : package->packages())
                    out.push_back("package " + dependency->name().value_or("-"));
            }
            std::sort(out.begin(), out.end());
            return out;
        });
    };
    const std::vector<std::string> before = stored();
    ASSERT_EQ(before, (std::vector<std::string>{"Two", "package swift-collections", "target Core",
                                                "target CoreTests"}));

    // Eight tokens a line, after the declaration's 107: all of them are counted, not only those up
    // to the limit.
    std::string grown = declaration;
    for (int i = 0; i < 8000; ++i)
        grown += "let padding" + std::to_string(i) + " = \"a line\"\n";
    manifest.write(grown);
    ASSERT_GT(grown.size(), std::size_t{210} << 10);
    const Outcome outcome = command({tree_.string(), "--store", store.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("saved\norvanta-index: could not read " + manifest.string() +
                                      ": too large to parse: 64107 tokens, at most 32,000\n"))
        << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with("  packages     0\n  removed      0 records of items no longer found\n"
                                      "  1 of 1 could not be read; their records were kept\n"))
        << outcome.out;
    EXPECT_EQ(stored(), before);
}

} // namespace
} // namespace orvanta
