// Groups, variant groups and version groups: the tree of files a project shows, and adding to it.
#pragma once

#include "platform/fs/path.h"
#include "project-file/objects/file_element.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {

class PBXFileReference;
class PBXVariantGroup;

/// Options of `PBXGroup::addGroup`, a set of flags.
struct GroupAddingOptions {
    std::int64_t rawValue = 0;

    /// New groups get a name but no path, so they add no folder to their children's locations.
    static const GroupAddingOptions withoutFolder;

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(GroupAddingOptions o) const { return (rawValue & o.rawValue) == o.rawValue; }
    constexpr bool isSubset(GroupAddingOptions of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr bool isSuperset(GroupAddingOptions of) const { return of.isSubset(*this); }
    constexpr void insert(GroupAddingOptions o) { rawValue |= o.rawValue; }
    constexpr void remove(GroupAddingOptions o) { rawValue &= ~o.rawValue; }

    friend constexpr GroupAddingOptions operator|(GroupAddingOptions a, GroupAddingOptions b) {
        return {a.rawValue | b.rawValue};
    }
    friend constexpr GroupAddingOptions operator&(GroupAddingOptions a, GroupAddingOptions b) {
        return {a.rawValue & b.rawValue};
    }
    friend constexpr GroupAddingOptions operator^(GroupAddingOptions a, GroupAddingOptions b) {
        return {a.rawValue ^ b.rawValue};
    }
    friend constexpr bool operator==(GroupAddingOptions, GroupAddingOptions) = default;
};

inline constexpr GroupAddingOptions GroupAddingOptions::withoutFolder{1};

/// A group of file elements: file references, further groups, variant and version groups,
/// reference proxies.
class PBXGroup : public PBXFileElement {
public:
    // The one concrete class with subclasses: its class test takes the variant and version groups.
    static constexpr KindRange kKinds = kinds::groups;
    static constexpr std::string_view isa = loomfile::isaName(ObjectKind::PBXGroup);

    /// The children in order (file key "children").
    std::vector<ReferencePtr> childrenReferences;

    /// A new group; it becomes the parent of every given child.
    explicit PBXGroup(const std::vector<PBXFileElement*>& children = {},
                      std::optional<PBXSourceTree> sourceTree = {}, std::optional<std::string> name = {},
                      std::optional<std::string> path = {}, std::optional<bool> includeInIndex = {},
                      std::optional<bool> wrapsLines = {}, std::optional<bool> usesTabs = {},
                      std::optional<std::uint64_t> indentWidth = {},
                      std::optional<std::uint64_t> tabWidth = {});
    explicit PBXGroup(ObjectDecoder& decoder);

    /// The children that resolve to file elements, in order; the others are left out.
    std::vector<PBXFileElement*> children() const;
    /// Replaces the child list with the elements' references; their `parent` is not touched.
    void setChildren(const std::vector<PBXFileElement*>& children);

    /// The first child group (of any group class) whose name is exactly `name`; the path is not consulted.
    PBXGroup* group(std::string_view name) const;
    /// The first child of class PBXFileReference exactly whose name is exactly `name`; a reference
    /// without a name is never found.
    PBXFileReference* file(std::string_view name) const;
    /// Lists the reference last among the children, unless a child has its identifier already.
    void addChildOnce(const ReferencePtr& reference);
    /// The comment of an identifier that names a group: the group's `nameOrPath()` when the
    /// reference resolves to one (any group class), else none.
    static std::optional<std::string> groupComment(const PBXObject& owner,
                                                   const PBXObjectReference& reference);

    // ---- Editing (group_editing.cpp) ----

