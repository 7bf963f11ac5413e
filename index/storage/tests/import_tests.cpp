// The import's rules over items made in the test: records looked up by path, targets and packages
// kept in step within their owner, workspaces linked, manifests' dependencies and targets, one save
// for a run and nothing saved by a failed one.
#include "index/model/testing/record_names.h"
#include "index/storage/projects_storage.h"
#include "platform/fs/testing/folder_fixture.h"
#include "platform/log/log.h"
#include "platform/notifications/center.h"
#include "platform/persistence/error.h"

#include <gtest/gtest.h>
#include <mutex>

namespace orvanta {
namespace {

using files::Path;
using persistence::ManagedObjectContext;
using Found = ProjectsStorage::FoundItems;
using testing::names;

// Builds a found item whose three dates are 100, 200 and 300 seconds. The project test reads the
// first back as the record's creation date; the package test expects its record not to have it.
File found(const std::string& path, const char* type) {
    return File{path, type, Date(std::chrono::seconds(100)), Date(std::chrono::seconds(200)),
                Date(std::chrono::seconds(300))};
}

// A null `type` is a target without a product type. The rename case below relies on the import
// keeping the type the stored target already had.
TargetSnapshot target(const std::string& uuid, const std::string& name, std::optional<std::string> type) {
    TargetSnapshot t;
    t.uuid = uuid;
    t.name = name;
    t.productType = std::move(type);
    return t;
}

// A package without a repository URL shows as "-", so a missing URL still takes its place in the
// compared list instead of shortening it.
std::vector<std::string> urls(const std::vector<Package*>& packages) {
    std::vector<std::string> out;
    for (const Package* p : packages)
        out.push_back(p->repositoryURL().value_or("-"));
    return out;
}

loomfile::XCWorkspace workspaceOf(const std::string& xml) {
    return loomfile::XCWorkspace(loomfile::XCWorkspaceData::fromBytes(xml));
}

// Each test gets its own persistent container over a SQLite file in the fixture's folder.
// `context_` is replaced by every `import` call.
class Import : public files::testing::FolderFixture {
protected:
    void SetUp() override {
        FolderFixture::SetUp();
        container_ = std::make_unique<persistence::PersistentContainer>(kModelName, orvantaModel());
        container_->setStoreDescription({(root_ / "Orvanta.sqlite").string()});
        container_->loadPersistentStores(nullptr);
        // An assertion here stops the test before any import runs against a store that did not
        // load.
        ASSERT_TRUE(container_->isLoaded());
    }
    void TearDown() override {
        // The context goes before the container it was made from. The main queue is then run dry
        // so nothing either of them queued is still pending when the folder is removed.
        context_.reset();
        container_.reset();
        dispatch::runMainQueueUntilIdle();
        FolderFixture::TearDown();
    }

    /// Imports and saves in a fresh context, which the test then reads.
    ProjectsStorage::Imported import(const Found& items) {
        // A new context per call means records fetched before a later import belong to the context
        // it replaces. The tests therefore fetch again after each import and keep only object IDs
        // across runs.
        context_ = container_->newBackgroundContext();
        ProjectsStorage::Imported imported = ProjectsStorage::importItems(items, *context_);
        context_->save();
        return imported;
    }
    // Every record of `Entity` in the current context, with no predicate and no order.
    template <class Entity> std::vector<Entity*> all() { return context_->fetch(Entity::fetchRequest()); }
    template <class Entity> Entity* at(const std::string& path) {
        auto request = Entity::fetchRequest();
        // The path must be equal as a whole string, so paths that differ only in letter case are
        // different records. The result is null when none matches, and the first match when
        // several do.
        request.predicate = persistence::key("path") == path;
        const auto records = context_->fetch(request);
        return records.empty() ? nullptr : records.front();
    }

