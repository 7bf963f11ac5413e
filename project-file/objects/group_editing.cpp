// Adding groups, variant groups and files to a group.
#include "project-file/core/errors.h"
#include "project-file/core/objects.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"

#include <algorithm>

namespace loomfile {

namespace {

/// Calls `body` for each piece of a "/"-separated name, empty pieces included.
template <class Body> void forEachPiece(const std::string& text, Body body) {
    // Each slash ends one piece and the search resumes just past it, so "a//b" yields "a", "" and
    // "b", and an empty text still yields one empty piece.
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        if (slash == std::string::npos) {
            // The text after the last slash is always delivered, even when empty, so "a/" yields
            // "a" and then "".
            body(text.substr(start));
            return;
        }
        body(text.substr(start, slash - start));
        start = slash + 1;
    }
}

/// Makes `element` the last child of `container` and files it in the store.
void adopt(PBXGroup& container, const std::shared_ptr<PBXGroup>& element, PBXObjects& objects) {
    // The element points back to its container, the container lists it after any existing
    // children, and the store files it, so the element can be reached from either side and by
    // identifier.
    element->parent = container.link();
    container.childrenReferences.push_back(element->reference());
    objects.add(element);
}

// True when any child reference equals `reference`; null entries in the children list are passed
// over rather than dereferenced.
bool lists(const PBXGroup& group, const PBXObjectReference& reference) {
    return std::any_of(group.childrenReferences.begin(), group.childrenReferences.end(),
                       [&](const ReferencePtr& child) { return child && *child == reference; });
}

/// The last non-empty piece of a "/"-separated path, or empty when it has none.
std::string_view lastPiece(std::string_view path) {
    // Trailing slashes are trimmed first, so "src/a.c/" gives "a.c", "///" gives an empty view,
    // and "a.c" with no slash is returned whole.
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

void PBXGroup::addGroupComponent(std::vector<std::shared_ptr<PBXGroup>>& groups, const std::string& component,
                                 PBXGroup& group, GroupAddingOptions options, PBXObjects& objects) {
    // Each piece nests inside the group made for the previous piece, or inside `group` for the
    // first, so "a/b" puts b inside a and a inside `group`.
    PBXGroup& container = groups.empty() ? group : *groups.back();
    std::optional<std::string> folder;
    // Unless withoutFolder is set, the piece doubles as the new group's folder value as well as
    // its name.
    if (!options.contains(GroupAddingOptions::withoutFolder))
        folder = component;
    auto made = std::make_shared<PBXGroup>(std::vector<PBXFileElement*>{}, PBXSourceTree::group, component,
                                           std::move(folder));
    adopt(container, made, objects);
    // `groups` keeps every group made so far, outermost first, which is what the caller gets back.
    groups.push_back(std::move(made));
}

std::vector<std::shared_ptr<PBXGroup>> PBXGroup::addGroup(const std::string& groupName,
                                                          GroupAddingOptions options) {
    auto store = detail::requireStore(*this);
    std::vector<std::shared_ptr<PBXGroup>> groups;
    // Every piece, empty ones included, becomes its own group, so "a//b" makes three nested
    // groups, the middle one named "".
    forEachPiece(groupName,
                 [&](std::string piece) { addGroupComponent(groups, piece, *this, options, *store); });
    return groups;
}

std::vector<std::shared_ptr<PBXVariantGroup>> PBXGroup::addVariantGroup(const std::string& groupName) {
    auto store = detail::requireStore(*this);
    std::vector<std::shared_ptr<PBXVariantGroup>> groups;
    forEachPiece(groupName, [&](std::string piece) {
        // Same nesting as addGroup, but a variant group takes only a name and there is no folder
        // option.
        PBXGroup& container = groups.empty() ? *this : *groups.back();
        auto made = std::make_shared<PBXVariantGroup>(std::vector<PBXFileElement*>{}, PBXSourceTree::group,
                                                      std::move(piece));
        adopt(container, made, *store);
        groups.push_back(std::move(made));
    });
    return groups;
}

std::shared_ptr<PBXFileReference> PBXGroup::addFile(const files::Path& filePath,
                                                    const PBXSourceTree& sourceTree_,
                                                    const files::Path& sourceRoot, bool override,
                                                    bool validatePresence) {
    auto store = detail::requireStore(*this);
    // Presence is checked only when asked for, and the throw happens before the store or any group
    // is touched.
    if (validatePresence && !filePath.exists())
        throw LoomfileEditingError::unexistingFile(filePath);

    // When this group has no full path, every group-relative path computed below is nullopt.
    const std::optional<files::Path> groupPath = fullPath(sourceRoot);
    const std::string fileName = filePath.lastComponent();
    auto relativeToGroup = [&]() -> std::optional<std::string> {
        if (!groupPath)
            return std::nullopt;
        return filePath.relative(*groupPath).string();
    };

    // With override, the first stored file reference whose full path matches `filePath` as text is
    // reused and no new reference is made.
    if (override) {
        for (const auto& candidate : store->fileReferences()) {
            // A candidate with a path must end in the file's name before its full path is worth computing.
            if (candidate->path) {
                const std::string_view last = lastPiece(*candidate->path);
                // This filter only skips candidates; a candidate without a path still goes on to
                // the full comparison below.
                if (last.empty() || last != fileName)
                    continue;
            }
            const auto candidatePath = candidate->fullPath(sourceRoot);
            if (!candidatePath || candidatePath->string() != filePath.string())
                continue;
            // A reused reference that this group does not list yet gets its path rewritten
            // relative to this group and is appended; one already listed is returned unchanged.
            if (!lists(*this, *candidate->reference())) {
                candidate->path = relativeToGroup();
                childrenReferences.push_back(candidate->reference());
            }
            return candidate;
        }
    }

    std::optional<std::string> referencePath;
    // Absolute, SDK and developer trees store the whole path, the group tree stores it relative to
    // this group, the source-root tree stores it relative to `sourceRoot`, and the other kinds
    // store no path.
    switch (sourceTree_.kind()) {
    case PBXSourceTree::Case::absolute:
    case PBXSourceTree::Case::sdkRoot:
    case PBXSourceTree::Case::developerDir:
        referencePath = filePath.string();
        break;
    case PBXSourceTree::Case::group:
        referencePath = relativeToGroup();
        break;
    case PBXSourceTree::Case::sourceRoot:
        referencePath = filePath.relative(sourceRoot).string();
        break;
    case PBXSourceTree::Case::none:
    case PBXSourceTree::Case::buildProductsDir:
    case PBXSourceTree::Case::custom:
        break;
    }

    // The new reference is filed in the store, given this group as parent, then listed through
    // addChildOnce.
    auto made = PBXFileReference::forFile(filePath, sourceTree_, std::move(referencePath));
    store->add(made);
    made->parent = link();
    addChildOnce(made->reference());
    return made;
}

} // namespace loomfile
