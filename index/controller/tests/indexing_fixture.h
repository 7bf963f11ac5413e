// Test support for indexing runs: a folder and a store per test, a controller over them whose
// demo-mode preference the test sets, a run driven to its end on the main queue, corpus copies
// and a text listing of everything the store holds.
#pragma once

#include "index/controller/projects_controller.h"
#include "index/controller/testing/store_folder_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace orvanta::testing {

using files::Path;

/// The corpus folder of a kind, or empty when the corpus is absent.
inline Path corpus(const std::string& kind) {
    const Path path = Path(ORVANTA_CORPUS_DIR) / kind;
    return path.isDirectory() ? path : Path();
}

/// Copies a file or a whole folder to `to`, making the folders that lead to it.
inline void copy(const Path& from, const Path& to) {
    to.parent().mkpath();
    std::filesystem::copy(from.native(), to.native(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

/// A controller whose demo-mode preference lives in the test's own defaults file.
class TestController : public ProjectsController {
public:
    TestController(std::unique_ptr<MetadataQuery> query, std::unique_ptr<ProjectsStorage> storage,
                   std::unique_ptr<ResourceURLProvider> provider,
                   std::unique_ptr<ProjectsAppStoreController> appStore, const Path& defaultsFile)
        : ProjectsController(std::move(query), std::move(storage), std::move(provider), std::move(appStore)),
          defaults_(defaultsFile), preferences_(defaults_) {}
    Preferences& preferences() const override { return preferences_; }
    void setDemoMode(bool on) { defaults_.set(keys::isDemoModeEnabled, plist::Value(on)); }

private:
    defaults::UserDefaults defaults_;
    mutable PreferencesImpl preferences_;
};

/// The outcome of one run: the response, or the error's description.
struct RunOutcome {
    std::optional<ProjectsStorage::Response> response;
    std::string error;
};

class IndexingFixture : public StoreFolderFixture<TestController> {
protected:
    /// A controller over the tree with the store of this test and `threads` opening threads.
    TestController& controller(std::size_t threads = 0,
                               std::unique_ptr<ProjectsAppStoreController> appStore = {}) {
        dropController();
        controller_ = std::make_unique<TestController>(
            localComputerQuery(),
            std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), storeOptions(threads)),
            std::make_unique<FolderURLProvider>(tree_), std::move(appStore), root_ / "demo.plist");
        return *controller_;
    }

    /// Runs `update()` to its end on the main queue.
    RunOutcome run() {
        if (!controller_)
            controller();
        RunOutcome outcome;
        bool finished = false;
        controller_->update()
            .done([&](const ProjectsStorage::Response& response) {
                outcome.response = response;
                finished = true;
            })
            .catchError([&](std::exception_ptr error) {
                outcome.error = promise::describe(error);
                finished = true;
            });
        EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return finished; }, std::chrono::seconds(60)));
        return outcome;
    }

    persistence::ManagedObjectContext& view() {
        return controller_->storage().persistentContainer().viewContext();
    }

    /// The item stored at the path below the tree, or null.
    template <class Entity = XcodeEntity> Entity* item(const std::string& relative) {
        auto request = Entity::fetchRequest();
        request.predicate = persistence::key("path") == (tree_ / relative).string();
        const auto found = view().fetch(request);
        return found.empty() ? nullptr : found.front();
    }

    /// Runs a background task and waits for it.
    void perform(const std::function<void(persistence::ManagedObjectContext&)>& task) { performOnStore(task); }
};

/// Runs over items copied from the corpus: skipped where the corpus is absent.
class CorpusIndexingFixture : public IndexingFixture {
protected:
    void SetUp() override {
        IndexingFixture::SetUp();
        if (corpus("bundles").empty())
            GTEST_SKIP() << "corpus not present";
    }