    /// Makes a chain of new groups from a "/"-separated name (empty pieces included), each the last
    /// child of the one before, the first the last child of this group; returns them outermost
    /// first. Existing groups are never reused. Throws PBXObjectError::orphaned when this group is
    /// in no store.
    std::vector<std::shared_ptr<PBXGroup>> addGroup(const std::string& groupName,
                                                    GroupAddingOptions options = {});
    /// The same with variant groups, which never get a path.
    std::vector<std::shared_ptr<PBXVariantGroup>> addVariantGroup(const std::string& groupName);
    /// Adds the file at `filePath` to this group and gives its reference. With `override`, a
    /// reference of the store whose full path is the file's path is reused (listed here too, its
    /// path made relative to this group) instead of making a new one. Throws
    /// LoomfileEditingError::unexistingFile when `validatePresence` is set and nothing is at the
    /// path, PBXObjectError::orphaned when this group is in no store, and the errors of the full
    /// paths it needs (this group's, each candidate's).
    std::shared_ptr<PBXFileReference> addFile(const files::Path& filePath, const PBXSourceTree& sourceTree,
                                              const files::Path& sourceRoot, bool override = true,
                                              bool validatePresence = true);
    /// One step of `addGroup`: a new group named (and, without withoutFolder, with the path)
    /// `component`, made the last child of the last group of `groups` (or of `group` while `groups`
    /// is empty), added to `objects` and appended to `groups`.
    static void addGroupComponent(std::vector<std::shared_ptr<PBXGroup>>& groups,
                                  const std::string& component, PBXGroup& group, GroupAddingOptions options,
                                  PBXObjects& objects);

protected:
    PBXGroup(ObjectKind kind, const std::vector<PBXFileElement*>& children,
             std::optional<PBXSourceTree> sourceTree, std::optional<std::string> name,
             std::optional<std::string> path, std::optional<bool> includeInIndex,
             std::optional<bool> wrapsLines, std::optional<bool> usesTabs,
             std::optional<std::uint64_t> indentWidth, std::optional<std::uint64_t> tabWidth);
    PBXGroup(ObjectKind kind, ObjectDecoder& decoder) : PBXFileElement(kind, decoder) {}
};

template <>
inline constexpr auto fieldsOf<PBXGroup> =
    fieldTable(fieldsOf<PBXFileElement>,
               rule::defaulted("children", &PBXGroup::childrenReferences, &PBXFileElement::referenceComment));

/// A group whose children are the localised variants of one file; the child named "Base" gives
/// its location on disk.
class PBXVariantGroup : public PBXGroup {
public:
    LOOMFILE_KIND(PBXVariantGroup);

    explicit PBXVariantGroup(const std::vector<PBXFileElement*>& children = {},
                             std::optional<PBXSourceTree> sourceTree = {},
                             std::optional<std::string> name = {}, std::optional<std::string> path = {},
                             std::optional<bool> includeInIndex = {}, std::optional<bool> wrapsLines = {},
                             std::optional<bool> usesTabs = {}, std::optional<std::uint64_t> indentWidth = {},
                             std::optional<std::uint64_t> tabWidth = {});
    explicit PBXVariantGroup(ObjectDecoder& decoder);
};

template <> inline constexpr auto fieldsOf<PBXVariantGroup> = fieldsOf<PBXGroup>;

/// A group whose children are the versions of one versioned file, one of them current.
class XCVersionGroup : public PBXGroup {
public:
    LOOMFILE_KIND(XCVersionGroup);

    /// File key "currentVersion".
    ReferencePtr currentVersionReference;
    std::optional<std::string> versionGroupType;

    explicit XCVersionGroup(const PBXFileReference* currentVersion = nullptr,
                            std::optional<std::string> path = {}, std::optional<std::string> name = {},
                            std::optional<PBXSourceTree> sourceTree = {},
                            std::optional<std::string> versionGroupType = {},
                            const std::vector<PBXFileElement*>& children = {},
                            std::optional<bool> includeInIndex = {}, std::optional<bool> wrapsLines = {},
                            std::optional<bool> usesTabs = {}, std::optional<std::uint64_t> indentWidth = {},
                            std::optional<std::uint64_t> tabWidth = {});
    explicit XCVersionGroup(ObjectDecoder& decoder);

    /// The current version when it resolves to an object of class PBXFileReference exactly.
    PBXFileReference* currentVersion() const;
    void setCurrentVersion(const PBXFileReference* fileReference);
};

template <>
inline constexpr auto fieldsOf<XCVersionGroup> =
    fieldTable(fieldsOf<PBXGroup>,
               rule::optional("currentVersion", &XCVersionGroup::currentVersionReference,
                              &PBXFileElement::referenceComment),
               rule::optional("versionGroupType", &XCVersionGroup::versionGroupType));

} // namespace loomfile
