// Tests of the parallel folder walk: coverage on any number of workers, links, errors, open-folder limit.
#include "platform/fs/testing/folder_fixture.h"
#include "platform/fs/tree_walk.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using files::EntryKind;
using files::Path;
using files::TreeEntry;

class TreeWalk : public files::testing::FolderFixture {
protected:
    // Every entry as "relative path:kind", from a walk that descends everywhere.
    std::set<std::string> walkAll(std::size_t threads, files::TreeWalkResult* result = nullptr) {
        // The visitor runs on several workers at once, so the set of seen entries is guarded by a
        // mutex.
        std::mutex mutex;
        std::set<std::string> seen;
        const auto r = files::walkTree(
            root_,
            [&](const TreeEntry& e) {
                // Each entry carries the index of the worker that read it, which must be below the
                // number asked for.
                EXPECT_LT(e.worker, threads);
                std::string relative =
                    std::string(e.folder).substr(root_.string().size()) + "/" + std::string(e.name);
                const char* kind = e.kind == EntryKind::directory ? "d"
                                   : e.kind == EntryKind::regular ? "f"
                                   : e.kind == EntryKind::symlink ? "l"
                                                                  : "o";
                std::lock_guard lock(mutex);
                // insert() returns false for a key already in the set, so an entry reported twice
                // fails here.
                EXPECT_TRUE(seen.insert(relative + ":" + kind).second) << relative;
                return true;
            },
            threads);
        if (result)
            *result = r;
        return seen;
    }
};

// Builds 6 folders of 7 folders each, 5 files in every one of those, plus a hidden file, a link
// and a FIFO: 6 + 42 + 210 + 3 = 261 entries.
TEST_F(TreeWalk, ReportsEveryEntryOnceWithItsKindOnAnyNumberOfWorkers) {
    std::set<std::string> expected;
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 7; ++b) {
            const std::string dir = "a" + std::to_string(a) + "/b" + std::to_string(b);
            folder(dir);
            expected.insert("/a" + std::to_string(a) + ":d");
            expected.insert("/" + dir + ":d");
            for (int c = 0; c < 5; ++c) {
                file(dir + "/f" + std::to_string(c));
                expected.insert("/" + dir + "/f" + std::to_string(c) + ":f");
            }
        }
    }
    file(".hidden");
    expected.insert("/.hidden:f");
    link("a0", "link");
    expected.insert("/link:l");
    ASSERT_EQ(::mkfifo((root_ / "fifo").string().c_str(), 0600), 0);
    expected.insert("/fifo:o");

    for (const std::size_t threads : {1u, 2u, 8u}) {
        files::TreeWalkResult result;
        EXPECT_EQ(walkAll(threads, &result), expected) << threads << " workers";
        EXPECT_EQ(result.entries, expected.size());
        // The root, the 6 "a" folders and the 42 "b" folders make 49; "link" points at "a0" but is
        // reported as a link and not walked into, so it adds no folder.
        EXPECT_EQ(result.folders, 1u + 6u + 6u * 7u);
        EXPECT_TRUE(result.unreadableFolders.empty());
    }
}

TEST_F(TreeWalk, DescendsOnlyWhereTheVisitorSaysAndNeverThroughLinks) {
    folder("keep/inner");
    folder("skip/inner");
    file("skip/inner/never");
    link(root_.string(), "keep/loop");
    link("../skip", "keep/toSkip");
    std::mutex mutex;
    std::vector<std::string> names;
    files::walkTree(
        root_,
        [&](const TreeEntry& e) {
            std::lock_guard lock(mutex);
            names.emplace_back(e.name);
            // Returning false for "skip" keeps the walk out of it, so "inner" is seen once, from
            // "keep", and "never" not at all.
            return e.name != "skip";
        },
        4);
    std::sort(names.begin(), names.end());
    // "loop" points back at the root and would cycle; like "toSkip" it is reported as an entry but
    // never followed.
    EXPECT_EQ(names, (std::vector<std::string>{"inner", "keep", "loop", "skip", "toSkip"}));
}

TEST_F(TreeWalk, RootThatIsMissingOrNotAFolderThrowsNamingIt) {
    file("plain");
    for (const Path& root : {root_ / "missing", root_ / "plain"}) {
        try {
            files::walkTree(root, [](const TreeEntry&) { return true; });
            FAIL() << root.string();
        } catch (const std::system_error& e) {
            // rfind at position 0 tests that the message begins with the root's path.
            EXPECT_EQ(std::string(e.what()).rfind(root.string(), 0), 0u) << e.what();
        }
    }
}

TEST_F(TreeWalk, RootGivenAsALinkIsWalked) {
    folder("real/sub");
    link("real", "link");
    const Path linked = root_ / "link";
    std::vector<std::string> folders;
    files::walkTree(
        linked,
        [&](const TreeEntry& e) {
            folders.emplace_back(e.folder);
            return true;
        },
        1);
    // The root is opened through the link, and the folder text of its entry keeps the caller's
    // spelling, "link", never "real".
    EXPECT_EQ(folders, (std::vector<std::string>{linked.string()}));
}

