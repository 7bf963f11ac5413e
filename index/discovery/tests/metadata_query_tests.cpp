// Tests of discovery: the items found in a fixture tree, their types and dates, odd names, failures, demo
// mode.
#include "index/discovery/metadata_query.h"
#include "index/discovery/query_language.h"
#include "platform/defaults/defaults.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/testing/folder_fixture.h"
#include "platform/fs/tree_walk.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using files::Path;
using orvanta::Date;
using orvanta::File;
using orvanta::MetadataQuery;

constexpr const char* kProject = "com.apple.xcode.project";
constexpr const char* kWorkspace = "com.apple.dt.document.workspace";
constexpr const char* kPlayground = "com.apple.dt.playground";
constexpr const char* kSwift = "public.swift-source";

MetadataQuery standardQuery() {
    return MetadataQuery(MetadataQuery::defaultSearchString, {MetadataQuery::localComputerScope}, {});
}

class Discovery : public files::testing::FolderFixture {
protected:
    // Found items as (path below the root, content type).
    std::vector<std::pair<std::string, std::string>> found(std::size_t threads) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const File& f : standardQuery().run(root_, threads))
            out.emplace_back(f.path.substr(root_.string().size()), f.contentType.value_or("-"));
        return out;
    }
};

TEST(DiscoveryQuery, KeepsTheQueryTextAndAttributesAsGiven) {
    const MetadataQuery query = standardQuery();
    EXPECT_EQ(query.searchString().size(), 263u);
    EXPECT_EQ(std::count(query.searchString().begin(), query.searchString().end(), '\n'), 3);
    EXPECT_EQ(query.searchString().back(), ')');
    EXPECT_EQ(query.searchScopes(), (std::vector<std::string>{"kMDQueryScopeComputer"}));
    EXPECT_TRUE(query.searchSorting().empty());
}

TEST(DiscoveryQuery, EvaluatesEqualityTestsJoinedByAndAndOr) {
    using orvanta::discovery::compileQuery;
    const auto standard = compileQuery(MetadataQuery::defaultSearchString);
    ASSERT_TRUE(standard);
    struct Case {
        std::string_view type, name;
        bool matches;
    };
    for (const Case& c : {Case{kProject, "App.xcodeproj", true}, Case{kWorkspace, "W.xcworkspace", true},
                          Case{kPlayground, "P.playground", true}, Case{kSwift, "Package.swift", true},
                          Case{kSwift, "Other.swift", false}, Case{kSwift, "package.swift", false},
                          Case{"", "Package.swift", false}, Case{"", "App", false}})
        EXPECT_EQ(standard->matches(c.type, c.name), c.matches) << c.name;

    const auto grouped = compileQuery("(kMDItemFSName == \"a\" || kMDItemFSName == \"b\") && "
                                      "(kMDItemContentType == \"t\" || kMDItemDisplayName == \"a\")");
    ASSERT_TRUE(grouped);
    EXPECT_TRUE(grouped->matches("", "a"));
    EXPECT_TRUE(grouped->matches("t", "b"));
    EXPECT_FALSE(grouped->matches("", "b"));
    const auto escaped = compileQuery(R"(kMDItemFSName == "q\"b\\s")");
    ASSERT_TRUE(escaped);
    EXPECT_TRUE(escaped->matches("", "q\"b\\s"));
    const auto unknownAttribute = compileQuery("kMDItemAuthors == \"me\"");
    ASSERT_TRUE(unknownAttribute);
    EXPECT_FALSE(unknownAttribute->matches("", "me"));
}

TEST_F(Discovery, QueryTextThatIsNotUnderstoodFailsAsNotCreated) {
    for (const char* text :
         {"", "kMDItemFSName = \"a\"", "(kMDItemFSName == \"a\"", "kMDItemFSName == a",
          "kMDItemFSName == \"a\" ||", "kMDItemFSName == \"a\"cd", "kMDItemFSName == \"a"}) {
        try {
            MetadataQuery(text, {}, {}).run(root_);
            FAIL() << text;
        } catch (const MetadataQuery::Error& e) {
            EXPECT_EQ(e, MetadataQuery::Error(MetadataQuery::Error::queryCouldNotBeCreated)) << text;
            EXPECT_STREQ(e.what(), "queryCouldNotBeCreated");
        }
    }
}