    std::unique_ptr<persistence::PersistentContainer> container_;
    std::unique_ptr<ManagedObjectContext> context_;
};

TEST_F(Import, TargetsAndPackagesFollowTheProjectFile) {
    ProjectSnapshot project;
    project.title = "App";
    project.targets = {target("T1", "App", "com.apple.product-type.application"),
                       target("T2", "Helper", "com.apple.product-type.framework"),
                       target("T3", "AppTests", "com.apple.product-type.bundle.unit-test")};
    // The target's configuration takes "com.example.app" as its bundle identifier. Its last field
    // is "YES" here and "yes" for the second target, which the checks below tell apart.
    project.targets[0].configuration = PlatformConfiguration{"15.0", {}, {}, {}, "com.example.app", "YES"};
    project.targets[1].configuration = PlatformConfiguration{{}, {}, {}, {}, {}, "yes"};
    project.packages = {{"K1", "https://github.com/a/one.git", "one"},
                        {"K2", "https://github.com/a/two", "two"}};
    // The project's own configuration gives iOS deployment "14.0" and bundle identifier
    // "com.example". Its last field "$(CATALYST)" is not the exact text YES, so the project does
    // not support Catalyst.
    project.configuration = PlatformConfiguration{"14.0", "12.0", {}, {}, "com.example", "$(CATALYST)"};
    Found items;
    items.projects.emplace_back(project, found("/dev/App.xcodeproj", "com.apple.xcode.project"));
    ProjectsStorage::Imported imported = import(items);

    Project* record = at<Project>("/dev/App.xcodeproj");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->title(), "App");
    EXPECT_EQ(record->iOSDeployment(), "14.0");
    EXPECT_EQ(record->productBundleIdentifier(), "com.example");
    EXPECT_FALSE(record->supportsCatalys()) << "only the exact text YES";
    EXPECT_EQ(record->creationDate(), Date(std::chrono::seconds(100)));
    // Targets keep the order the snapshot gave them, not the order of their names.
    EXPECT_EQ(names(record->sortedTargets()), (std::vector<std::string>{"App", "Helper", "AppTests"}));
    EXPECT_TRUE(record->sortedTargets()[0]->supportsCatalyst());
    EXPECT_FALSE(record->sortedTargets()[1]->supportsCatalyst());
    // The search term is the targets' product types joined with no separator, in target order.
    EXPECT_EQ(record->aggregatedSearchTerm(),
              "com.apple.product-type.applicationcom.apple.product-type.framework"
              "com.apple.product-type.bundle.unit-test");
    EXPECT_EQ(names(record->sortedPackages()), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(urls(record->sortedPackages()),
              (std::vector<std::string>{"https://github.com/a/one.git", "https://github.com/a/two"}));
    // The response carries each target's bundle identifier from the snapshot's per-target
    // configuration.
    ASSERT_EQ(imported.response().projects.size(), 1u);
    EXPECT_EQ(imported.response().projects[0].targets[0].bundleIdentifier, "com.example.app");

    // Next run: a target removed, one renamed (same identifier), one made aggregate, targets
    // reordered, a package gone and a configuration gone.
    Target* helper = record->sortedTargets()[1];
    // The pointer belongs to the context the next import replaces, so only the ID is kept to
    // recognise the same record afterwards.
    const persistence::ObjectID helperID = helper->objectID();
    // T3 is dropped. T2 is renamed and given no type, and T1 moves behind it, so the match is by
    // identifier and not by name or position.
    project.targets = {target("T2", "Helper 2", std::nullopt),
                       target("T1", "App", "com.apple.product-type.application")};
    // Only the K2 package is left.
    project.packages = {project.packages[1]};
    // With the project configuration cleared, the deployment version stored from the first run
    // goes as well.
    project.configuration.reset();
    items.projects[0].first = project;
    import(items);
    record = at<Project>("/dev/App.xcodeproj");
    EXPECT_EQ(names(record->sortedTargets()), (std::vector<std::string>{"Helper 2", "App"}));
    EXPECT_EQ(record->sortedTargets()[0]->objectID(), helperID) << "the same record, renamed";
    EXPECT_EQ(record->sortedTargets()[0]->productType(), "com.apple.product-type.framework")
        << "a target without a type keeps the one it had";
    // The term holds only the types this run gave. The framework type Helper 2 kept is not part of
    // it.
    EXPECT_EQ(record->aggregatedSearchTerm(), "com.apple.product-type.application");
    EXPECT_EQ(record->iOSDeployment(), std::nullopt);
    EXPECT_EQ(names(record->sortedPackages()), (std::vector<std::string>{"two"}));
    EXPECT_EQ(all<Target>().size(), 2u) << "the removed target is deleted";
    EXPECT_EQ(all<Package>().size(), 1u);
}

TEST_F(Import, WorkspacesLinkTheProjectsTheyNameInTheirOrder) {
    ProjectSnapshot a;
    a.title = "A";
    a.targets = {target("T", "A", "com.apple.product-type.application")};
    // B copies A's targets, so A and B share one product type, which the workspace's term counts
    // once.
    ProjectSnapshot b = a;
    b.title = "B";
    ProjectSnapshot c;
    c.title = "C";
    c.targets = {target("T", "C", "com.apple.product-type.framework")};
    Found items;
    items.projects.emplace_back(a, found("/dev/A/A.xcodeproj", "com.apple.xcode.project"));
    items.projects.emplace_back(b, found("/dev/B.xcodeproj", "com.apple.xcode.project"));
    items.projects.emplace_back(c, found("/abs/C.xcodeproj", "com.apple.xcode.project"));
    // Group locations are not applied, so each reference resolves against the workspace's folder
    // /dev. "group:B.xcodeproj" and "self:sub/../B.xcodeproj" both give /dev/B.xcodeproj, and
    // "container:A/A.xcodeproj" gives /dev/A/A.xcodeproj. The absolute reference gives
    // /abs/C.xcodeproj. Missing.xcodeproj was never found and Notes.md is no project, so neither
    // links. That leaves three projects in the order first named: B, A, C.
    items.workspaces.emplace_back(workspaceOf(R"(<Workspace version = "1.0">
  <Group location = "container:Nested" name = "Outer">
    <Group location = "group:Inner" name = "Inner">
      <FileRef location = "group:B.xcodeproj"/>
      <FileRef location = "container:A/A.xcodeproj"/>
    </Group>
  </Group>
  <FileRef location = "group:Missing.xcodeproj"/>
  <FileRef location = "group:Notes.md"/>
  <FileRef location = "self:sub/../B.xcodeproj"/>
  <FileRef location = "absolute:/abs/C.xcodeproj"/>
</Workspace>)"),
                                  found("/dev/All.xcworkspace", "com.apple.dt.document.workspace"));
    // This workspace sits inside A's bundle and holds only a "self:" reference; the checks expect
    // it to link no project.
    items.workspaces.emplace_back(
        workspaceOf(R"(<Workspace version = "1.0"><FileRef location = "self:"/></Workspace>)"),
        found("/dev/A/A.xcodeproj/project.xcworkspace", "com.apple.dt.document.workspace"));
    import(items);

    Workspace* all = at<Workspace>("/dev/All.xcworkspace");
    ASSERT_NE(all, nullptr);
    // The title is the file name without its extension.
    EXPECT_EQ(all->title(), "All");
    ASSERT_EQ(all->projects().size(), 3u);
    EXPECT_EQ(all->projects()[0]->title(), "B") << "groups' own locations are not applied";
    EXPECT_EQ(all->projects()[1]->title(), "A");
    EXPECT_EQ(all->projects()[2]->title(), "C");
    EXPECT_EQ(all->aggregatedSearchTerm(),
              "com.apple.product-type.applicationcom.apple.product-type.framework")
        << "A and B share a term, which counts once";
    Workspace* inner = at<Workspace>("/dev/A/A.xcodeproj/project.xcworkspace");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->projects().empty());
    EXPECT_EQ(inner->aggregatedSearchTerm(), "");
    // The link is kept in both directions: B lists the workspace that names it.
    EXPECT_EQ(at<Project>("/dev/B.xcodeproj")->workspaces(), std::vector<Workspace*>{all});

