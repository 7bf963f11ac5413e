// After every import: the App Store lookup of the indexed projects, the cache's update and the
// lists' redraw.
#pragma once

#include "index/appstore/projects_lookup.h"
#include "index/appstore/projects_store_info.h"
#include "index/storage/response.h"

namespace orvanta {

class ProjectsAppStoreController {
public:
    /// Over the shared cache with a lookup at the App Store's own address.
    ProjectsAppStoreController();
    /// The cache must outlive every update started.
    ProjectsAppStoreController(ProjectsLookup projectsLookup, ProjectsStoreInfo& storeInfo)
        : lookup(std::move(projectsLookup)), store(storeInfo) {}

    /// The response's identifiers, their lookup, the cache's update and then "localPreferencesChanged"
    /// on the default centre, each step on the main queue. A failing step ends the chain silently:
    /// the map and the file stay as they were and nothing is posted. Main thread.
    promise::Promise<ProjectsStoreInfo::Map> updateStoreInfo(const ProjectsStorageResponse& response) const;

    ProjectsLookup lookup;
    ProjectsStoreInfo& store;
};

} // namespace orvanta
