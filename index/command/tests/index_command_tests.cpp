// The indexing command: its arguments, a run over the repository's examples into a store of the
// test, what it prints, and the folders and stores it refuses.
#include "index/command/index_command.h"
#include "index/controller/tests/indexing_fixture.h"

#include <gtest/gtest.h>
#include <sstream>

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

} // namespace
} // namespace orvanta