    // A project that is not found again is unlinked as it is deleted.
    items.projects.erase(items.projects.begin() + 1);
    import(items);
    // B is not found this time, so its record is deleted and the workspace keeps A and C in their
    // order.
    all = at<Workspace>("/dev/All.xcworkspace");
    ASSERT_EQ(all->projects().size(), 2u);
    EXPECT_EQ(all->projects()[0]->title(), "A");
}

TEST_F(Import, PackagesTakeTheirDependenciesAndTargetsFromTheManifest) {
    (root_ / "Tool").mkpath();
    SwiftPackageDecoder::Package manifest;
    manifest.name = "Tool";
    // Only the three remote URLs become packages. "../Local" and the file URL give none. Names
    // come from the last path component without ".git": "repo", "tool", and "My Lib" with its %20
    // decoded and the trailing slash dropped. The URLs themselves are stored as given.
    manifest.dependencies = {"https://github.com/org/repo.git", "git@example.com:team/tool.git", "../Local",
                             "file:///deps/Other.git", "http://example.com/My%20Lib.git/"};
    // A target's uuid is its name. The term holds two types for these three targets.
    manifest.targets = {"Core", "CoreTests", "Benchmarks"};
    Found items;
    items.swiftPackages.emplace_back(found((root_ / "Tool/Package.swift").string(), "public.swift-source"),
                                     manifest);
    import(items);
    SwiftPackage* package = at<SwiftPackage>((root_ / "Tool/Package.swift").string());
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->title(), "Tool");
    EXPECT_EQ(names(package->sortedPackages()), (std::vector<std::string>{"repo", "tool", "My Lib"}));
    EXPECT_EQ(urls(package->sortedPackages()),
              (std::vector<std::string>{"https://github.com/org/repo.git", "git@example.com:team/tool.git",
                                        "http://example.com/My%20Lib.git/"}));
    EXPECT_EQ(names(package->sortedTargets()), (std::vector<std::string>{"Core", "CoreTests", "Benchmarks"}));
    // The test expects the "dylib" extension alongside a static-library product type.
    EXPECT_EQ(package->sortedTargets()[0]->productTypeExtension(), "dylib");
    EXPECT_EQ(package->sortedTargets()[0]->productType(), "com.apple.product-type.library.static");
    EXPECT_EQ(package->sortedTargets()[1]->productTypeExtension(), "xctest");
    EXPECT_EQ(package->sortedTargets()[1]->uuid(), "CoreTests");
    EXPECT_EQ(package->aggregatedSearchTerm(),
              "com.apple.product-type.library.staticcom.apple.product-type.bundle.unit-test");
    // The package folder's own dates, not the manifest's.
    EXPECT_NE(package->creationDate(), Date(std::chrono::seconds(100)));