    /// The items every corpus tree starts from: Alamofire's project bundle with the workspace and
    /// the package beside it, the Realm and Vienna project bundles, and the collections package.
    void copyCommonTree() {
        const Path bundles = corpus("bundles");
        copy(bundles / "Alamofire__Alamofire/Alamofire.xcodeproj", tree_ / "Alamofire/Alamofire.xcodeproj");
        copy(corpus("workspaces") / "Alamofire__Alamofire__Alamofire.xcworkspace__contents.xcworkspacedata",
             tree_ / "Alamofire/Alamofire.xcworkspace/contents.xcworkspacedata");
        copy(corpus("package-swift") / "Alamofire__Alamofire__Package.swift", tree_ / "Alamofire/Package.swift");
        copy(bundles / "realm__realm-swift/Realm.xcodeproj", tree_ / "Realm/Realm.xcodeproj");
        copy(bundles / "ViennaRSS__vienna-rss/Vienna.xcodeproj", tree_ / "Vienna/Vienna.xcodeproj");
        copy(corpus("package-swift") / "apple__swift-collections__Package.swift",
             tree_ / "Collections/Package.swift");
    }
};

/// Everything a store holds of the indexed items, one line per fact, items by path: what two runs
/// that should agree must give alike. Insertion dates are left out; their order shows in the order
/// of targets and packages.
inline std::string listing(persistence::ManagedObjectContext& context, const Path& tree) {
    const auto text = [](const std::optional<std::string>& value) {
        return value ? "\"" + *value + "\"" : "-";
    };
    const auto date = [](const std::optional<Date>& value) {
        return value ? std::to_string(value->time_since_epoch().count()) : std::string("-");
    };
    const auto relative = [&](const std::optional<std::string>& path) {
        return path ? Path(*path).relative(tree).string() : std::string("-");
    };
    auto request = XcodeEntity::fetchRequest();
    request.sortDescriptors = {{"path", true}};
    std::ostringstream out;
    for (XcodeEntity* item : context.fetch(request)) {
        out << item->entity().name() << " " << relative(item->path()) << "\n"
            << "  title " << text(item->title()) << " dates " << date(item->creationDate()) << " "
            << date(item->modificationDate()) << " " << date(item->lastUsedDate()) << "\n"
            << "  platforms " << text(item->iOSDeployment()) << " " << text(item->macOSDeployment()) << " "
            << text(item->tvOSDeployment()) << " " << text(item->watchOSDeployment()) << " catalyst "
            << item->supportsCatalys() << " bundle " << text(item->productBundleIdentifier()) << "\n"
            << "  search " << text(item->aggregatedSearchTerm()) << " favourite " << item->isInFavorites()
            << " ignored " << item->isIgnored() << " comment " << text(item->comment()) << " tag "
            << (item->tag() ? text(item->tag()->name()) : "-") << "\n";
        std::vector<Target*> targets;
        std::vector<Package*> packages;
        if (auto* project = dynamic_cast<Project*>(item)) {
            out << "  icon " << text(project->primaryIconPath()) << "\n";
            targets = project->sortedTargets();
            packages = project->sortedPackages();
            for (Workspace* workspace : project->workspaces())
                out << "  in workspace " << relative(workspace->path()) << "\n";
        } else if (auto* package = dynamic_cast<SwiftPackage*>(item)) {
            targets = package->sortedTargets();
            packages = package->sortedPackages();
        } else if (auto* workspace = dynamic_cast<Workspace*>(item)) {
            for (Project* member : workspace->projects())
                out << "  project " << relative(member->path()) << "\n";
        }
        for (Target* t : targets)
            out << "  target " << text(t->name()) << " " << text(t->uuid()) << " " << text(t->productName())
                << " " << text(t->productType()) << " " << text(t->productTypeExtension()) << " "
                << text(t->language()) << " " << text(t->iOSDeployment()) << " " << text(t->macOSDeployment())
                << " " << text(t->tvOSDeployment()) << " " << text(t->watchOSDeployment()) << " "
                << text(t->productBundleIdentifier()) << " " << t->supportsCatalyst() << "\n";
        for (Package* p : packages)
            out << "  package " << text(p->name()) << " " << text(p->repositoryURL()) << " "
                << text(p->uuid()) << "\n";
    }
    return out.str();
}

} // namespace orvanta::testing
