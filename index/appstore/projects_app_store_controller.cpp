// The App Store step of an indexing run.
#include "index/appstore/projects_app_store_controller.h"

#include "index/preferences.h"
#include "platform/notifications/center.h"

namespace orvanta {

ProjectsAppStoreController::ProjectsAppStoreController() : store(ProjectsStoreInfo::shared()) {}

promise::Promise<ProjectsStoreInfo::Map>
ProjectsAppStoreController::updateStoreInfo(const ProjectsStorageResponse& response) const {
    // The steps hold copies of what they use, so a chain does not depend on this controller.
    using Applications = std::vector<kithbay::LookupResult::StoreApplication>;
    return lookup.bundleIdentifiers(response)
        .then([lookup = lookup](const std::vector<std::string>& identifiers) {
            return lookup.loadApplications(identifiers);
        })
        .then([store = &store](const Applications& applications) { return store->update(applications); })
        .get([](const ProjectsStoreInfo::Map&) {
            notifications::Center::defaultCenter().post(std::string(kLocalPreferencesChanged));
        });
}

} // namespace orvanta
