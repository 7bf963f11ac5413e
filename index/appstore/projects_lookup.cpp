// The identifiers an import sends to the App Store, and the lookup as a promise.
#include "index/appstore/projects_lookup.h"

#include "index/support/collections.h"

namespace orvanta {

// what() carries the loader's description of the error; the error itself is kept for callers that
// need its kind.
LookupError::LookupError(kithbay::StoreApplicationsLoader::Error error)
    : std::runtime_error(kithbay::StoreApplicationsLoader::describe(error)), error_(std::move(error)) {}

// Identifiers are made unique per project first, then across all projects, so an identifier shared
// by two projects stays where its first project put it. The list is known at once, so the promise
// is returned already fulfilled.
promise::Promise<std::vector<std::string>>
ProjectsLookup::bundleIdentifiers(const ProjectsStorageResponse& response) const {
    std::vector<std::string> all;
    for (const ProjectsStorageResponse::Project& project : response.projects) {
        std::vector<std::string> own;
        for (const ProjectsStorageResponse::Project::Target& target : project.targets)
            applyIfExists(target.bundleIdentifier, [&](const std::string& id) { own.push_back(id); });
        applyIfExists(project.bundleIdentifier, [&](const std::string& id) { own.push_back(id); });
        for (std::string& id : unique(own))
            all.push_back(std::move(id));
    }
    return promise::Promise<std::vector<std::string>>::value(unique(all));
}

promise::Promise<std::vector<kithbay::LookupResult::StoreApplication>>
ProjectsLookup::loadApplications(const std::vector<std::string>& bundleIdentifiers) const {
    using Applications = std::vector<kithbay::LookupResult::StoreApplication>;
    // The promise goes back pending; the loader's callback settles it later through its own copy
    // of the resolver.
    auto [promise, resolver] = promise::Promise<Applications>::pending();
    loader.loadApplications(
        bundleIdentifiers, [resolver = resolver](kithbay::StoreApplicationsLoader::Result result) {
            // The result holds either the applications or a loader Error. Anything that is not
            // applications is taken as the Error and rejects wrapped in a LookupError.
            if (auto* applications = std::get_if<Applications>(&result))
                resolver.fulfill(std::move(*applications));
            else
                resolver.reject(
                    LookupError(std::get<kithbay::StoreApplicationsLoader::Error>(std::move(result))));
        });
    return promise;
}

} // namespace orvanta
