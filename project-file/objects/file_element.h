// File elements (files, folders and groups of a project) and the anchors their paths start from.
#pragma once

#include "platform/fs/path.h"
#include "project-file/core/fields.h"
#include "project-file/core/plist_entry.h"
#include "project-file/objects/container_item.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace loomfile {

/// The anchor of a file element's path: one of seven fixed anchors, or any other text.
class PBXSourceTree {
public:
    enum class Case : std::uint8_t {
        none,
        absolute,
        group,
        sourceRoot,
        buildProductsDir,
        sdkRoot,
        developerDir,
        custom
    };

    static const PBXSourceTree none;             ///< ""
    static const PBXSourceTree absolute;         ///< "<absolute>"
    static const PBXSourceTree group;            ///< "<group>"
    static const PBXSourceTree sourceRoot;       ///< "SOURCE_ROOT"
    static const PBXSourceTree buildProductsDir; ///< "BUILT_PRODUCTS_DIR"
    static const PBXSourceTree sdkRoot;          ///< "SDKROOT"
    static const PBXSourceTree developerDir;     ///< "DEVELOPER_DIR"
    /// A custom anchor holding exactly `value`, even when it spells one of the fixed anchors.
    static PBXSourceTree custom(std::string value) { return PBXSourceTree(Case::custom, std::move(value)); }

    /// The anchor a project file's text names: a fixed anchor when the text is its written form
    /// exactly (letter case counts), else custom with the text.
    explicit PBXSourceTree(std::string_view value);

    Case kind() const { return case_; }
    /// The text of a custom anchor; empty for the others.
    const std::string& customValue() const { return custom_; }
    /// The written form in a project file.
    std::string_view description() const;

    /// Same case, and for custom the same text.
    friend bool operator==(const PBXSourceTree&, const PBXSourceTree&) = default;

private:
    constexpr explicit PBXSourceTree(Case c) : case_(c) {}
    PBXSourceTree(Case c, std::string value) : case_(c), custom_(std::move(value)) {}

    Case case_;
    std::string custom_;
};

inline const PBXSourceTree PBXSourceTree::none{Case::none};
inline const PBXSourceTree PBXSourceTree::absolute{Case::absolute};
inline const PBXSourceTree PBXSourceTree::group{Case::group};
inline const PBXSourceTree PBXSourceTree::sourceRoot{Case::sourceRoot};
inline const PBXSourceTree PBXSourceTree::buildProductsDir{Case::buildProductsDir};
inline const PBXSourceTree PBXSourceTree::sdkRoot{Case::sdkRoot};
inline const PBXSourceTree PBXSourceTree::developerDir{Case::developerDir};

class PBXFileElement;

/// Parent links are equal when both are empty, or both set and the linked elements are equal.
/// Chains of parents are compared in a loop, whatever their length; links that loop back onto a
/// pair already being compared count as equal, so hand-made parent cycles end.
bool fieldEqual(const std::weak_ptr<PBXFileElement>& a, const std::weak_ptr<PBXFileElement>& b);

/// Base of file references, groups and reference proxies: where an element lies on disk, its editor
/// settings, and the group that holds it.
class PBXFileElement : public PBXContainerItem, public std::enable_shared_from_this<PBXFileElement> {
public:
    static constexpr KindRange kKinds = kinds::fileElements;
    static constexpr std::string_view isa = "PBXFileElement";

    std::optional<PBXSourceTree> sourceTree;
    std::optional<std::string> path;
    std::optional<std::string> name;

    /// What the element is called where others name it: its name, else its path, else nothing.
    const std::optional<std::string>& nameOrPath() const { return name ? name : path; }
    /// The comment of an identifier that names a file element: the element's `nameOrPath()` when
    /// the reference resolves to one (any subclass), else none.
    static std::optional<std::string> referenceComment(const PBXObject& owner,
                                                       const PBXObjectReference& reference);
    std::optional<bool> includeInIndex;
    std::optional<bool> usesTabs;
    std::optional<std::uint64_t> indentWidth;
    std::optional<std::uint64_t> tabWidth;
    std::optional<bool> wrapsLines;
    /// The group whose children hold this element. Never written to a file; empty once the group is
    /// gone. A link does not keep the group alive: the store owns every object.
    std::weak_ptr<PBXFileElement> parent;

    /// A link to this element for another element's `parent`. For an element owned by a shared_ptr
    /// it is an ordinary weak link; for one still being constructed it empties when the element is
    /// destroyed but does not keep it alive while locked.
    std::weak_ptr<PBXFileElement> link();

    /// For a group (or subclass): makes it the parent of each of its resolvable children and
    /// descends into child groups, depth first in child order. An element met a second time in the
    /// same walk (children forming a cycle, or one element listed by two groups) keeps the parent it
    /// was first given and is not descended into again. Anything else does nothing.
    void assignParentToChildren();

    /// Where the element lies on disk, anchored by its source tree; no value for anchors that do not
    /// name a place (none, products, SDK, developer folder, custom). A `group` anchor climbs through
    /// `parent`, or without one finds the element's group through its store.
    /// Throws PBXObjectError::orphaned for a parentless element whose store is gone,
    /// PBXProjError::invalidGroupPath when no group holds a parentless element that is not a main
    /// group or when the climb comes back to an element it has passed (groups in a cycle), and
    /// PBXObjectError::objectNotFound / ::objectsReleased for unresolvable children of a variant group.
    std::optional<files::Path> fullPath(const files::Path& sourceRoot) const;
    /// The same with texts.
    std::optional<std::string> fullPath(const std::string& sourceRoot) const;
    std::optional<std::string> fullPath(const char* sourceRoot) const {
        return fullPath(std::string(sourceRoot));
    }

protected:
    PBXFileElement(ObjectKind kind, std::optional<PBXSourceTree> sourceTree, std::optional<std::string> path,
                   std::optional<std::string> name, std::optional<bool> includeInIndex,
                   std::optional<bool> usesTabs, std::optional<std::uint64_t> indentWidth,
                   std::optional<std::uint64_t> tabWidth, std::optional<bool> wrapsLines);
    PBXFileElement(ObjectKind kind, ObjectDecoder& decoder) : PBXContainerItem(kind, decoder) {}

private:
    // Backs `link()` while no shared_ptr owns the element yet (the children given to a new group).
    std::shared_ptr<void> lifeToken_;
};

// A file element reads its "comments" as every container item does, but never writes them.
template <>
inline constexpr auto fieldsOf<PBXFileElement> = fieldTable(
    std::tuple(rule::optional("comments", &PBXContainerItem::comments).written(Write::never)),
    rule::optional("sourceTree", &PBXFileElement::sourceTree), rule::optional("name", &PBXFileElement::name),
    rule::optional("path", &PBXFileElement::path),
    rule::optional("includeInIndex", &PBXFileElement::includeInIndex),
    rule::optional("usesTabs", &PBXFileElement::usesTabs),
    rule::optional("indentWidth", &PBXFileElement::indentWidth),
    rule::optional("tabWidth", &PBXFileElement::tabWidth),
    rule::optional("wrapsLines", &PBXFileElement::wrapsLines), rule::compared(&PBXFileElement::parent));

} // namespace loomfile
