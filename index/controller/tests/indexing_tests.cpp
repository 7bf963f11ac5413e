// Indexing a folder end to end: a tree built from the corpus, indexed, checked in the store,
// marked by the user, indexed again, changed and indexed again; and the bad inputs of a run.
#include "index/controller/tests/indexing_fixture.h"
#include "index/model/testing/record_names.h"
#include "platform/fs/testing/unreadable_files.h"
#include "project-file/bundle/loomfile.h"

#include <set>
#include <sys/stat.h>

namespace orvanta {
namespace {

using files::Path;
using testing::copy;
using testing::corpus;
using testing::names;

class Indexing : public testing::CorpusIndexingFixture {
protected:
    /// The tree: project bundles, project files in bundles of their own, workspaces next to the
    /// projects they name, a playground, two packages, and one bundle that does not read.
    void buildTree() {
        copyCommonTree();
        const Path bundles = corpus("bundles");
        const Path projectFiles = corpus("pbxproj");
        const Path workspaces = corpus("workspaces");
        copy(projectFiles / "Alamofire__Alamofire__Example__iOS_Example.xcodeproj__project.pbxproj",
             tree_ / "Alamofire/Example/iOS Example.xcodeproj/project.pbxproj");
        copy(bundles / "coteditor__CotEditor/CotEditor.xcodeproj", tree_ / "CotEditor/CotEditor.xcodeproj");
        copy(projectFiles /
                 "CocoaLumberjack__CocoaLumberjack__Benchmarking__Benchmarking.xcodeproj__project.pbxproj",
             tree_ / "Lumberjack/Lumberjack.xcodeproj/project.pbxproj");
        copy(projectFiles / "CocoaLumberjack__CocoaLumberjack__Demos__CoreDataLogger__CoreDataLogger."
                            "xcodeproj__project.pbxproj",
             tree_ / "Lumberjack/Demos/CoreDataLogger/CoreDataLogger.xcodeproj/project.pbxproj");
        copy(workspaces /
                 "CocoaLumberjack__CocoaLumberjack__Demos__Demos.xcworkspace__contents.xcworkspacedata",
             tree_ / "Lumberjack/Demos/Demos.xcworkspace/contents.xcworkspacedata");
        copy(corpus("playgrounds") / "SnapKit__SnapKit__SnapKitPlayground.playground",
             tree_ / "Playgrounds/SnapKitPlayground.playground");
    }
};

std::optional<Date> modificationTime(const Path& path) {
    struct stat st {};
    if (::stat(path.string().c_str(), &st) != 0)
        return std::nullopt;
    return Date(std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
}

std::size_t count(persistence::ManagedObjectContext& context, const std::string& entity) {
    persistence::FetchRequest request;
    request.entityName = entity;
    return context.fetch(request).size();
}

constexpr const char* kIconSet = R"({"images": [{"size": "16x16", "filename": "icon_16.png"},
    {"size": "512x512", "filename": "icon_512.png"}]})";