    // A target removed from the manifest goes; a manifest that no longer reads takes everything.
    manifest.targets = {"Core"};
    // The manifest is optional in the found pair; the reset below stands for a manifest that no
    // longer reads.
    items.swiftPackages[0].second = manifest;
    import(items);
    EXPECT_EQ(names(at<SwiftPackage>((root_ / "Tool/Package.swift").string())->sortedTargets()),
              std::vector<std::string>{"Core"});
    // With no manifest, the stored title stays, but every target and dependency package is deleted
    // from the store, not only unlinked.
    items.swiftPackages[0].second.reset();
    import(items);
    package = at<SwiftPackage>((root_ / "Tool/Package.swift").string());
    EXPECT_EQ(package->title(), "Tool");
    EXPECT_TRUE(package->sortedTargets().empty());
    EXPECT_TRUE(package->sortedPackages().empty());
    EXPECT_TRUE(all<Target>().empty());
    EXPECT_TRUE(all<Package>().empty());
}

TEST_F(Import, PathsMatchExactlyAndAnEmptyRunEmptiesTheStore) {
    Found items;
    // The fourth path repeats the second, and "Case" and "case" differ only in letter case. Four
    // inputs therefore give three records.
    for (const char* path : {"/dev/A \"quoted\" \\ B.playground", "/dev/Case.playground",
                             "/dev/case.playground", "/dev/Case.playground"})
        items.playgrounds.push_back(found(path, "com.apple.dt.playground"));
    const ProjectsStorage::Imported imported = import(items);
    // The result has one entry per input, and a repeated path gives the same record twice.
    EXPECT_EQ(imported.playgrounds.size(), 4u);
    EXPECT_EQ(imported.playgrounds[1], imported.playgrounds[3]) << "the same path is the same record";
    EXPECT_EQ(all<Playground>().size(), 3u);
    // The title is the file name without ".playground"; quotes and backslashes in it are kept as
    // they are.
    EXPECT_EQ(at<Playground>("/dev/A \"quoted\" \\ B.playground")->title(), "A \"quoted\" \\ B");
    import(items);
    // A second run over the same items finds the existing records instead of adding more.
    EXPECT_EQ(all<Playground>().size(), 3u);

    // An empty run deletes every kind of item, since `XcodeEntity` covers them all.
    const ProjectsStorage::Response response = import(Found()).response();
    EXPECT_TRUE(all<XcodeEntity>().empty());
    EXPECT_TRUE(response.projects.empty() && response.workspaces.empty() && response.playgrounds.empty() &&
                response.packages.empty());
}