TEST_F(Discovery, FindsExactlyTheFourKindsWithTheirContentTypes) {
    // A project bundle with its own workspace and shared data.
    file("Apps/App.xcodeproj/project.pbxproj");
    file("Apps/App.xcodeproj/project.xcworkspace/contents.xcworkspacedata");
    file("Apps/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme");
    file("Apps/App.xcworkspace/contents.xcworkspacedata");
    // A workspace that is not the bundle's default one, inside a nested bundle.
    file("Apps/Nested/Inner.xcodeproj/Inner.xcworkspace/contents.xcworkspacedata");
    file("Play/Tour.playground/Contents.swift");
    file("Play/Tour.playground/Pages/One.xcplaygroundpage/Contents.swift");
    // Packages: the manifest is the item, at any depth; other Swift files are not.
    file("Pkg/Package.swift");
    file("Pkg/Sources/Lib/Lib.swift");
    file("Pkg/Examples/Demo/Package.swift");
    file("Pkg/package.swift");
    file("Pkg/Package.swift.orig");
    // Lookalikes: wrong kind of entry, hidden, behind links.
    folder("Odd/Package.swift");
    file("Odd/Fake.xcodeproj");
    file(".hidden/Hidden.xcodeproj/project.pbxproj");
    file("Pkg/.build/checkouts/Dep/Package.swift");
    file("Pkg/.swiftpm/xcode/package.xcworkspace/contents.xcworkspacedata");
    folder("Elsewhere/Linked.xcodeproj");
    link("Elsewhere/Linked.xcodeproj", "Apps/Link.xcodeproj");
    link("../Pkg/Package.swift", "Odd/Package.swift/Package.swift");
    link(root_.string(), "Apps/loop");
    link("loop2", "Apps/loop1");
    link("loop1", "Apps/loop2");
    // The platform maps extensions to types without regard to case.
    folder("Apps/Upper.XCODEPROJ");

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/Apps/App.xcodeproj", kProject},
        {"/Apps/App.xcodeproj/project.xcworkspace", kWorkspace},
        {"/Apps/App.xcworkspace", kWorkspace},
        {"/Apps/Nested/Inner.xcodeproj", kProject},
        {"/Apps/Nested/Inner.xcodeproj/Inner.xcworkspace", kWorkspace},
        {"/Apps/Upper.XCODEPROJ", kProject},
        {"/Elsewhere/Linked.xcodeproj", kProject},
        {"/Pkg/Examples/Demo/Package.swift", kSwift},
        {"/Pkg/Package.swift", kSwift},
        {"/Play/Tour.playground", kPlayground},
    };
    EXPECT_EQ(found(1), expected);
    EXPECT_EQ(found(8), expected);
}

TEST_F(Discovery, NamesWithQuotesBackslashesBracketsNewlinesAndDecomposedLettersAreFoundAsTheyAre) {
    const std::vector<std::string> names = {
        "Q\"uote.xcodeproj",
        "Back\\slash.playground",
        "[Brackets]*?.xcworkspace",
        "New\nLine.xcodeproj",
        "Cafe\xCC\x81.xcodeproj", // "e" and a combining acute accent, not the composed letter
        "{Brace} $(x) 'single'.xcodeproj",
    };
    std::vector<std::pair<std::string, std::string>> expected;
    for (const std::string& name : names) {
        folder("odd/" + name);
        const std::string type = orvanta::discovery::contentTypeOf(true, name).data();
        expected.emplace_back("/odd/" + name, type);
    }
    // Not UTF-8: passed over, with what lies inside.
    folder("odd/\xFF.xcodeproj");
    folder("odd/bad\xC3(/Inside.xcodeproj");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found(4), expected);
}

TEST_F(Discovery, ReadsCreationModificationAndLastUsedDatesOfTheItem) {
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
    file("App.xcodeproj/project.pbxproj");
    file("Package.swift");
    const auto after = std::chrono::system_clock::now() + std::chrono::seconds(2);
    // Last access 2001-09-09T01:46:40.5Z, last change 2009-02-13T23:31:30.25Z.
    const timespec times[2] = {{1000000000, 500000000}, {1234567890, 250000000}};
    for (const char* item : {"App.xcodeproj", "Package.swift"})
        ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / item).string().c_str(), times, 0), 0);
    const Date accessed = Date(std::chrono::seconds(1000000000) + std::chrono::milliseconds(500));
    const Date modified = Date(std::chrono::seconds(1234567890) + std::chrono::milliseconds(250));

    struct statx probe {};
    ::statx(AT_FDCWD, root_.string().c_str(), 0, STATX_BTIME, &probe);
    const bool hasBirthTimes = probe.stx_mask & STATX_BTIME;

    // Twice: the walk reads into the bundle, and must not make it look used.
    for (int run = 0; run < 2; ++run) {
        const std::vector<File> files = standardQuery().run(root_, 2);
        ASSERT_EQ(files.size(), 2u);
        for (const File& f : files) {
            SCOPED_TRACE(f.path + " run " + std::to_string(run));
            EXPECT_EQ(f.modificationDate, modified);
            EXPECT_EQ(f.lastUsedDate, accessed);
            if (hasBirthTimes) {
                ASSERT_TRUE(f.creationDate);
                EXPECT_GE(*f.creationDate, before);
                EXPECT_LE(*f.creationDate, after);
            } else {
                EXPECT_FALSE(f.creationDate);
            }
        }
    }
}