// The main road: a tree of corpus items indexed, checked in the store, marked by the user,
// indexed again with the marks kept, then changed and indexed again with what is gone pruned.
TEST_F(Indexing, AFolderIsIndexedEndToEndAndReindexingKeepsTheUsersMarks) {
    buildTree();
    (tree_ / "Vienna/Vienna/Resources/Assets.xcassets/AppIcon.appiconset").mkpath();
    (tree_ / "Vienna/Vienna/Resources/Assets.xcassets/AppIcon.appiconset/Contents.json")
        .write(std::string(kIconSet));

    const testing::RunOutcome first = run();
    ASSERT_TRUE(first.response) << first.error;
    // The bundle that does not read is left out; the workspaces inside bundles and the playground
    // are indexed as workspaces of their own, as the platform's query finds them.
    EXPECT_EQ(first.response->projects.size(), 6u);
    EXPECT_EQ(first.response->workspaces.size(), 7u);
    EXPECT_EQ(first.response->playgrounds.size(), 1u);
    EXPECT_EQ(first.response->packages.size(), 2u);
    ASSERT_FALSE(first.response->projects.empty());
    EXPECT_EQ(first.response->projects[0].bundleIdentifier, "org.alamofire.Alamofire");
    ASSERT_EQ(first.response->projects[0].targets.size(), 10u);
    EXPECT_EQ(first.response->projects[0].targets[6].bundleIdentifier, "org.alamofire.Alamofire.watchOS");

    // Titles, dates, the default configuration's settings and targets in the project file's order.
    Project* alamofire = item<Project>("Alamofire/Alamofire.xcodeproj");
    ASSERT_NE(alamofire, nullptr);
    EXPECT_EQ(alamofire->title(), "Alamofire");
    EXPECT_EQ(alamofire->modificationDate(), modificationTime(tree_ / "Alamofire/Alamofire.xcodeproj"));
    EXPECT_TRUE(alamofire->creationDate().has_value());
    EXPECT_EQ(alamofire->iOSDeployment(), "10.0");
    EXPECT_EQ(alamofire->macOSDeployment(), "10.12");
    EXPECT_EQ(alamofire->tvOSDeployment(), "10.0");
    EXPECT_EQ(alamofire->watchOSDeployment(), "3.0");
    EXPECT_EQ(alamofire->productBundleIdentifier(), "org.alamofire.Alamofire");
    EXPECT_EQ(names(alamofire->sortedTargets()),
              (std::vector<std::string>{"Alamofire iOS", "Alamofire iOS Tests", "Alamofire macOS",
                                        "Alamofire macOS Tests", "Alamofire tvOS", "Alamofire tvOS Tests",
                                        "Alamofire watchOS", "Alamofire watchOS Tests", "Alamofire visionOS",
                                        "Alamofire visionOS Tests"}));
    const Target* iOSTests = alamofire->sortedTargets()[1];
    EXPECT_EQ(iOSTests->uuid(), "F8111E3D19A95C8B0040E7D1");
    EXPECT_EQ(iOSTests->productType(), "com.apple.product-type.bundle.unit-test");
    EXPECT_EQ(iOSTests->productTypeExtension(), "xctest");
    EXPECT_EQ(iOSTests->iOSDeployment(), "17.0");
    EXPECT_EQ(alamofire->aggregatedSearchTerm(),
              "com.apple.product-type.frameworkcom.apple.product-type.bundle.unit-test");

    Project* vienna = item<Project>("Vienna/Vienna.xcodeproj");
    ASSERT_NE(vienna, nullptr);
    EXPECT_EQ(vienna->macOSDeployment(), "10.15");
    EXPECT_EQ(vienna->sortedTargets().front()->productBundleIdentifier(), "uk.co.opencommunity.vienna2");
    EXPECT_EQ(names(vienna->sortedPackages()), (std::vector<std::string>{"fmdb", "MMTabBarView", "Sparkle"}));
    EXPECT_EQ(vienna->sortedPackages()[2]->repositoryURL(), "https://github.com/sparkle-project/Sparkle");
    EXPECT_EQ(vienna->primaryIconPath(),
              (tree_ / "Vienna/Vienna/Resources/Assets.xcassets/AppIcon.appiconset/icon_512.png").string());
    Project* realm = item<Project>("Realm/Realm.xcodeproj");
    ASSERT_NE(realm, nullptr);
    EXPECT_EQ(realm->sortedTargets().size(), 13u);
    EXPECT_EQ(realm->sortedTargets()[6]->name(), "TestHost");
    EXPECT_TRUE(realm->sortedTargets()[6]->supportsCatalyst());
    EXPECT_EQ(item("CotEditor/CotEditor.xcodeproj"), nullptr) << "its project file does not read";

    // Workspaces linked to their projects in the workspace's order, "../" references included.
    Workspace* workspace = item<Workspace>("Alamofire/Alamofire.xcworkspace");
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->title(), "Alamofire");
    ASSERT_EQ(workspace->projects().size(), 2u);
    EXPECT_EQ(workspace->projects()[0], alamofire);
    EXPECT_EQ(workspace->projects()[1], item<Project>("Alamofire/Example/iOS Example.xcodeproj"));
    EXPECT_EQ(alamofire->workspaces(), std::vector<Workspace*>{workspace});
    Workspace* demos = item<Workspace>("Lumberjack/Demos/Demos.xcworkspace");
    ASSERT_NE(demos, nullptr);
    ASSERT_EQ(demos->projects().size(), 2u);
    EXPECT_EQ(demos->projects()[0], item<Project>("Lumberjack/Lumberjack.xcodeproj"));
    EXPECT_EQ(demos->projects()[1],
              item<Project>("Lumberjack/Demos/CoreDataLogger/CoreDataLogger.xcodeproj"));
    EXPECT_EQ(demos->aggregatedSearchTerm(), "com.apple.product-type.toolcom.apple.product-type.application");
    Workspace* inner = item<Workspace>("Alamofire/Alamofire.xcodeproj/project.xcworkspace");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->projects().empty());
    EXPECT_EQ(inner->aggregatedSearchTerm(), "");

    // Playgrounds and packages.
    Playground* playground = item<Playground>("Playgrounds/SnapKitPlayground.playground");
    ASSERT_NE(playground, nullptr);
    EXPECT_EQ(playground->title(), "SnapKitPlayground");
    SwiftPackage* package = item<SwiftPackage>("Alamofire/Package.swift");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->title(), "Alamofire");
    EXPECT_EQ(names(package->sortedTargets()), (std::vector<std::string>{"Alamofire", "AlamofireTests"}));
    EXPECT_EQ(package->sortedTargets()[1]->productTypeExtension(), "xctest");
    EXPECT_EQ(package->modificationDate(), modificationTime(tree_ / "Alamofire"));

    // The user's marks.
    ProjectsStorage& storage = controller_->storage();
    bool tagged = false;
    storage.createTag("Work", "#EF7D71").done([&](const persistence::ObjectID&) { tagged = true; });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return tagged; }));
    const std::vector<Tag*> tags = controller_->fetchTags();
    ASSERT_EQ(tags.size(), 1u);
    // One write at a time: writes to one record at once conflict.
    storage.setFavorite(true, {alamofire, playground});
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    storage.setIgnored(true, {item("Alamofire/Example/iOS Example.xcodeproj")});
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    storage.setTag(tags[0], {vienna, workspace}, nullptr);
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    controller_->saveComment("the one to keep", *realm, nullptr);
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    controller_->saveComment("a package", *package, nullptr);
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    const std::string marked = testing::listing(view(), tree_);
    EXPECT_NE(marked.find("comment \"the one to keep\""), std::string::npos);

    // Indexing the unchanged tree again changes nothing the store shows, the last-use dates included:
    // opening the bundles does not count as using them.
    const testing::RunOutcome second = run();
    ASSERT_TRUE(second.response) << second.error;
    EXPECT_EQ(testing::listing(view(), tree_), marked);
    EXPECT_TRUE(item("Alamofire/Alamofire.xcodeproj")->isInFavorites());
    EXPECT_EQ(item("Vienna/Vienna.xcodeproj")->tag(), tags[0]);
    EXPECT_EQ(item("Realm/Realm.xcodeproj")->comment(), "the one to keep");
    EXPECT_TRUE(item("Alamofire/Example/iOS Example.xcodeproj")->isIgnored());

    // Items that are gone are pruned with their targets and packages; the rest stays as it was.
    (tree_ / "Realm").remove();
    (tree_ / "Playgrounds").remove();
    const std::size_t targetsBefore = count(view(), "Target");
    const testing::RunOutcome third = run();
    ASSERT_TRUE(third.response) << third.error;
    EXPECT_EQ(item("Realm/Realm.xcodeproj"), nullptr);
    EXPECT_EQ(item("Realm/Realm.xcodeproj/Realm.xcworkspace"), nullptr);
    EXPECT_EQ(item("Playgrounds/SnapKitPlayground.playground"), nullptr);
    EXPECT_EQ(count(view(), "Target"), targetsBefore - 13);
    EXPECT_EQ(third.response->projects.size(), 5u);
    EXPECT_TRUE(item("Alamofire/Alamofire.xcodeproj")->isInFavorites());
    EXPECT_EQ(item("Vienna/Vienna.xcodeproj")->tag(), tags[0]);
    EXPECT_EQ(item("Alamofire/Package.swift")->comment(), "a package");
}

