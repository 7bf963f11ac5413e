// Preview items: the kind by the file's type, the stored record by exact path, sorted targets
// and packages, a workspace's projects in stored order, the branch, the dates and the app icon.
#include "preview/quicklookable.h"

#include "index/discovery/content_types.h"
#include "preview/tests/preview_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace orvanta;
using namespace orvanta::peekwell;
using orvanta::testing::titles;
namespace fs = std::filesystem;

// Tests QuicklookableItemBuilder, which turns a path into a preview item whose kind comes from
// what the file is on disk, and whose tag, targets, packages and projects come from the stored
// record with the same normalized path. The branch and dates are read from the disk. Each
// PreviewItems test copies a sample bundle into the fixture's folders and imports it, or creates
// records by hand. It then calls save() and only then asks storage() for a reading store to build
// from. The free helpers coverTitle, coverImage, dateString and normalizedPath are checked on
// their own.
class PreviewItems : public orvanta::testing::PreviewFixture {
protected:
    // Calls writer() and then creates the reading storage on the fixture's store file. The storage
    // is made once, on the first call, and reused afterwards, while beginReading runs again on
    // every call.
    storeclient::ProjectsStorage& storage() {
        writer();
        if (!storage_)
            storage_ = std::make_unique<storeclient::ProjectsStorage>(files::Path(storeFile_.string()));
        storage_->beginReading();
        return *storage_;
    }
    // The reading storage is released before the base fixture's teardown runs, so it is gone
    // before the fixture's own cleanup.
    void TearDown() override {
        storage_.reset();
        PreviewFixture::TearDown();
    }
    std::unique_ptr<storeclient::ProjectsStorage> storage_;
};

// An unnamed target becomes "-", so lists that hold unnamed targets still compare position by
// position.
std::vector<std::string> names(const std::vector<Target*>& targets) {
    std::vector<std::string> out;
    for (const Target* t : targets)
        out.push_back(t->name().value_or("-"));
    return out;
}

// The record is tagged and saved before the builder opens storage, so the preview must show what
// was stored, not only what is on disk.
TEST_F(PreviewItems, AnIndexedProjectHasItsTagSortedTargetsPackagesBranchAndDates) {
    const std::string path = copy("bundles/ViennaRSS__vienna-rss/Vienna.xcodeproj", checkout_ / "App" / "Vienna.xcodeproj");
    const auto imported = import({{path, std::string(contentTypes::project)}});
    ASSERT_EQ(imported.projects.size(), 1u);
    Project* record = imported.projects.front();
    record->setTag(tag("Work", 1, "#336699"));
    save();
    const std::vector<std::string> storedTargets = names(record->sortedTargets());
    ASSERT_FALSE(storedTargets.empty());
    ASSERT_FALSE(record->sortedPackages().empty());

    QuicklookableItemBuilder builder(storage());
    // The path is given with zero, one and two trailing slashes. Each form must find the same
    // record and give back the path without a slash as its url.
    for (const std::string& given : {path, path + "/", path + "//"}) {
        SCOPED_TRACE(given);
        const std::unique_ptr<Quicklookable> previewed = builder.build(given);
        ASSERT_NE(dynamic_cast<ProjectItem*>(previewed.get()), nullptr);
        EXPECT_EQ(previewed->url(), path);
        EXPECT_EQ(previewed->title(), "Vienna.xcodeproj");
        ASSERT_NE(previewed->tag(), nullptr);
        EXPECT_EQ(previewed->tag()->name(), std::optional<std::string>("Work"));
        EXPECT_EQ(names(previewed->targets()), storedTargets);
        EXPECT_EQ(previewed->packages().size(), record->sortedPackages().size());
        EXPECT_TRUE(previewed->projects().empty());
        // The checkout's ".git" is one folder above the project's folder.
        EXPECT_EQ(previewed->gitDirectory(), std::optional<std::string>((checkout_ / ".git").string()));
        EXPECT_EQ(previewed->branchName(), std::optional<std::string>("feature/x"));
        EXPECT_NE(previewed->modified(), "Unknown");
        EXPECT_NE(previewed->lastOpened(), "Unknown");
    }
}

// After the rename, no stored record has the new path, so nothing stored is found. The title, icon
// and branch still come from the file on disk.
TEST_F(PreviewItems, AProjectMovedSinceIndexingHasNoStoredDataButStillItsOwn) {
    const std::string path = copy("bundles/Alamofire__Alamofire/Alamofire.xcodeproj", checkout_ / "Alamofire.xcodeproj");
    import({{path, std::string(contentTypes::project)}});
    fs::rename(checkout_ / "Alamofire.xcodeproj", checkout_ / "Moved.xcodeproj");
    const std::unique_ptr<Quicklookable> previewed = QuicklookableItemBuilder(storage()).build((checkout_ / "Moved.xcodeproj").string());
    EXPECT_EQ(previewed->title(), "Moved.xcodeproj");
    EXPECT_EQ(previewed->tag(), nullptr);
    EXPECT_TRUE(previewed->targets().empty());
    EXPECT_TRUE(previewed->packages().empty());
    EXPECT_EQ(previewed->icon(), ImageReference::fileIcon((checkout_ / "Moved.xcodeproj").string()));
    EXPECT_EQ(previewed->branchName(), std::optional<std::string>("feature/x"));
}

