// Batch file additions: folder groups and file references found or made by full path.
#include "project-file/writer/batch_updater.h"

#include "project-file/core/errors.h"
#include "project-file/core/objects.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/project/project.h"

#include <algorithm>

namespace loomfile {

namespace {

// Joins components[begin, end) onto a default-constructed Path with `/`, in order. For
// {"a","b","c"} with begin 1 and end 3 it gives "b/c"; begin equal to end gives the default Path
// untouched.
files::Path fromComponents(const std::vector<std::string>& components, std::size_t begin, std::size_t end) {
    files::Path path;
    for (std::size_t i = begin; i < end; ++i)
        path = path / components[i];
    return path;
}

} // namespace

PBXBatchUpdater::PBXBatchUpdater(std::shared_ptr<PBXObjects> objects_, files::Path sourceRoot_)
    : objects(std::move(objects_)), sourceRoot(std::move(sourceRoot_)) {}

// The map is built locally and moved in only at the end, so a throw from fullPath leaves `groups`
// absent and the next call starts over. Once set, later calls return at once.
void PBXBatchUpdater::buildGroups() {
    if (groups)
        return;
    std::unordered_map<files::Path, std::shared_ptr<PBXGroup>> built;
    // In identifier order, so that when two share a full path the cache keeps the same one on every run.
    for (const ObjectPtr& object : objects->objectsByIdentifier(ObjectKind::PBXGroup)) {
        // The kind filter passed to objectsByIdentifier is what makes this downcast rely on each
        // object being a PBXGroup.
        const auto group = std::static_pointer_cast<PBXGroup>(object);
        // Groups without a place on disk cannot be found by path; the first of a path stays.
        if (auto path = group->fullPath(sourceRoot))
            built.emplace(std::move(*path), group);
    }
    groups = std::move(built);
}

// Same build-once pattern as buildGroups. It stores references rather than objects, so each hit is
// resolved again through `objects` when looked up in addFile.
void PBXBatchUpdater::buildReferences() {
    if (references)
        return;
    std::unordered_map<files::Path, ReferencePtr> built;
    for (const ObjectPtr& object : objects->objectsByIdentifier(ObjectKind::PBXFileReference)) {
        const auto file = std::static_pointer_cast<PBXFileReference>(object);
        if (auto path = file->fullPath(sourceRoot))
            built.emplace(std::move(*path), file->reference());
    }
    references = std::move(built);
}

// Walks components[first..] and adds one group per component below the previous one. Each new
// group is recorded in the cache under the growing full path. For path "/p/src" with components
// {"src","a","b"} and first 1, it makes /p/src/a, then /p/src/b, and returns b. When first equals
// the size, `group` itself comes back.
PBXGroup& PBXBatchUpdater::createGroups(PBXGroup& group, const files::Path& path,
                                        const std::vector<std::string>& components, std::size_t first) {
    PBXGroup* current = &group;
    files::Path key = path;
    for (std::size_t i = first; i < components.size(); ++i) {
        key = key / components[i];
        // addGroup hands back a vector; its last element is taken as the group for this component
        // and the parent for the next one.
        const std::vector<std::shared_ptr<PBXGroup>> made = current->addGroup(components[i]);
        current = made.back().get();
        (*groups)[key] = made.back();
    }
    return *current;
}

std::shared_ptr<PBXFileReference> PBXBatchUpdater::addFile(PBXProject& project, const files::Path& filePath,
                                                           const PBXSourceTree& sourceTree) {
    const files::Path directory = filePath.parent();
    buildGroups();
    // An exact hit on the file's folder needs no new groups.
    if (auto found = groups->find(directory); found != groups->end()) {
        return addFile(*found->second, directory, filePath, sourceTree);
    }

    const std::vector<std::string> components = directory.components();
    // Tries the longest leading part first, so the deepest known group wins. For folder a/b/c with
    // only a/b cached, k=3 misses, k=2 hits, and c is made below a/b. An empty component list
    // skips the loop.
    for (std::size_t k = components.size(); k >= 1; --k) {
        const files::Path prefix = fromComponents(components, 0, k);
        auto found = groups->find(prefix);
        if (found == groups->end())
            continue;
        PBXGroup& group = createGroups(*found->second, prefix, components, k);
        // The folder passed on is the prefix plus the remaining components, which is the full path
        // of the deepest group createGroups just made.
        return addFile(group, prefix / fromComponents(components, k, components.size()), filePath,
                       sourceTree);
    }

    // No known group holds the folder: it goes below the main group.
    if (!project.mainGroupReference)
        throw PBXObjectError::objectNotFound("");
    // Reaching here means no cached group covers any leading part of the folder.
    PBXGroup& mainGroup = project.mainGroupReference->requireObject<PBXGroup>();
    const std::optional<files::Path> mainPath = mainGroup.fullPath(sourceRoot);
    if (!mainPath)
        throw PBXProjError::invalidGroupPath(sourceRoot, mainGroup.path);
    if (directory.isAbsolute()) {
        // An absolute folder's first component is "/", which would become a group named "/" with
        // pieces of empty names; place the folder by its path inside the main group's folder instead.
        const files::Path inside = directory.relative(*mainPath);
        const std::vector<std::string> relative = inside.components();
        // A ".." in the relative form means the folder lies outside the main group's folder, and
        // groups cannot be made for it.
        if (std::find(relative.begin(), relative.end(), "..") != relative.end()) {
            throw PBXProjError::pathIsAbsolute(filePath);
        }
        PBXGroup& group = createGroups(mainGroup, *mainPath, relative, 0);
        return addFile(group, *mainPath / inside, filePath, sourceTree);
    }
    // A relative folder is used component by component from its start, below the main group's full
    // path.
    PBXGroup& group = createGroups(mainGroup, *mainPath, components, 0);
    return addFile(group, *mainPath / directory, filePath, sourceTree);
}

std::shared_ptr<PBXFileReference> PBXBatchUpdater::addFile(PBXGroup& group, const std::string& fileName,
                                                           const PBXSourceTree& sourceTree) {
    const std::optional<files::Path> groupPath = group.fullPath(sourceRoot);
    if (!groupPath)
        throw PBXProjError::invalidGroupPath(sourceRoot, group.path);
    return addFile(group, *groupPath, *groupPath / fileName, sourceTree);
}

std::shared_ptr<PBXFileReference> PBXBatchUpdater::addFile(PBXGroup& group, const files::Path& directory,
                                                           const files::Path& filePath,
                                                           const PBXSourceTree& sourceTree) {
    buildReferences();
    if (auto found = references->find(filePath); found != references->end()) {
        if (auto existing = dynCast<PBXFileReference>(objects->get(*found->second))) {
            // addChildOnce keeps repeated adds of the same file from listing it twice in the
            // group.
            group.addChildOnce(existing->reference());
            return existing;
        }
    }

    std::optional<std::string> path;
    // The stored path depends on the source tree. For filePath /p/src/a.m in folder /p/src,
    // absolute keeps "/p/src/a.m" and group gives "a.m". The other kinds leave the path unset.
    switch (sourceTree.kind()) {
    case PBXSourceTree::Case::absolute:
        path = filePath.string();
        break;
    case PBXSourceTree::Case::sourceRoot:
        path = filePath.relative(sourceRoot).string();
        break;
    case PBXSourceTree::Case::group:
        path = filePath.relative(directory).string();
        break;
    case PBXSourceTree::Case::none:
    case PBXSourceTree::Case::buildProductsDir:
    case PBXSourceTree::Case::sdkRoot:
    case PBXSourceTree::Case::developerDir:
    case PBXSourceTree::Case::custom:
        break;
    }
    auto file = PBXFileReference::forFile(filePath, sourceTree, std::move(path));
    objects->add(file);
    file->parent = group.link();
    (*references)[filePath] = file->reference();
    group.addChildOnce(file->reference());
    return file;
}

} // namespace loomfile