// An item that is still found but does not open (a newer format, a file being written) keeps its
// record with the user's marks and its links; only an item that is no longer found is pruned.
TEST_F(Indexing, AnItemThatFailsToOpenKeepsItsRecordAndOnlyItemsNoLongerFoundArePruned) {
    buildTree();
    ASSERT_TRUE(run().response);
    ProjectsStorage& storage = controller_->storage();
    Project* alamofire = item<Project>("Alamofire/Alamofire.xcodeproj");
    Workspace* workspace = item<Workspace>("Alamofire/Alamofire.xcworkspace");
    ASSERT_TRUE(alamofire && workspace);
    bool tagged = false;
    storage.createTag("Home", "#65A4F8").done([&](const persistence::ObjectID&) { tagged = true; });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return tagged; }));
    Tag* tag = controller_->fetchTags().front();
    // One write at a time: writes to one record at once conflict.
    storage.setFavorite(true, {alamofire, workspace});
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    storage.setIgnored(true, {alamofire});
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    storage.setTag(tag, {alamofire, workspace}, nullptr);
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    controller_->saveComment("keep me", *alamofire, nullptr);
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    const std::string before = testing::listing(view(), tree_);

    // The project file and the workspace data are being rewritten, half-done, while the run reads.
    (tree_ / "Alamofire/Alamofire.xcodeproj/project.pbxproj")
        .write(std::string("// !$*UTF8*$!\n{ objects = {"));
    (tree_ / "Alamofire/Alamofire.xcworkspace/contents.xcworkspacedata")
        .write(std::string("<?xml version=\"1.0\"?><Workspace version = \"1.0\"><FileRef location"));
    const testing::RunOutcome broken = run();
    ASSERT_TRUE(broken.response) << broken.error;
    EXPECT_EQ(broken.response->projects.size(), 5u);
    EXPECT_EQ(broken.response->workspaces.size(), 6u);
    EXPECT_EQ(testing::listing(view(), tree_), before) << "records, marks, targets and links all stay";
    alamofire = item<Project>("Alamofire/Alamofire.xcodeproj");
    ASSERT_NE(alamofire, nullptr);
    EXPECT_TRUE(alamofire->isInFavorites());
    EXPECT_TRUE(alamofire->isIgnored());
    EXPECT_EQ(alamofire->comment(), "keep me");
    EXPECT_EQ(alamofire->tag(), tag);
    EXPECT_EQ(alamofire->sortedTargets().size(), 10u);
    EXPECT_EQ(item<Workspace>("Alamofire/Alamofire.xcworkspace")->projects().size(), 2u);

    // Once they are gone, they are pruned.
    (tree_ / "Alamofire/Alamofire.xcodeproj").remove();
    (tree_ / "Alamofire/Alamofire.xcworkspace").remove();
    ASSERT_TRUE(run().response);
    EXPECT_EQ(item("Alamofire/Alamofire.xcodeproj"), nullptr);
    EXPECT_EQ(item("Alamofire/Alamofire.xcworkspace"), nullptr);
    EXPECT_TRUE(controller_->fetchTags().front()->entities().empty());
    EXPECT_NE(item("Alamofire/Example/iOS Example.xcodeproj"), nullptr);
}

