// Decoding, lookups and entries of groups, variant groups and version groups.
#include "project-file/objects/group.h"

#include "project-file/core/decoding.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/file_reference.h"

#include <algorithm>

namespace loomfile {

// ---- PBXGroup ----

PBXGroup::PBXGroup(const std::vector<PBXFileElement*>& children, std::optional<PBXSourceTree> sourceTree_,
                   std::optional<std::string> name_, std::optional<std::string> path_,
                   std::optional<bool> includeInIndex_, std::optional<bool> wrapsLines_,
                   std::optional<bool> usesTabs_, std::optional<std::uint64_t> indentWidth_,
                   std::optional<std::uint64_t> tabWidth_)
    : PBXGroup(ObjectKind::PBXGroup, children, std::move(sourceTree_), std::move(name_), std::move(path_),
               includeInIndex_, wrapsLines_, usesTabs_, indentWidth_, tabWidth_) {}

// Shared by all three group classes. The kind passed in decides which class the object reports.
// Children are stored as their references, in the order given.
PBXGroup::PBXGroup(ObjectKind kind, const std::vector<PBXFileElement*>& children,
                   std::optional<PBXSourceTree> sourceTree_, std::optional<std::string> name_,
                   std::optional<std::string> path_, std::optional<bool> includeInIndex_,
                   std::optional<bool> wrapsLines_, std::optional<bool> usesTabs_,
                   std::optional<std::uint64_t> indentWidth_, std::optional<std::uint64_t> tabWidth_)
    : PBXFileElement(kind, std::move(sourceTree_), std::move(path_), std::move(name_), includeInIndex_,
                     usesTabs_, indentWidth_, tabWidth_, wrapsLines_),
      childrenReferences(detail::referencesOf(children)) {
    // This runs before any shared_ptr owns the group, so the links handed to the children come
    // from `link()` as it behaves during construction. Without this call the children would get no
    // parent from this group.
    assignParentToChildren();
}

// Always the plain group kind. Subclasses decode through the protected constructor, which takes
// their own kind.
PBXGroup::PBXGroup(ObjectDecoder& decoder) : PBXFileElement(ObjectKind::PBXGroup, decoder) {
    // Decoding does not set the children's parent links, because assignParentToChildren is not
    // called here.
    readFields(*this, decoder, fieldsOf<PBXGroup>);
}

std::vector<PBXFileElement*> PBXGroup::children() const {
    // References that are null or resolve to something else are dropped, so the result can be
    // shorter than childrenReferences.
    return detail::resolveAll<PBXFileElement>(childrenReferences);
}

void PBXGroup::setChildren(const std::vector<PBXFileElement*>& children) {
    // Unlike the constructor, this does not call assignParentToChildren, so the new children keep
    // whatever parent they had.
    childrenReferences = detail::referencesOf(children);
}

PBXGroup* PBXGroup::group(std::string_view groupName) const {
    for (const ReferencePtr& reference : childrenReferences) {
        // Null entries in the list are skipped rather than dereferenced. The group test also
        // accepts variant and version groups.
        auto* child = reference ? reference->resolvedObject<PBXGroup>() : nullptr;
        // Only the name is compared, so a group known only by its path is never matched, even when
        // that path equals groupName. Among duplicates, the first in child order wins.
        if (child && child->name && *child->name == groupName)
            return child;
    }
    return nullptr;
}

PBXFileReference* PBXGroup::file(std::string_view fileName) const {
    for (const ReferencePtr& reference : childrenReferences) {
        // Only an object whose class is PBXFileReference itself counts; a subclass would not be
        // returned.
        auto* child = reference ? reference->resolvedExactly<PBXFileReference>() : nullptr;
        // A reference without a name is skipped, even when its path equals fileName.
        if (child && child->name && *child->name == fileName)
            return child;
    }
    return nullptr;
}

std::optional<std::string> PBXGroup::groupComment(const PBXObject&, const PBXObjectReference& reference) {
    // Any group class qualifies. A reference that resolves to a file reference, or does not
    // resolve, gives no comment.
    const PBXGroup* group = reference.resolvedObject<PBXGroup>();
    return group ? group->nameOrPath() : std::nullopt;
}

void PBXGroup::addChildOnce(const ReferencePtr& reference) {
    // Children are compared through the references' own equality, not by pointer. Null entries in
    // the list are skipped. `reference` itself must not be null, because it is dereferenced.
    const bool listed = std::any_of(childrenReferences.begin(), childrenReferences.end(),
                                    [&](const ReferencePtr& child) { return child && *child == *reference; });
    // A repeated call leaves the list unchanged. No parent link is set either way.
    if (!listed)
        childrenReferences.push_back(reference);
}

// ---- PBXVariantGroup ----

PBXVariantGroup::PBXVariantGroup(const std::vector<PBXFileElement*>& children,
                                 std::optional<PBXSourceTree> sourceTree_, std::optional<std::string> name_,
                                 std::optional<std::string> path_, std::optional<bool> includeInIndex_,
                                 std::optional<bool> wrapsLines_, std::optional<bool> usesTabs_,
                                 std::optional<std::uint64_t> indentWidth_,
                                 std::optional<std::uint64_t> tabWidth_)
    : PBXGroup(kKinds.first, children, std::move(sourceTree_), std::move(name_), std::move(path_),
               includeInIndex_, wrapsLines_, usesTabs_, indentWidth_, tabWidth_) {}

// Passing its own kind makes the object report PBXVariantGroup even though the group constructor
// decodes it.
PBXVariantGroup::PBXVariantGroup(ObjectDecoder& decoder) : PBXGroup(kKinds.first, decoder) {
    // The variant group's table is the group's table, so this reads the children and the file
    // element keys.
    readFields(*this, decoder, fieldsOf<PBXVariantGroup>);
}

// ---- XCVersionGroup ----

XCVersionGroup::XCVersionGroup(const PBXFileReference* currentVersion_, std::optional<std::string> path_,
                               std::optional<std::string> name_, std::optional<PBXSourceTree> sourceTree_,
                               std::optional<std::string> versionGroupType_,
                               const std::vector<PBXFileElement*>& children,
                               std::optional<bool> includeInIndex_, std::optional<bool> wrapsLines_,
                               std::optional<bool> usesTabs_, std::optional<std::uint64_t> indentWidth_,
                               std::optional<std::uint64_t> tabWidth_)
    : PBXGroup(kKinds.first, children, std::move(sourceTree_), std::move(name_), std::move(path_),
               includeInIndex_, wrapsLines_, usesTabs_, indentWidth_, tabWidth_),
      currentVersionReference(currentVersion_ ? currentVersion_->reference() : nullptr),
      versionGroupType(std::move(versionGroupType_)) {}

XCVersionGroup::XCVersionGroup(ObjectDecoder& decoder) : PBXGroup(kKinds.first, decoder) {
    // The version group table adds currentVersion and versionGroupType to the group's entries.
    readFields(*this, decoder, fieldsOf<XCVersionGroup>);
}

PBXFileReference* XCVersionGroup::currentVersion() const {
    // If the reference does not resolve, or resolves to anything but a plain PBXFileReference, the
    // result is null while currentVersionReference stays set.
    return currentVersionReference ? currentVersionReference->resolvedExactly<PBXFileReference>() : nullptr;
}

void XCVersionGroup::setCurrentVersion(const PBXFileReference* fileReference) {
    // Passing null clears the stored reference.
    currentVersionReference = fileReference ? fileReference->reference() : nullptr;
}

// ---- Registration ----

namespace {

// The key comment of a group's own identifier follows the same rule as a file reference's: name,
// else path.
std::optional<std::string> groupComment(const PBXGroup& group) {
    return group.nameOrPath();
}

std::optional<std::string> variantGroupComment(const PBXVariantGroup& group) {
    return group.nameOrPath();
}

// A version group is named by the last component of its path: the versioned bundle.
std::optional<std::string> versionGroupComment(const XCVersionGroup& group) {
    // Without a path there is no comment, even when the group has a name.
    if (!group.path)
        return std::nullopt;
    std::string_view rest = *group.path;
    // Trailing slashes are stripped first, so "Model.xcdatamodeld/" still gives
    // "Model.xcdatamodeld".
    while (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    // A path made only of slashes, such as "///", gives no comment.
    if (rest.empty())
        return std::nullopt;
    const std::size_t slash = rest.rfind('/');
    // For "Resources/Model.xcdatamodeld" the last slash is at index 9, so the result is
    // "Model.xcdatamodeld". With no slash, the whole remaining text is used.
    return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

// The && stops at the first registration that returns false, and the ones after it are not
// attempted.
const bool registered = registerObjectClass<PBXGroup, &groupComment>() &&
                        registerObjectClass<PBXVariantGroup, &variantGroupComment>() &&
                        registerObjectClass<XCVersionGroup, &versionGroupComment>();

} // namespace

} // namespace loomfile