// Ids run 1, 2, 3 but the projects are stored as A, C, B, so a preview that sorted by id would
// show A, B, C and fail.
TEST_F(PreviewItems, AWorkspaceListsItsStoredProjectsInTheirStoredOrder) {
    const std::string path = copy("bundles/OpenEmu__OpenEmu/OpenEmu.xcworkspace", checkout_ / "OpenEmu.xcworkspace");
    Workspace* workspace = item<Workspace>("OpenEmu", 1);
    workspace->setPath(path);
    Project* a = item<Project>("A", 1);
    Project* b = item<Project>("B", 2);
    Project* c = item<Project>("C", 3);
    workspace->setProjects({a, c, b});
    save();
    const std::unique_ptr<Quicklookable> previewed = QuicklookableItemBuilder(storage()).build(path);
    ASSERT_NE(dynamic_cast<WorkspaceItem*>(previewed.get()), nullptr);
    EXPECT_EQ(titles(previewed->projects()), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_TRUE(previewed->targets().empty());
    EXPECT_EQ(previewed->icon(), ImageReference::fileIcon(path));
    EXPECT_EQ(previewed->branchName(), std::optional<std::string>("feature/x")); // the ".git" beside it
}

// The playground sits two folders deep under "elsewhere", away from the checkout, so no ".git" is
// found for it.
TEST_F(PreviewItems, APlaygroundHasItsTagAndNoLists) {
    const std::string path = copy("playgrounds/SnapKit__SnapKit__SnapKitPlayground.playground",
                                  dir_ / "elsewhere" / "inner" / "SnapKit.playground");
    Playground* record = item<Playground>("SnapKit", 1);
    record->setPath(path);
    record->setTag(tag("Home", 1));
    save();
    const std::unique_ptr<Quicklookable> previewed = QuicklookableItemBuilder(storage()).build(path);
    ASSERT_NE(dynamic_cast<PlaygroundItem*>(previewed.get()), nullptr);
    EXPECT_EQ(previewed->tag()->name(), std::optional<std::string>("Home"));
    EXPECT_TRUE(previewed->targets().empty() && previewed->packages().empty() && previewed->projects().empty());
    EXPECT_FALSE(previewed->branchName()); // no ".git" beside it or one folder up
}

// This covers a folder with an extra suffix, a plain folder, a regular file with a project
// extension and a path that does not exist. Each one must throw unknownType. FAIL() is reached
// only if build returns.
TEST_F(PreviewItems, AnyOtherFileIsAnUnknownType) {
    fs::create_directories(dir_ / "Folder.xcodeproj.bak");
    fs::create_directories(dir_ / "Plain");
    std::ofstream(dir_ / "File.xcodeproj") << "a file, not a bundle";
    QuicklookableItemBuilder builder(storage());
    for (const fs::path& p : {dir_ / "Folder.xcodeproj.bak", dir_ / "Plain", dir_ / "File.xcodeproj", dir_ / "Missing.xcodeproj"}) {
        SCOPED_TRACE(p.string());
        try {
            builder.build(p.string());
            FAIL();
        } catch (const QuicklookableItemBuilder::Error& e) {
            EXPECT_EQ(e.code, QuicklookableItemBuilder::Error::Code::unknownType);
            EXPECT_STREQ(e.what(), "The file is not an Xcode project, workspace or playground.");
        }
    }
}

// With no title, coverTitle falls back to "Unknown", and with no path coverImage is empty. The
// named record's icon uses the fixture's "/work/items/Named" path.
TEST_F(PreviewItems, ProjectRecordsOfTheProjectsTableHaveATitleAndAnImage) {
    Project* named = item<Project>("Named", 1);
    Project* untitled = item<Project>("x", 2);
    untitled->setTitle(std::nullopt);
    untitled->setPath(std::nullopt);
    EXPECT_EQ(coverTitle(*named), "Named");
    EXPECT_EQ(coverImage(*named), ImageReference::fileIcon("/work/items/Named"));
    EXPECT_EQ(coverTitle(*untitled), "Unknown");
    EXPECT_FALSE(coverImage(*untitled));
}

// A path that cannot be read gives "Unknown", while "/" always exists and so has a modification
// date.
TEST(PreviewDates, AnUnreadableDateIsUnknown) {
    EXPECT_EQ(dateString("/nonexistent/file", DateKey::creation), "Unknown");
    EXPECT_NE(dateString("/", DateKey::contentModification), "Unknown");
}

// Trailing slashes are dropped and "." and ".." are resolved, but "/" stays as it is. A relative
// name is joined to the current directory.
TEST(PreviewPaths, TrailingSlashesAndDotsAreNotPartOfThePath) {
    EXPECT_EQ(normalizedPath("/a/b/App.xcodeproj/"), "/a/b/App.xcodeproj");
    EXPECT_EQ(normalizedPath("/a/./b/../b/App.xcodeproj//"), "/a/b/App.xcodeproj");
    EXPECT_EQ(normalizedPath("/"), "/");
    EXPECT_EQ(normalizedPath("App.xcodeproj"), (fs::current_path() / "App.xcodeproj").string());
}

} // namespace
