// A controller of the index made as the application makes its own, over a store of the caller's
// choosing: for tests, benchmarks and the screenshot program.
#pragma once

#include "index/controller/projects_controller.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::testing {

/// The query a test controller starts with: the default search over the local computer.
inline std::unique_ptr<MetadataQuery> localComputerQuery() {
    return std::make_unique<MetadataQuery>(MetadataQuery::defaultSearchString,
                                           std::vector<std::string>{MetadataQuery::localComputerScope},
                                           std::vector<std::string>{});
}

/// A controller over the store of `options`, its root folder `root` (none: not granted yet), without
/// App Store lookups.
inline std::unique_ptr<ProjectsController> localController(const ProjectsStorageOptions& options,
                                                           std::optional<files::Path> root) {
    return std::make_unique<ProjectsController>(
        localComputerQuery(), std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), options),
        std::make_unique<FolderURLProvider>(std::move(root)), nullptr);
}

} // namespace orvanta::testing
