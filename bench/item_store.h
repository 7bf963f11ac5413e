// A store of many items for the benchmarks of the windows: a folder of its own for the store, the
// defaults and the group container, a controller over it as the application makes its own, and
// projects enough to fill a list.
#pragma once

#include "index/controller/projects_controller.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

/// A folder named after `name` and this process under the temporary folder, made empty; the
/// defaults and the group container (XDG_CONFIG_HOME, XDG_DATA_HOME) move into it. Removed when
/// it goes.
class ItemStoreFolder {
public:
    explicit ItemStoreFolder(const std::string& name);
    ~ItemStoreFolder();
    ItemStoreFolder(const ItemStoreFolder&) = delete;
    ItemStoreFolder& operator=(const ItemStoreFolder&) = delete;

    const std::filesystem::path& path() const { return dir_; }

    /// A controller over the store in this folder, its root folder `root` (none: not granted yet).
    std::unique_ptr<orvanta::ProjectsController> openStore(std::optional<files::Path> root) const;

private:
    std::filesystem::path dir_;
};

/// Inserts `count` projects into `context`: titles of eight words with a number, paths in 40
/// groups, last used at spread dates.
std::vector<orvanta::Project*> insertProjects(persistence::ManagedObjectContext& context, int count);

} // namespace bench
