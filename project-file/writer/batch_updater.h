// Adds many files to a project's groups in one batch, with path caches built once.
#pragma once

#include "platform/fs/path.h"
#include "project-file/core/object.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace loomfile {

class PBXObjects;
class PBXProject;
class PBXGroup;
class PBXFileReference;
class PBXSourceTree;

/// Finds or creates the groups of a file's folder and the file's reference, looking both up by
/// full path in caches built on first need (and never rebuilt; groups and files added by other
/// means during the batch are not seen). Use from one thread, within one batch.
class PBXBatchUpdater {
public:
    PBXBatchUpdater(std::shared_ptr<PBXObjects> objects, files::Path sourceRoot);

    /// The reference of the file at `filePath`, in the group of its folder. The folder's group is
    /// the known group of the longest leading part of the folder, with groups made below it for the
    /// rest; without one, groups for the whole folder are made below the main group (an absolute
    /// folder is then taken relative to the main group's folder). An existing reference with the
    /// same full path is reused and added to the group's children.
    /// Throws the errors of working out full paths, PBXObjectError::orphaned for a group outside
    /// every store, PBXObjectError::objectNotFound when the main group is needed and does not
    /// resolve, PBXProjError::invalidGroupPath when it has no full path, and
    /// PBXProjError::pathIsAbsolute for an absolute path outside the main group's folder.
    std::shared_ptr<PBXFileReference> addFile(PBXProject& project, const files::Path& filePath,
                                              const PBXSourceTree& sourceTree);
    /// The reference of the file `fileName` in `group`'s folder, listed in `group`. Throws the
    /// errors of working out the group's full path, and PBXProjError::invalidGroupPath when the
    /// group has none.
    std::shared_ptr<PBXFileReference> addFile(PBXGroup& group, const std::string& fileName,
                                              const PBXSourceTree& sourceTree);

    std::shared_ptr<PBXObjects> objects;
    files::Path sourceRoot;
    /// Full path to file reference; absent until first needed.
    std::optional<std::unordered_map<files::Path, ReferencePtr>> references;
    /// Full path to plain group; absent until first needed.
    std::optional<std::unordered_map<files::Path, std::shared_ptr<PBXGroup>>> groups;

private:
    void buildGroups();
    void buildReferences();
    /// Makes a group for each component below `group`, whose full path is `path`.
    PBXGroup& createGroups(PBXGroup& group, const files::Path& path,
                           const std::vector<std::string>& components, std::size_t first);
    std::shared_ptr<PBXFileReference> addFile(PBXGroup& group, const files::Path& directory,
                                              const files::Path& filePath, const PBXSourceTree& sourceTree);
};

} // namespace loomfile
