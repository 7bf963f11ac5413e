// The details pane over the indexed examples: a project (tagged, a favourite, with notes and an
// App Store page), the workspace, a selection of three items, and the Swift package with its
// dependencies.
#include "app/details/project_details_container_view_controller.h"
#include "app/screenshots/screens.h"
#include "index/controller/projects_controller.h"
#include "index/preferences.h"
#include "platform/dispatch/queue.h"

#include <QApplication>

#include <iostream>

namespace orvanta::screenshots {
namespace {

// Every product has a page (the project is given a bundle identifier), so the App Store button shows.
class EveryAppInTheStore final : public AppStoreInfoProvider {
public:
    // Returns an entry for any bundle identifier it is asked about, echoing that identifier back,
    // so every project given an identifier below finds a page.
    std::optional<AppStoreInfo> appStoreInfo(std::string_view bundleIdentifier) const override {
        return AppStoreInfo{std::string(bundleIdentifier), "https://apps.apple.com/app/id1", "Example"};
    }
};

// Runs twenty rounds that process Qt events and then drain the main dispatch queue, because work
// on either side can post more work to the other; the count is fixed rather than waiting on a
// condition.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        dispatch::runMainQueueUntilIdle();
    }
}

void takeDetails(Shots& shots) {
    // Without a store path it reports on stderr and returns, so this registration produces no
    // screenshots.
    if (shots.storeFile().empty()) {
        std::cerr << "orvanta-screenshots: the details need a store (--store)\n";
        return;
    }
    ProjectsStorageOptions options;
    options.storeFile = files::Path(shots.storeFile());
    ProjectsController controller(
        std::make_unique<MetadataQuery>(MetadataQuery::defaultSearchString,
                                        std::vector<std::string>{MetadataQuery::localComputerScope},
                                        std::vector<std::string>{}),
        std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), options),
        std::make_unique<FolderURLProvider>(std::nullopt), nullptr);
    PreferencesImpl(defaults::UserDefaults::standard()).registerDefaults();

    bool written = false;
    // Edits every project in a background context: each becomes a favourite with a bundle
    // identifier (which makes the App Store button show through EveryAppInTheStore), a two-line
    // comment and a last-used time three hours ago, and it gets the last fetched tag when any tag
    // exists.
    controller.storage().persistentContainer().performBackgroundTask([&](persistence::ManagedObjectContext& context) {
        const std::vector<Tag*> tags = context.fetch(Tag::fetchRequest());
        for (Project* project : context.fetch(Project::fetchRequest())) {
            project->setIsInFavorites(true);
            project->setProductBundleIdentifier(std::string("com.example.Example"));
            project->setComment(std::string("Release checklist:\n- bump the build number\n- run the UI tests"));
            project->setLastUsedDate(std::chrono::system_clock::now() - std::chrono::hours(3));
            if (!tags.empty())
                project->setTag(tags.back());
        }
        // A failed save is only reported; written is still set, so the wait below ends either way.
        try {
            context.save();
        } catch (const std::exception& e) {
            std::cerr << "orvanta-screenshots: " << e.what() << "\n";
        }
        written = true;
    });
    // Blocks by running the main queue until the background task has finished, then drains it, so
    // work the task queued has run before the view context is read.
    dispatch::runMainQueueUntil([&] { return written; });
    dispatch::runMainQueueUntilIdle();

    auto& viewContext = controller.storage().persistentContainer().viewContext();
    // Returns the first result of a fetch, or nullptr when the fetch finds nothing.
    const auto first = [&](auto request) -> XcodeEntity* {
        const auto found = viewContext.fetch(request);
        return found.empty() ? nullptr : found.front();
    };
    XcodeEntity* project = first(Project::fetchRequest());
    XcodeEntity* workspace = first(Workspace::fetchRequest());
    XcodeEntity* playground = first(Playground::fetchRequest());
    XcodeEntity* package = first(SwiftPackage::fetchRequest());
    // The package is optional and only adds a screen, but the other three kinds are needed for the
    // selection screen, so any of them missing ends the run.
    if (!project || !workspace || !playground) {
        std::cerr << "orvanta-screenshots: the examples lack a project, a workspace or a playground\n";
        return;
    }

    // services keeps a pointer to appStore; declaring appStore before pane means pane is destroyed
    // first and never holds a dangling provider.
    EveryAppInTheStore appStore;
    details::DetailsServices services;
    services.appStoreInfo = &appStore;
    details::ProjectDetailsContainerViewController pane(controller, services);
    pane.setWindowTitle(QStringLiteral("Details"));
    pane.resize(300, 760);
    pane.show();

    const std::pair<std::vector<XcodeEntity*>, const char*> screens[] = {
        {{project}, "details-project"},
        {{workspace}, "details-workspace"},
        {{project, workspace, playground}, "details-selection"},
    };
    // When a package exists, its screen is taken first, before the three fixed screens.
    if (package) {
        pane.setCover(std::vector<XcodeEntity*>{package});
        pane.refresh();
        settle();
        shots.save(pane, QStringLiteral("details-package"));
    }
    // For each screen the cover is set, the pane is refreshed and events settle before the image
    // is saved under that screen's name.
    for (const auto& [selection, name] : screens) {
        pane.setCover(selection);
        pane.refresh();
        settle();
        shots.save(pane, QString::fromUtf8(name));
    }
    pane.hide();
}

const Registration details{{"details", "the details of a project, of a workspace and of three items", takeDetails}};

} // namespace
} // namespace orvanta::screenshots
