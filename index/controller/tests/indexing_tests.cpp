// Indexing a folder end to end: a tree built from the corpus, indexed, checked in the store,
// marked by the user, indexed again, changed and indexed again; and the bad inputs of a run.
#include "index/controller/tests/indexing_fixture.h"

#include <sys/stat.h>

namespace orvanta {
namespace {

using files::Path;
using testing::copy;
using testing::corpus;

class Indexing : public testing::IndexingFixture {
protected:
    void SetUp() override {
        IndexingFixture::SetUp();
        if (corpus("bundles").empty())
            GTEST_SKIP() << "corpus not present";
    }

    /// The tree: project bundles, project files in bundles of their own, workspaces next to the
    /// projects they name, a playground, two packages, and one bundle that does not read.
    void buildTree() {
        const Path bundles = corpus("bundles");
        const Path projectFiles = corpus("pbxproj");
        const Path workspaces = corpus("workspaces");
        copy(bundles / "Alamofire__Alamofire/Alamofire.xcodeproj", tree_ / "Alamofire/Alamofire.xcodeproj");
        copy(projectFiles / "Alamofire__Alamofire__Example__iOS_Example.xcodeproj__project.pbxproj",
             tree_ / "Alamofire/Example/iOS Example.xcodeproj/project.pbxproj");
        copy(workspaces / "Alamofire__Alamofire__Alamofire.xcworkspace__contents.xcworkspacedata",
             tree_ / "Alamofire/Alamofire.xcworkspace/contents.xcworkspacedata");
        copy(corpus("package-swift") / "Alamofire__Alamofire__Package.swift", tree_ / "Alamofire/Package.swift");
        copy(bundles / "realm__realm-swift/Realm.xcodeproj", tree_ / "Realm/Realm.xcodeproj");
        copy(bundles / "ViennaRSS__vienna-rss/Vienna.xcodeproj", tree_ / "Vienna/Vienna.xcodeproj");
        copy(bundles / "coteditor__CotEditor/CotEditor.xcodeproj", tree_ / "CotEditor/CotEditor.xcodeproj");
        copy(projectFiles / "CocoaLumberjack__CocoaLumberjack__Benchmarking__Benchmarking.xcodeproj__project.pbxproj",
             tree_ / "Lumberjack/Lumberjack.xcodeproj/project.pbxproj");
        copy(projectFiles /
                 "CocoaLumberjack__CocoaLumberjack__Demos__CoreDataLogger__CoreDataLogger.xcodeproj__project.pbxproj",
             tree_ / "Lumberjack/Demos/CoreDataLogger/CoreDataLogger.xcodeproj/project.pbxproj");
        copy(workspaces / "CocoaLumberjack__CocoaLumberjack__Demos__Demos.xcworkspace__contents.xcworkspacedata",
             tree_ / "Lumberjack/Demos/Demos.xcworkspace/contents.xcworkspacedata");
        copy(corpus("playgrounds") / "SnapKit__SnapKit__SnapKitPlayground.playground",
             tree_ / "Playgrounds/SnapKitPlayground.playground");
        copy(corpus("package-swift") / "apple__swift-collections__Package.swift", tree_ / "Collections/Package.swift");
    }
};

std::vector<std::string> names(const std::vector<Target*>& targets) {
    std::vector<std::string> out;
    for (const Target* target : targets)
        out.push_back(target->name().value_or("-"));
    return out;
}

std::vector<std::string> names(const std::vector<Package*>& packages) {
    std::vector<std::string> out;
    for (const Package* package : packages)
        out.push_back(package->name().value_or("-"));
    return out;
}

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
    (tree_ / "Vienna/Vienna/Resources/Assets.xcassets/AppIcon.appiconset/Contents.json").write(std::string(kIconSet));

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
    EXPECT_EQ(demos->projects()[1], item<Project>("Lumberjack/Demos/CoreDataLogger/CoreDataLogger.xcodeproj"));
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
    storage.setFavorite(true, {alamofire, playground});
    storage.setIgnored(true, {item("Alamofire/Example/iOS Example.xcodeproj")});
    storage.setTag(tags[0], {vienna, workspace}, nullptr);
    controller_->saveComment("the one to keep", *realm, nullptr);
    controller_->saveComment("a package", *package, nullptr);
    ASSERT_TRUE(dispatch::runMainQueueUntilIdle());
    const std::string marked = testing::listing(view(), tree_, false);
    EXPECT_NE(marked.find("comment \"the one to keep\""), std::string::npos);

    // Indexing the unchanged tree again changes nothing the store shows.
    const testing::RunOutcome second = run();
    ASSERT_TRUE(second.response) << second.error;
    EXPECT_EQ(testing::listing(view(), tree_, false), marked);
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

} // namespace
} // namespace orvanta