// Bad input of every kind in one run: the run completes and nothing else is lost.
TEST_F(Indexing, BadInputIsLeftOutOrGivenItsFallbackAndTheRunCompletes) {
    buildTree();
    ASSERT_TRUE(run().response);
    const std::string before = testing::listing(view(), tree_);
    ASSERT_EQ(names(item<SwiftPackage>("Alamofire/Package.swift")->sortedTargets()).size(), 2u);

    // A manifest that gives no package, a new workspace that does not parse, a new project file
    // that does not read, and a project and a manifest that vanish between discovery and opening.
    (tree_ / "Alamofire/Package.swift").write(std::string("// swift-tools-version:5.7\nlet x = 1\n"));
    (tree_ / "Broken/Broken.xcworkspace").mkpath();
    (tree_ / "Broken/Broken.xcworkspace/contents.xcworkspacedata").write(std::string("<Workspace><Folder/>"));
    (tree_ / "Broken/Broken.xcodeproj").mkpath();
    (tree_ / "Broken/Broken.xcodeproj/project.pbxproj").write(std::string("not a property list"));
    std::vector<File> found = controller_->metadataQuery().run(tree_, 1);
    found.push_back({(tree_ / "Gone/Gone.xcodeproj").string(), "com.apple.xcode.project", {}, {}, {}});
    found.push_back({(tree_ / "Gone/Package.swift").string(), "public.swift-source", {}, {}, {}});
    found.push_back({(tree_ / "Other/readme.txt").string(), "public.plain-text", {}, {}, {}});
    found.push_back({(tree_ / "Other/untyped").string(), std::nullopt, {}, {}, {}});

    ProjectsStorage& storage = controller_->storage();
    std::optional<ProjectsStorage::Response> response;
    storage.openItems(found)
        .then([&](const ProjectsStorage::FoundItems& items) {
            EXPECT_EQ(items.unopened.size(), 5u)
                << "two broken items, CotEditor, the vanished project and the vanished manifest";
            return storage.importItems(items);
        })
        .done([&](const ProjectsStorage::Response& r) { response = r; });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return response.has_value(); }));
    dispatch::runMainQueueUntilIdle();

    SwiftPackage* manifest = item<SwiftPackage>("Alamofire/Package.swift");
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->title(), "Alamofire") << "the folder's name";
    EXPECT_TRUE(manifest->sortedTargets().empty());
    EXPECT_EQ(item("Gone/Package.swift"), nullptr);
    EXPECT_EQ(item("Gone/Gone.xcodeproj"), nullptr);
    EXPECT_EQ(item("Broken/Broken.xcworkspace"), nullptr);
    EXPECT_EQ(item("Broken/Broken.xcodeproj"), nullptr);

    // Everything else is as it was.
    std::string after = testing::listing(view(), tree_);
    const auto drop = [](std::string& text, const std::string& header) {
        const std::size_t at = text.find(header);
        ASSERT_NE(at, std::string::npos) << header;
        const std::size_t next = text.find("\n", text.find("\n", at) + 1);
        std::size_t end = next;
        while (end != std::string::npos && end + 1 < text.size() && text[end + 1] == ' ')
            end = text.find("\n", end + 1);
        text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    };
    std::string expected = before;
    drop(expected, "SwiftPackage Alamofire/Package.swift\n");
    drop(after, "SwiftPackage Alamofire/Package.swift\n");
    EXPECT_EQ(after, expected);
}