// The error names the folder and why, so that the window can say it.
TEST_F(Discovery, GrantedFolderThatIsMissingNotAFolderOrUnreadableFailsAsNotExecuted) {
    file("plain");
    folder("closed/App.xcodeproj");
    const auto expectNotExecuted = [](const Path& root, const std::string& reason) {
        try {
            standardQuery().run(root);
            ADD_FAILURE() << root.string() << " gave a result";
        } catch (const MetadataQuery::Error& e) {
            EXPECT_EQ(e.value(), MetadataQuery::Error::queryCouldNotBeExecuted) << root.string();
            EXPECT_EQ(std::string(e.what()),
                      "The folder \"" + root.string() + "\" cannot be read: " + reason + ".");
        }
    };
    expectNotExecuted(root_ / "missing", "No such file or directory");
    expectNotExecuted(root_ / "plain", "Not a directory");
    // A folder that lists its names but cannot be searched: its items cannot be read, and an
    // empty result would read as "every item is gone".
    folder("listOnly/App.xcodeproj");
    file("listOnly/Package.swift");
    ASSERT_EQ(::chmod((root_ / "closed").string().c_str(), 0), 0);
    ASSERT_EQ(::chmod((root_ / "listOnly").string().c_str(), 0444), 0);
    const Path closed = root_ / "closed";
    const Path listOnly = root_ / "listOnly";
    files::testing::asUnprivileged([&] {
        expectNotExecuted(closed, "Permission denied");
        expectNotExecuted(listOnly, "Permission denied");
    });
}

TEST_F(Discovery, GrantedFolderThatIsItselfAnItemIsFound) {
    file("App.xcodeproj/project.xcworkspace/contents.xcworkspacedata");
    const std::vector<File> files = standardQuery().run(root_ / "App.xcodeproj/");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, (root_ / "App.xcodeproj").string());
    EXPECT_EQ(files[1].path, (root_ / "App.xcodeproj/project.xcworkspace").string());
}

// What the walk could not see is named with why: a folder that moves away while the tree is walked
// (its items are unknown, not gone), names that are not UTF-8, and a folder deeper than a path can
// name; the items that were seen are found as ever.
TEST_F(Discovery, FoldersThatCouldNotBeReadAndEntriesPassedOverAreNamed) {
    folder("Seen/Seen.xcodeproj");
    folder("Moving/Inside.xcodeproj");
    folder("odd/\xFF.xcodeproj");
    folder("odd/bad\xC3(");
    // A chain of folders whose whole path is longer than a path may be; made through descriptors.
    std::string deep = root_.string() + "/Deep";
    folder("Deep");
    int fd = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string component(200, 'd');
    while (deep.size() < PATH_MAX) {
        ASSERT_EQ(::mkdirat(fd, component.c_str(), 0755), 0);
        const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        deep += "/" + component;
    }
    ASSERT_EQ(::mkdirat(fd, "Far.xcodeproj", 0755), 0);
    ::close(fd);

    static std::string moving;
    moving = (root_ / "Moving").string();
    files::testing::setBeforeOpeningFolder([](const std::string& path) {
        if (path == moving)
            std::filesystem::rename(path, moving + "-elsewhere");
    });
    const orvanta::Discovery seen = standardQuery().discover(root_, 2);
    files::testing::setBeforeOpeningFolder(nullptr);

    ASSERT_EQ(seen.files.size(), 1u);
    EXPECT_EQ(seen.files[0].path, (root_ / "Seen/Seen.xcodeproj").string());
    EXPECT_EQ(seen.unreadable, (std::vector<orvanta::PassedOver>{{moving, "No such file or directory"}}));
    ASSERT_EQ(seen.skipped.size(), 3u);
    EXPECT_TRUE(seen.skipped[0].path.starts_with(root_.string() + "/Deep/ddd"));
    EXPECT_EQ(seen.skipped[0].reason, "the path is too long to open");
    EXPECT_EQ(seen.skipped[1].path, root_.string() + "/odd/\\xFF.xcodeproj");
    EXPECT_EQ(seen.skipped[2].path, root_.string() + "/odd/bad\\xC3(");
    EXPECT_EQ(seen.skipped[2].reason, "the name is not UTF-8");
}

