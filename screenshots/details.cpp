// The details pane over the indexed examples: a project (tagged, a favourite, with notes and an
// App Store page), the workspace, a selection of three items, the Swift package with its
// dependencies, and the project with targets of long names for every platform.
#include "app/details/project_details_container_view_controller.h"
#include "screenshots/store.h"
#include "index/preferences.h"

#include <iostream>

namespace orvanta::screenshots {
namespace {

// Every product has a page (the project is given a bundle identifier), so the App Store button shows.
class EveryAppInTheStore final : public AppStoreInfoProvider {
public:
    // Answers any bundle identifier with a page that echoes the identifier back, so every product
    // the pane asks about has an App Store entry.
    std::optional<AppStoreInfo> appStoreInfo(std::string_view bundleIdentifier) const override {
        return AppStoreInfo{std::string(bundleIdentifier), "https://apps.apple.com/app/id1", "Example"};
    }
};

// Saves up to five shots in a fixed order: the package first when there is one, then the three
// listed selections, then the project again after the long-named targets are written.
void takeDetails(Shots& shots) {
    const std::unique_ptr<ProjectsController> controller = openStore(shots, "details");
    if (!controller)
        return;
    PreferencesImpl(defaults::UserDefaults::standard()).registerDefaults();

    // Every fetched project becomes a favourite with a bundle identifier (which the provider above
    // answers), a comment and a last use three hours ago; each takes the last fetched tag, and
    // stays untagged when the store has none.
    writeToStore(*controller, [](persistence::ManagedObjectContext& context) {
        const std::vector<Tag*> tags = context.fetch(Tag::fetchRequest());
        for (Project* project : context.fetch(Project::fetchRequest())) {
            project->setIsInFavorites(true);
            project->setProductBundleIdentifier(std::string("com.example.Example"));
            project->setComment(std::string("Release checklist:\n- bump the build number\n- run the UI tests"));
            project->setLastUsedDate(std::chrono::system_clock::now() - std::chrono::hours(3));
            if (!tags.empty())
                project->setTag(tags.back());
        }
    });

    auto& viewContext = controller->storage().persistentContainer().viewContext();
    // Returns the first result of any fetch request, or null when it finds nothing; the pointers
    // come from the view context, the one the pane reads.
    const auto first = [&](auto request) -> XcodeEntity* {
        const auto found = viewContext.fetch(request);
        return found.empty() ? nullptr : found.front();
    };
    XcodeEntity* project = first(Project::fetchRequest());
    XcodeEntity* workspace = first(Workspace::fetchRequest());
    XcodeEntity* playground = first(Playground::fetchRequest());
    XcodeEntity* package = first(SwiftPackage::fetchRequest());
    // A missing package only skips its own shot, but the selections below name the project,
    // workspace and playground, so any of those missing ends the screen.
    if (!project || !workspace || !playground) {
        std::cerr << "orvanta-screenshots: the examples lack a project, a workspace or a playground\n";
        return;
    }

    EveryAppInTheStore appStore;
    details::DetailsServices services;
    // The pane keeps only a pointer; appStore is declared before the pane, so it is destroyed
    // after it.
    services.appStoreInfo = &appStore;
    details::ProjectDetailsContainerViewController pane(*controller, services);
    pane.setWindowTitle(QStringLiteral("Details"));
    pane.resize(300, 760);
    pane.show();

    const std::pair<std::vector<XcodeEntity*>, const char*> screens[] = {
        {{project}, "details-project"},
        {{workspace}, "details-workspace"},
        {{project, workspace, playground}, "details-selection"},
    };
    if (package) {
        pane.setCover(std::vector<XcodeEntity*>{package});
        pane.refresh();
        runEventsAndMainQueue();
        shots.save(pane, QStringLiteral("details-package"));
    }
    // Each shot sets the cover, refreshes, then runs pending events and the main queue so the
    // refreshed pane is laid out before it is grabbed.
    for (const auto& [selection, name] : screens) {
        pane.setCover(selection);
        pane.refresh();
        runEventsAndMainQueue();
        shots.save(pane, QString::fromUtf8(name));
    }

    // Targets with long names for every platform, at the pane's first width: the names read whole.
    writeToStore(*controller, [](persistence::ManagedObjectContext& context) {
        const std::vector<Project*> projects = context.fetch(Project::fetchRequest());
        if (projects.empty())
            return;
        // Both targets go to the first fetched project only, each with a deployment for all four
        // platforms plus Catalyst, so every platform label appears beside the long names.
        for (const char* name : {"NotificationServiceExtension", "Example (Multiplatform)"}) {
            auto* target = context.insert<Target>();
            target->setName(std::string(name));
            target->setIOSDeployment(std::string("15.0"));
            target->setMacOSDeployment(std::string("12.0"));
            target->setSupportsCatalyst(true);
            target->setTvOSDeployment(std::string("15.0"));
            target->setWatchOSDeployment(std::string("8.0"));
            projects.front()->addTargetsObject(target);
        }
    });
    // Set and refreshed again so the pane reads the project after the targets were written.
    pane.setCover(std::vector<XcodeEntity*>{project});
    pane.refresh();
    runEventsAndMainQueue();
    shots.save(pane, QStringLiteral("details-long-names"));
    pane.hide();
}

// Added to the screen list during static initialisation, under the name that --screen selects.
const Registration details{
    {"details", "the details of a project, of a workspace and of three items, and long target names",
     takeDetails}};

} // namespace
} // namespace orvanta::screenshots