// Indexing a folder that has become unreadable, or is gone, fails with the folder and why; the
// store stays as it was.
TEST_F(Indexing, AFolderThatBecameUnreadableFailsTheRunAndLeavesTheStoreAsItWas) {
    buildTree();
    ASSERT_TRUE(run().response);
    const std::string before = testing::listing(view(), tree_);
    const auto cannotBeRead = [this](const std::string& reason) {
        return "The folder \"" + tree_.string() + "\" cannot be read: " + reason + ".";
    };

    const Path moved = root_ / "Moved";
    std::filesystem::rename(tree_.native(), moved.native());
    testing::RunOutcome outcome = run();
    EXPECT_FALSE(outcome.response);
    EXPECT_EQ(outcome.error, cannotBeRead("No such file or directory"));
    EXPECT_FALSE(controller_->isUpdating());
    std::filesystem::rename(moved.native(), tree_.native());
    EXPECT_EQ(testing::listing(view(), tree_), before);

    // Permissions bind only users other than root: the run goes on as one, in a process of its own.
    if (::geteuid() == 0) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                controller_.reset();
                std::filesystem::permissions(tree_.native(), std::filesystem::perms::none);
                std::error_code error;
                for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.native(), error))
                    ::chown(entry.path().c_str(), 65534, 65534);
                ::chown(root_.string().c_str(), 65534, 65534);
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    std::_Exit(2);
                controller();
                const std::string stored = testing::listing(view(), tree_);
                const testing::RunOutcome unreadable = run();
                const bool failed =
                    !unreadable.response && unreadable.error == cannotBeRead("Permission denied");
                std::_Exit(failed && testing::listing(view(), tree_) == stored && !stored.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    } else {
        std::filesystem::permissions(tree_.native(), std::filesystem::perms::none);
        outcome = run();
        std::filesystem::permissions(tree_.native(), std::filesystem::perms::owner_all);
        EXPECT_EQ(outcome.error, cannotBeRead("Permission denied"));
        EXPECT_EQ(testing::listing(view(), tree_), before);
    }
}

bool sameItems(const ProjectsStorage::FoundItems& a, const ProjectsStorage::FoundItems& b) {
    return a.workspaces == b.workspaces && a.projects == b.projects && a.playgrounds == b.playgrounds &&
           a.swiftPackages == b.swiftPackages && a.unopened == b.unopened;
}

