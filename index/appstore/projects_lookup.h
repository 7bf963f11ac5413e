// The bundle identifiers of an import, and their lookup in the App Store through Kithbay.
#pragma once

#include "index/storage/response.h"
#include "other-apps/store_applications_loader.h"
#include "platform/promise/promise.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

/// A failed App Store lookup, with why.
class LookupError : public std::runtime_error {
public:
    explicit LookupError(kithbay::StoreApplicationsLoader::Error error);
    const kithbay::StoreApplicationsLoader::Error& error() const { return error_; }

private:
    kithbay::StoreApplicationsLoader::Error error_;
};

class ProjectsLookup {
public:
    explicit ProjectsLookup(kithbay::StoreApplicationsLoader storeLoader = kithbay::StoreApplicationsLoader())
        : loader(std::move(storeLoader)) {}

    /// Per project in order: its targets' present identifiers in order, then its own; each
    /// identifier once, at its first place. Identifiers are taken exactly as stored. Only projects
    /// contribute.
    promise::Promise<std::vector<std::string>>
    bundleIdentifiers(const ProjectsStorageResponse& response) const;
    /// One lookup of the whole list (an empty one included); rejects with a LookupError.
    promise::Promise<std::vector<kithbay::LookupResult::StoreApplication>>
    loadApplications(const std::vector<std::string>& bundleIdentifiers) const;

    kithbay::StoreApplicationsLoader loader;
};

} // namespace orvanta
