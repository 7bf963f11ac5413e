// The indexing command: its arguments, a run over the repository's examples into a store of the
// test, what it prints, and the folders and stores it refuses.
#include "index/command/index_command.h"
#include "index/controller/tests/indexing_fixture.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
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
    /// Titles of the items in a store, by path.
    std::vector<std::string> titles(const Path& store) {
        persistence::PersistentContainer container(kModelName, orvantaModel());
        container.setStoreDescription({store.string()});
        container.loadPersistentStores(nullptr);
        auto context = container.newBackgroundContext();
        auto request = XcodeEntity::fetchRequest();
        request.sortDescriptors = {{"path", true}};
        std::vector<std::string> out;
        for (const XcodeEntity* item : context->fetch(request))
            out.push_back(item->entity().name() + " " + item->title().value_or("-"));
        return out;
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
            outcome.out.find("\n  projects     1\n  workspaces   1\n  playgrounds  1\n  packages     1\n"),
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
    EXPECT_TRUE(outcome.err.ends_with(" · imported 4/4 · saving\x1b[K\n")) << outcome.err;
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
        outcome.out.ends_with("  packages     0\n  1 of 3 could not be read; their records were kept\n"
                              "  1 entry skipped\n"))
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

} // namespace
} // namespace orvanta