/// Imports the items into a new store of its own and lists what it holds.
std::string importedListing(const ProjectsStorage::FoundItems& items, const Path& storeFile,
                            const Path& tree) {
    persistence::PersistentContainer container(kModelName, orvantaModel());
    container.setStoreDescription({storeFile.string()});
    container.loadPersistentStores(nullptr);
    const std::unique_ptr<persistence::ManagedObjectContext> context = container.newBackgroundContext();
    ProjectsStorage::importItems(items, *context);
    context->save();
    return testing::listing(*context, tree);
}

// Every project file, workspace, manifest and playground of the corpus, opened on one thread and
// on all, gives the same items in the same order; and opening only a bundle's project file and
// workspace gives the import exactly what opening the whole bundle gives.
TEST_F(Indexing, OpeningInParallelAndOpeningOnlyWhatTheIndexReadsChangeNothing) {
    buildTree();
    for (const Path& file : corpus("pbxproj").children())
        copy(file, tree_ / "Projects" / (file.lastComponent() + ".xcodeproj") / "project.pbxproj");
    for (const Path& file : corpus("workspaces").children())
        copy(file,
             tree_ / "Workspaces" / (file.lastComponent() + ".xcworkspace") / "contents.xcworkspacedata");
    for (const Path& file : corpus("package-swift").children())
        copy(file, tree_ / "Packages" / file.lastComponent() / "Package.swift");
    for (const Path& folder : corpus("playgrounds").children())
        copy(folder, tree_ / "Playgrounds" / folder.lastComponent());
    controller();
    const std::vector<File> found = controller_->metadataQuery().run(tree_, 1);
    ASSERT_GT(found.size(), 120u);

    const ProjectsStorage::FoundItems serial = ProjectsStorage::openItems(found, 1);
    const ProjectsStorage::FoundItems parallel = ProjectsStorage::openItems(found, 0);
    EXPECT_TRUE(sameItems(serial, parallel));
    EXPECT_GT(serial.projects.size(), 40u);
    EXPECT_GT(serial.unopened.size(), 10u) << "project files with classes the package does not know";

    ProjectsStorage::FoundItems whole = serial;
    for (auto& [snapshot, file] : whole.projects) {
        const loomfile::Loomfile bundle{files::Path(file.path)};
        snapshot = *orvanta::snapshot(*bundle.pbxproj, file.path);
    }
    for (const File& file : serial.unopened) {
        if (file.contentType == "com.apple.xcode.project") {
            EXPECT_ANY_THROW(loomfile::Loomfile{files::Path(file.path)}) << file.path;
        }
    }
    EXPECT_TRUE(sameItems(serial, whole));
    EXPECT_EQ(importedListing(serial, root_ / "light.sqlite", tree_),
              importedListing(whole, root_ / "whole.sqlite", tree_));
}

// A project file that is a FIFO, workspace data that is a link to a device and a manifest that is a
// FIFO fail their items, at once; every other item opens.
TEST_F(Indexing, FilesThatAreNoRegularFilesFailTheirItemsAndTheRunGoesOn) {
    buildTree();
    using files::testing::Unreadable;
    files::testing::placeUnreadable(tree_ / "Alamofire/Alamofire.xcodeproj/project.pbxproj", Unreadable::FIFO,
                                    0);
    files::testing::placeUnreadable(tree_ / "Alamofire/Alamofire.xcworkspace/contents.xcworkspacedata",
                                    Unreadable::DeviceLink, 0);
    files::testing::placeUnreadable(tree_ / "Collections/Package.swift", Unreadable::FIFO, 0);
    controller();
    const std::vector<File> found = controller_->metadataQuery().run(tree_, 1);
    ProjectsStorage::FoundItems items;
    files::testing::finishesWithin(std::chrono::seconds(60), "opening the found items",
                                   [&] { items = ProjectsStorage::openItems(found, 0); });
    std::set<std::string> unopened;
    for (const File& file : items.unopened)
        unopened.insert(Path(file.path).relative(tree_).string());
    EXPECT_TRUE(unopened.contains("Alamofire/Alamofire.xcodeproj"));
    EXPECT_TRUE(unopened.contains("Alamofire/Alamofire.xcworkspace"));
    std::set<std::string> opened;
    for (const auto& [snapshot, file] : items.projects)
        opened.insert(Path(file.path).relative(tree_).string());
    for (const char* project : {"Realm/Realm.xcodeproj", "Vienna/Vienna.xcodeproj",
                                "Alamofire/Example/iOS Example.xcodeproj", "Lumberjack/Lumberjack.xcodeproj"})
        EXPECT_TRUE(opened.contains(project)) << project;
    for (const auto& [file, manifest] : items.swiftPackages) {
        const std::string relative = Path(file.path).relative(tree_).string();
        EXPECT_EQ(manifest.has_value(), relative != "Collections/Package.swift") << relative;
    }
    std::set<std::string> workspaces;
    for (const auto& [workspace, file] : items.workspaces)
        workspaces.insert(Path(file.path).relative(tree_).string());
    EXPECT_TRUE(workspaces.contains("Lumberjack/Demos/Demos.xcworkspace"));
    EXPECT_FALSE(workspaces.contains("Alamofire/Alamofire.xcworkspace"));
}

