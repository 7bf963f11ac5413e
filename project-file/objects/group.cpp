// Decoding, lookups and entries of groups, variant groups and version groups.
#include "project-file/objects/group.h"

#include "project-file/core/decoding.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/file_reference.h"

namespace loomfile {

// ---- PBXGroup ----

PBXGroup::PBXGroup(const std::vector<PBXFileElement*>& children, std::optional<PBXSourceTree> sourceTree_,
                   std::optional<std::string> name_, std::optional<std::string> path_,
                   std::optional<bool> includeInIndex_, std::optional<bool> wrapsLines_,
                   std::optional<bool> usesTabs_, std::optional<std::uint64_t> indentWidth_,
                   std::optional<std::uint64_t> tabWidth_)
    : PBXGroup(ObjectKind::PBXGroup, children, std::move(sourceTree_), std::move(name_), std::move(path_),
               includeInIndex_, wrapsLines_, usesTabs_, indentWidth_, tabWidth_) {}

PBXGroup::PBXGroup(ObjectKind kind, const std::vector<PBXFileElement*>& children,
                   std::optional<PBXSourceTree> sourceTree_, std::optional<std::string> name_,
                   std::optional<std::string> path_, std::optional<bool> includeInIndex_,
                   std::optional<bool> wrapsLines_, std::optional<bool> usesTabs_,
                   std::optional<std::uint64_t> indentWidth_, std::optional<std::uint64_t> tabWidth_)
    : PBXFileElement(kind, std::move(sourceTree_), std::move(path_), std::move(name_), includeInIndex_,
                     usesTabs_, indentWidth_, tabWidth_, wrapsLines_),
      childrenReferences(detail::referencesOf(children)) {
    assignParentToChildren();
}

PBXGroup::PBXGroup(ObjectDecoder& decoder) : PBXGroup(ObjectKind::PBXGroup, decoder) {}

PBXGroup::PBXGroup(ObjectKind kind, ObjectDecoder& decoder)
    : PBXFileElement(kind, decoder),
      childrenReferences(
          decoder.decodeReferencesIfPresent("children").value_or(std::vector<ReferencePtr>())) {}

std::vector<PBXFileElement*> PBXGroup::children() const {
    return detail::resolveAll<PBXFileElement>(childrenReferences);
}

void PBXGroup::setChildren(const std::vector<PBXFileElement*>& children) {
    childrenReferences = detail::referencesOf(children);
}

PBXGroup* PBXGroup::group(std::string_view groupName) const {
    for (const ReferencePtr& reference : childrenReferences) {
        auto* child = reference ? reference->resolvedObject<PBXGroup>() : nullptr;
        if (child && child->name && *child->name == groupName)
            return child;
    }
    return nullptr;
}

PBXFileReference* PBXGroup::file(std::string_view fileName) const {
    for (const ReferencePtr& reference : childrenReferences) {
        auto* child = reference ? reference->resolvedExactly<PBXFileReference>() : nullptr;
        if (child && child->name && *child->name == fileName)
            return child;
    }
    return nullptr;
}

PlistDictionary PBXGroup::groupDictionary(std::string_view isaText, std::size_t extra) const {
    PlistDictionary dictionary = fileElementDictionary(isaText, 1 + extra);
    PlistValue::Array children;
    children.reserve(childrenReferences.size());
    for (const ReferencePtr& reference : childrenReferences) {
        if (!reference)
            continue;
        children.emplace_back(CommentedString(
            reference->value(), detail::nameOrPath(reference->resolvedObject<PBXFileElement>())));
    }
    dictionary.appendUnchecked("children", PlistValue(std::move(children)));
    return dictionary;
}

PlistEntry PBXGroup::plistKeyAndValue(const std::string& reference) const {
    return {CommentedString(reference, name ? name : path), PlistValue(groupDictionary(isaName()))};
}

// ---- PBXVariantGroup ----

PBXVariantGroup::PBXVariantGroup(const std::vector<PBXFileElement*>& children,
                                 std::optional<PBXSourceTree> sourceTree_, std::optional<std::string> name_,
                                 std::optional<std::string> path_, std::optional<bool> includeInIndex_,
                                 std::optional<bool> wrapsLines_, std::optional<bool> usesTabs_,
                                 std::optional<std::uint64_t> indentWidth_,
                                 std::optional<std::uint64_t> tabWidth_)
    : PBXGroup(ObjectKind::PBXVariantGroup, children, std::move(sourceTree_), std::move(name_),
               std::move(path_), includeInIndex_, wrapsLines_, usesTabs_, indentWidth_, tabWidth_) {}

PBXVariantGroup::PBXVariantGroup(ObjectDecoder& decoder) : PBXGroup(ObjectKind::PBXVariantGroup, decoder) {}

// ---- XCVersionGroup ----

XCVersionGroup::XCVersionGroup(const PBXFileReference* currentVersion_, std::optional<std::string> path_,
                               std::optional<std::string> name_, std::optional<PBXSourceTree> sourceTree_,
                               std::optional<std::string> versionGroupType_,
                               const std::vector<PBXFileElement*>& children,
                               std::optional<bool> includeInIndex_, std::optional<bool> wrapsLines_,
                               std::optional<bool> usesTabs_, std::optional<std::uint64_t> indentWidth_,
                               std::optional<std::uint64_t> tabWidth_)
    : PBXGroup(ObjectKind::XCVersionGroup, children, std::move(sourceTree_), std::move(name_),
               std::move(path_), includeInIndex_, wrapsLines_, usesTabs_, indentWidth_, tabWidth_),
      currentVersionReference(currentVersion_ ? currentVersion_->reference() : nullptr),
      versionGroupType(std::move(versionGroupType_)) {}

XCVersionGroup::XCVersionGroup(ObjectDecoder& decoder)
    : PBXGroup(ObjectKind::XCVersionGroup, decoder),
      currentVersionReference(decoder.decodeReferenceIfPresent("currentVersion")),
      versionGroupType(decoder.decodeStringIfPresent("versionGroupType")) {}

PBXFileReference* XCVersionGroup::currentVersion() const {
    return currentVersionReference ? currentVersionReference->resolvedExactly<PBXFileReference>() : nullptr;
}

void XCVersionGroup::setCurrentVersion(const PBXFileReference* fileReference) {
    currentVersionReference = fileReference ? fileReference->reference() : nullptr;
}

PlistEntry XCVersionGroup::plistKeyAndValue(const std::string& reference) const {
    PlistDictionary dictionary = groupDictionary(isa, 2);
    if (versionGroupType)
        dictionary.appendUnchecked("versionGroupType", PlistValue(*versionGroupType));
    if (currentVersionReference)
        dictionary.appendUnchecked(
            "currentVersion",
            PlistValue(CommentedString(
                currentVersionReference->value(),
                detail::nameOrPath(currentVersionReference->resolvedObject<PBXFileElement>()))));
    // The key names the versioned bundle by the last component of its path.
    std::optional<std::string> comment;
    if (path) {
        std::string_view rest = *path;
        while (!rest.empty() && rest.back() == '/')
            rest.remove_suffix(1);
        if (!rest.empty()) {
            const std::size_t slash = rest.rfind('/');
            comment = std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
        }
    }
    return {CommentedString(reference, std::move(comment)), PlistValue(std::move(dictionary))};
}

} // namespace loomfile