// A run is one background task with one save; when the save fails, the store keeps what it had.
TEST_F(Import, ARunSavesOnceAndAFailedSaveLeavesTheStoreAsItWas) {
    ProjectsStorageOptions options;
    options.storeFile = root_ / "Orvanta.sqlite";
    // The fixture's context and container are dropped, so the store file is opened here only by
    // the storage.
    context_.reset();
    container_.reset();
    ProjectsStorage storage(defaults::UserDefaults::standard(), options);
    Found items;
    for (int i = 0; i < 5; ++i)
        items.playgrounds.push_back(
            found("/dev/P" + std::to_string(i) + ".playground", "com.apple.dt.playground"));
    // The count is atomic because save notifications may arrive from the task's thread. Saves of
    // the view context are left out, so only the run's saves are counted.
    std::atomic<int> saves = 0;
    notifications::Observation counting(
        notifications::Center::defaultCenter(),
        notifications::Center::defaultCenter().addObserver(
            persistence::didSaveNotification, nullptr, nullptr, [&](const notifications::Notification& n) {
                if (n.object != &storage.persistentContainer().viewContext())
                    ++saves;
            }));
    std::optional<ProjectsStorage::Response> response;
    storage.importItems(items).done([&](const ProjectsStorage::Response& r) { response = r; });
    // Waits on the main queue until the promise hands over its response.
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return response.has_value(); }));
    // Five playgrounds are written by a single save.
    EXPECT_EQ(saves.load(), 1);
    EXPECT_EQ(response->playgrounds.size(), 5u);

    // The run's context changes a record that another task saves first: its save fails as a
    // conflict, and nothing of the run is stored.
    std::vector<std::string> log;
    // The sink may be called from the task's threads, so every access to `log` takes this mutex.
    std::mutex logMutex;
    systemlog::setSink([&](std::string_view line) {
        std::lock_guard lock(logMutex);
        log.emplace_back(line);
    });
    const std::unique_ptr<ManagedObjectContext> run = storage.persistentContainer().newBackgroundContext();
    Found next;
    // Only the first playground is found again, with a new modification date. The run would update
    // it and delete the other four.
    next.playgrounds = {items.playgrounds[0]};
    next.playgrounds[0].modificationDate = Date(std::chrono::seconds(999));
    // Imported into `run` without a save, so its changes stay pending while another context
    // writes.
    ProjectsStorage::importItems(next, *run);
    {
        const std::unique_ptr<ManagedObjectContext> other =
            storage.persistentContainer().newBackgroundContext();
        auto request = Playground::fetchRequest();
        request.predicate = persistence::key("path") == items.playgrounds[0].path;
        other->fetch(request).front()->setComment("written meanwhile");
        // The same record is changed and saved from another context first, so `run`'s save
        // conflicts with it.
        other->save();
    }
    EXPECT_THROW(run->save(), persistence::Error);
    systemlog::setSink(nullptr);
    const std::unique_ptr<ManagedObjectContext> after = storage.persistentContainer().newBackgroundContext();
    // All five playgrounds are still there: neither the update nor the four deletions reached the
    // store.
    EXPECT_EQ(after->fetch(Playground::fetchRequest()).size(), 5u) << "the four deletions were not saved";

    // A store that could not be opened rejects the run with which and why, and logs it; its name
    // has its control characters escaped, as in every message.
    systemlog::setSink([&](std::string_view line) {
        std::lock_guard lock(logMutex);
        log.emplace_back(line);
    });
    // A newline and a tab in the name check how control characters appear in the message.
    const files::Path brokenFile = root_ / "bro\nken\t.sqlite";
    brokenFile.write(std::string("not a database"));
    options.storeFile = brokenFile;
    ProjectsStorage broken(defaults::UserDefaults::standard(), options);
    std::string error;
    broken.importItems(items).catchError([&](std::exception_ptr e) { error = promise::describe(e); });
    // The expected text shows the newline as "\n" and the tab as "\x09" inside curly quotes,
    // followed by the reason the store could not be read.
    const std::string why = "The store at \u201c" + root_.string() +
                            "/bro\\nken\\x09.sqlite\u201d cannot be read: file is not a database";
    const auto logged = [&] {
        std::lock_guard lock(logMutex);
        return std::find(log.begin(), log.end(), why) != log.end();
    };
    // The rejection and its log line may arrive in either order, so the wait is for both.
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !error.empty() && logged(); }));
    systemlog::setSink(nullptr);
    EXPECT_EQ(error, why);
    // The store that could not be opened is left exactly as it was written.
    EXPECT_EQ(brokenFile.read(), "not a database");
}

} // namespace
} // namespace orvanta