// A second run reads again only the bundles and manifests whose files changed since the first read
// them, however they changed; the others give what the first run read.
TEST_F(Indexing, ReindexingReadsAgainExactlyWhatChanged) {
    buildTree();
    controller();
    const std::vector<File> files = controller_->metadataQuery().run(tree_, 1);
    const std::shared_ptr<OpeningCache> cache = ProjectsStorage::makeOpeningCache();
    const ProjectsStorage::FoundItems first = ProjectsStorage::openItems(files, 0, {}, cache.get());
    EXPECT_EQ(reusedOpenings(*cache), 0u);
    ProjectsStorage::FoundItems again = ProjectsStorage::openItems(files, 0, {}, cache.get());
    EXPECT_TRUE(sameItems(first, again));
    const std::size_t cached =
        first.projects.size() + first.swiftPackages.size() + 1; // CotEditor's failure too
    EXPECT_EQ(reusedOpenings(*cache), cached);

    // Rewritten in place with its old size and modification time: read again all the same.
    const Path projectFile = tree_ / "Lumberjack/Lumberjack.xcodeproj/project.pbxproj";
    std::string text = projectFile.read();
    const std::size_t name = text.find("name = Benchmarking;");
    ASSERT_NE(name, std::string::npos);
    text.replace(name, 20, "name = Benchmarkinh;");
    const auto modified = std::filesystem::last_write_time(projectFile.native());
    projectFile.write(text);
    std::filesystem::last_write_time(projectFile.native(), modified);
    // An icon set made where the first target's catalog is, a manifest edited, a second project
    // file put into a bundle (the first by name is read).
    (tree_ / "Vienna/Vienna/Resources/Assets.xcassets/AppIcon.appiconset").mkpath();
    (tree_ / "Vienna/Vienna/Resources/Assets.xcassets/AppIcon.appiconset/Contents.json")
        .write(std::string(R"({"images": [{"filename": "icon.png"}]})"));
    (tree_ / "Collections/Package.swift").write(std::string("let package = Package(name: \"Renamed\")\n"));
    copy(corpus("pbxproj") / "Alamofire__Alamofire__Example__iOS_Example.xcodeproj__project.pbxproj",
         tree_ / "Realm/Realm.xcodeproj/aaa.pbxproj");

    again = ProjectsStorage::openItems(files, 0, {}, cache.get());
    EXPECT_TRUE(sameItems(again, ProjectsStorage::openItems(files, 1))) << "what a first run gives";
    EXPECT_EQ(reusedOpenings(*cache), cached - 4);
    const auto project = [&](const std::string& relative) -> const ProjectSnapshot& {
        for (const auto& [snapshot, file] : again.projects)
            if (file.path == (tree_ / relative).string())
                return snapshot;
        throw std::runtime_error("no project at " + relative);
    };
    EXPECT_EQ(project("Lumberjack/Lumberjack.xcodeproj").targets[0].name, "Benchmarkinh");
    EXPECT_EQ(project("Vienna/Vienna.xcodeproj").primaryIconPath,
              (tree_ / "Vienna/Vienna/Resources/Assets.xcassets/AppIcon.appiconset/icon.png").string());
    EXPECT_EQ(project("Realm/Realm.xcodeproj").targets[0].name, "iOS Example");
}

} // namespace
} // namespace orvanta