TEST_F(TreeWalk, UnreadableRootThrowsAndUnreadableSubfolderIsPassedOver) {
    folder("open/sub");
    folder("closed/sub");
    file("closed/sub/secret");
    ASSERT_EQ(::chmod(root_.string().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((root_ / "open").string().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((root_ / "open/sub").string().c_str(), 0755), 0);
    // "closed" gets mode 0; the walk runs unprivileged because root would read it anyway.
    ASSERT_EQ(::chmod((root_ / "closed").string().c_str(), 0), 0);
    const Path root = root_;
    files::testing::asUnprivileged([root] {
        std::set<std::string> names;
        const auto result = files::walkTree(
            root,
            [&](const TreeEntry& e) {
                names.emplace(e.name);
                return true;
            },
            1);
        // "closed" is reported as an entry of its parent, but neither its "sub" nor "secret" is
        // seen.
        EXPECT_EQ(names, (std::set<std::string>{"open", "sub", "closed"}));
        EXPECT_EQ(result.unreadableFolders,
                  (std::vector<files::UnreadableFolder>{{(root / "closed").string(), EACCES}}));
        // The same folder given as the root is not passed over but makes walkTree throw.
        EXPECT_THROW(files::walkTree(root / "closed", [](const TreeEntry&) { return true; }),
                     std::system_error);
    });
    // Names that can be listed but not searched lead nowhere: the root counts as unreadable.
    ASSERT_EQ(::chmod((root_ / "open").string().c_str(), 0444), 0);
    files::testing::asUnprivileged([root] {
        EXPECT_THROW(files::walkTree(root / "open", [](const TreeEntry&) { return true; }),
                     std::system_error);
    });
}

// A folder that moves away between being listed in its parent and being opened: its entries are
// not known, so the walk names it rather than letting it pass for empty.
TEST_F(TreeWalk, AFolderMovedAwayWhileTheTreeIsWalkedIsNamedUnreadable) {
    folder("stays/sub");
    folder("moves/sub");
    file("moves/sub/item");
    // The hook is a plain function pointer and cannot capture, so the path it compares against
    // lives in a static.
    static std::string moving;
    moving = (root_ / "moves").string();
    // The hook runs just before each folder below the root is opened; renaming "moves" then makes
    // its opening fail with ENOENT.
    files::testing::setBeforeOpeningFolder([](const std::string& path) {
        if (path == moving)
            std::filesystem::rename(path, moving + "-elsewhere");
    });
    std::set<std::string> names;
    std::mutex mutex;
    const auto result = files::walkTree(
        root_,
        [&](const TreeEntry& e) {
            std::lock_guard lock(mutex);
            names.emplace(e.name);
            return true;
        },
        2);
    // The hook is cleared at once so that no later walk in the binary runs it.
    files::testing::setBeforeOpeningFolder(nullptr);
    EXPECT_EQ(names, (std::set<std::string>{"stays", "moves", "sub"}));
    EXPECT_EQ(result.unreadableFolders, (std::vector<files::UnreadableFolder>{{moving, ENOENT}}));
}

TEST_F(TreeWalk, VisitorExceptionStopsTheWalkAndIsRethrown) {
    for (int i = 0; i < 50; ++i)
        folder("d" + std::to_string(i) + "/e");
    EXPECT_THROW(files::walkTree(
                     root_,
                     [](const TreeEntry& e) {
                         // With 50 "e" folders on four workers, one throws while others may still
                         // be reading; the same runtime_error must come out of walkTree, not be
                         // swallowed or wrapped.
                         if (e.name == "e")
                             throw std::runtime_error("stop");
                         return true;
                     },
                     4),
                 std::runtime_error);
}

// Walks the tree in a process allowed 40 descriptors; gives the number of entries seen.
int countWithFewDescriptors(const Path& root) {
    rlimit small{};
    // With 40 descriptors the walk may keep 20 folders open for their subfolders (half the limit,
    // clamped to at least 16), far fewer than the 80 levels below.
    small.rlim_cur = small.rlim_max = 40;
    // When the limit cannot be lowered this gives -1, which never equals a real count, so the test
    // fails instead of passing untested.
    if (::setrlimit(RLIMIT_NOFILE, &small) != 0)
        return -1;
    int count = 0;
    files::walkTree(
        root,
        [&](const TreeEntry&) {
            ++count;
            return true;
        },
        1);
    return count;
}

TEST_F(TreeWalk, TreeDeeperThanTheOpenFolderLimitIsWalkedWhole) {
    // Every level has empty siblings beside the folder that goes on, so that a depth-first walk
    // keeps most levels open while their siblings wait.
    std::string level = root_.string();
    int entries = 0;
    // Eighty levels of five folders each, plus the leaf, give 401 entries.
    for (int i = 0; i < 80; ++i) {
        for (const char* name : {"/e1", "/e2", "/e3", "/e4", "/d"})
            ASSERT_EQ(::mkdir((level + name).c_str(), 0755), 0);
        level += "/d";
        entries += 5;
    }
    ASSERT_EQ(::mkdir((level + "/leaf").c_str(), 0755), 0);
    ++entries;
    // The walk runs in a child process so that the lowered descriptor limit never reaches the test
    // binary; the child exits 0 only when it saw every entry.
    EXPECT_EXIT(std::_Exit(countWithFewDescriptors(root_) == entries ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

} // namespace