// Folders that list their names but may not be entered (mode 400, as their non-root owner): each
// item or folder inside that cannot be read is named once, with why, and nothing inside an item
// named so is named again. As root they could be entered, so the walk runs as "nobody", who owns them.
TEST_F(Discovery, WhatCannotBeEnteredIsNamedOnce) {
    folder("Closed/App.xcodeproj/xcshareddata");
    folder("Closed/Work.xcworkspace/xcshareddata");
    file("Closed/Package.swift");
    folder("Closed/Plain/Inner.xcodeproj");
    folder("Bundle.xcodeproj/project.xcworkspace/xcuserdata");
    folder("Bundle.xcodeproj/xcshareddata");
    for (const char* closed : {"Closed", "Bundle.xcodeproj"}) {
        const std::string path = (root_ / closed).string();
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    }
    const Path root = root_;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files::testing::asUnprivileged([&] {
        const orvanta::Discovery seen = standardQuery().discover(root, 2);
        ASSERT_EQ(seen.files.size(), 1u);
        EXPECT_EQ(seen.files[0].path, (root / "Bundle.xcodeproj").string());
        std::vector<orvanta::PassedOver> expected;
        for (const char* path :
             {"Bundle.xcodeproj/project.xcworkspace", "Bundle.xcodeproj/xcshareddata", "Closed/App.xcodeproj",
              "Closed/Package.swift", "Closed/Plain", "Closed/Work.xcworkspace"})
            expected.push_back({(root / path).string(), "Permission denied"});
        EXPECT_EQ(seen.unreadable, expected);
        EXPECT_TRUE(seen.skipped.empty());
    });
}

TEST_F(Discovery, EmptyFolderGivesNoItems) {
    EXPECT_TRUE(standardQuery().run(root_).empty());
}

// A query over a resources folder whose demo-mode preference lives in a file of the test.
class DemoQuery : public MetadataQuery {
public:
    DemoQuery(const Path& resources, const Path& defaultsFile, bool demo)
        : MetadataQuery(MetadataQuery::defaultSearchString, {MetadataQuery::localComputerScope}, {},
                        resources),
          defaults_(defaultsFile), preferences_(defaults_) {
        defaults_.set(orvanta::keys::isDemoModeEnabled, plist::Value(demo));
    }
    orvanta::Preferences& preferences() const override { return preferences_; }

private:
    defaults::UserDefaults defaults_;
    mutable orvanta::PreferencesImpl preferences_;
};

TEST_F(Discovery, DemoModeAppendsAnExampleForEveryEntryOfTheExampleFolder) {
    file("tree/Package.swift");
    folder("Resources/Example Projects/Alpha/Alpha.xcodeproj");
    file("Resources/Example Projects/.DS_Store");
    const auto before = std::chrono::system_clock::now();
    const std::vector<File> files =
        DemoQuery(root_ / "Resources", root_ / "demo.plist", true).run(root_ / "tree", 1);
    const auto after = std::chrono::system_clock::now();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, (root_ / "tree/Package.swift").string());
    std::vector<std::string> examples = {files[1].path, files[2].path};
    std::sort(examples.begin(), examples.end());
    const std::string base = (root_ / "Resources/Example Projects").string();
    EXPECT_EQ(examples, (std::vector<std::string>{base + "/.DS_Store/.DS_Store.xcodeproj",
                                                  base + "/Alpha/Alpha.xcodeproj"}));
    for (const File* f : {&files[1], &files[2]}) {
        EXPECT_EQ(f->contentType, kProject);
        ASSERT_TRUE(f->creationDate);
        EXPECT_GE(*f->creationDate, before);
        EXPECT_LE(*f->creationDate, after);
        EXPECT_EQ(f->modificationDate, f->creationDate);
        EXPECT_EQ(f->lastUsedDate, f->creationDate);
    }
    // Without an example folder, or with demo mode off, nothing is added and the items still come.
    EXPECT_EQ(DemoQuery(root_ / "NoResources", root_ / "demo.plist", true).run(root_ / "tree", 1).size(), 1u);
    EXPECT_EQ(DemoQuery(root_ / "Resources", root_ / "plain.plist", false).run(root_ / "tree", 1).size(), 1u);
}

TEST_F(Discovery, ExecuteRunsOnTheGlobalQueueAndSettlesThePromise) {
    file("App.xcodeproj/project.pbxproj");
    const MetadataQuery query = standardQuery();
    auto found = query.execute(root_);
    auto failed = query.execute(root_ / "missing");
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return found.isResolved() && failed.isResolved(); }));
    ASSERT_TRUE(found.fulfilledValue());
    ASSERT_EQ(found.fulfilledValue()->size(), 1u);
    EXPECT_EQ(found.fulfilledValue()->front().path, (root_ / "App.xcodeproj").string());
    ASSERT_TRUE(failed.isRejected());
    try {
        std::rethrow_exception(failed.rejectionError());
    } catch (const MetadataQuery::Error& e) {
        EXPECT_EQ(e.value(), MetadataQuery::Error::queryCouldNotBeExecuted);
    }
}

} // namespace
