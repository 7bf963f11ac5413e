// Source trees, and the decoding, entry, parents and full paths of file elements.
#include "project-file/objects/file_element.h"

#include "project-file/core/decoding.h"
#include "project-file/core/errors.h"
#include "project-file/core/linked_equality.h"
#include "project-file/core/object_class.h"
#include "project-file/core/objects.h"
#include "project-file/objects/group.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace loomfile {

std::optional<std::string> PBXFileElement::referenceComment(const PBXObject&,
                                                            const PBXObjectReference& reference) {
    const PBXFileElement* element = reference.resolvedObject<PBXFileElement>();
    return element ? element->nameOrPath() : std::nullopt;
}

// ---- PBXSourceTree ----

namespace {
// The written forms of the fixed anchors, in the order reading tries them.
constexpr std::array<std::pair<PBXSourceTree::Case, std::string_view>, 7> kWrittenForms = {{
    {PBXSourceTree::Case::none, ""},
    {PBXSourceTree::Case::absolute, "<absolute>"},
    {PBXSourceTree::Case::group, "<group>"},
    {PBXSourceTree::Case::sourceRoot, "SOURCE_ROOT"},
    {PBXSourceTree::Case::buildProductsDir, "BUILT_PRODUCTS_DIR"},
    {PBXSourceTree::Case::sdkRoot, "SDKROOT"},
    {PBXSourceTree::Case::developerDir, "DEVELOPER_DIR"},
}};
} // namespace

PBXSourceTree::PBXSourceTree(std::string_view value) : case_(Case::custom) {
    for (const auto& [c, written] : kWrittenForms) {
        if (value == written) {
            case_ = c;
            return;
        }
    }
    custom_ = std::string(value);
}

std::string_view PBXSourceTree::description() const {
    switch (case_) {
    case Case::none:
    case Case::absolute:
    case Case::group:
    case Case::sourceRoot:
    case Case::buildProductsDir:
    case Case::sdkRoot:
    case Case::developerDir:
        return kWrittenForms[static_cast<std::size_t>(case_)].second;
    case Case::custom:
        return custom_;
    }
    return {};
}

// ---- Parent links ----

bool fieldEqual(const std::weak_ptr<PBXFileElement>& a, const std::weak_ptr<PBXFileElement>& b) {
    auto left = a.lock();
    auto right = b.lock();
    if (!left || !right)
        return !left && !right;
    // Comparing two parents compares their parents in turn, up chains as long as a file makes them.
    return linkedObjectsEqual(std::move(left), std::move(right));
}

// ---- PBXFileElement ----

PBXFileElement::PBXFileElement(ObjectKind kind, std::optional<PBXSourceTree> sourceTree_,
                               std::optional<std::string> path_, std::optional<std::string> name_,
                               std::optional<bool> includeInIndex_, std::optional<bool> usesTabs_,
                               std::optional<std::uint64_t> indentWidth_,
                               std::optional<std::uint64_t> tabWidth_, std::optional<bool> wrapsLines_)
    : PBXContainerItem(kind), sourceTree(std::move(sourceTree_)), path(std::move(path_)),
      name(std::move(name_)), includeInIndex(includeInIndex_), usesTabs(usesTabs_), indentWidth(indentWidth_),
      tabWidth(tabWidth_), wrapsLines(wrapsLines_) {
    // Groups assign their children's parents in their own constructors, once the children are stored.
}

std::weak_ptr<PBXFileElement> PBXFileElement::link() {
    std::weak_ptr<PBXFileElement> owned = weak_from_this();
    if (!owned.expired())
        return owned;
    // Not owned by a shared_ptr (yet): link through a token that dies with the element. The
    // aliasing constructor leaves enable_shared_from_this alone, so a later make_shared still
    // takes ownership as usual.
    if (!lifeToken_)
        lifeToken_ = std::make_shared<char>();
    return std::shared_ptr<PBXFileElement>(lifeToken_, this);
}

namespace {
/// The elements a walk has met: open addressing over their addresses, with no node per element.
class PointerSet {
public:
    /// False when the element was there already.
    bool insert(const void* element) {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = spread(element) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == element)
                return false;
            if (!slots_[i]) {
                slots_[i] = element;
                ++count_;
                return true;
            }
        }
    }

private:
    static std::size_t spread(const void* element) {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(element) >> 4) * 0x9E3779B97F4A7C15ull >> 17);
    }
    void grow() {
        std::vector<const void*> old(std::max<std::size_t>(64, 2 * slots_.size()), nullptr);
        old.swap(slots_);
        count_ = 0;
        for (const void* element : old)
            if (element)
                insert(element);
    }
    std::vector<const void*> slots_;
    std::size_t count_ = 0;
};
} // namespace

void PBXFileElement::assignParentToChildren() {
    auto* root = dynCast<PBXGroup>(this);
    if (!root || root->childrenReferences.empty())
        return;

    // Depth first in child order, without recursion; each element is given a parent once per walk,
    // so children that loop back to a group already walked cannot walk for ever.
    struct Frame {
        PBXGroup* group;
        std::weak_ptr<PBXFileElement> link;
        std::size_t next;
    };
    PointerSet visited;
    visited.insert(root);
    std::vector<Frame> stack;
    stack.push_back({root, root->link(), 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.group->childrenReferences.size()) {
            stack.pop_back();
            continue;
        }
        const ReferencePtr& reference = frame.group->childrenReferences[frame.next++];
        PBXFileElement* child = reference ? reference->resolvedObject<PBXFileElement>() : nullptr;
        if (!child || !visited.insert(child))
            continue;
        child->parent = frame.link;
        if (auto* group = dynCast<PBXGroup>(child); group && !group->childrenReferences.empty()) {
            std::weak_ptr<PBXFileElement> groupLink = group->link();
            stack.push_back({group, std::move(groupLink), 0}); // `frame` is not used past this point
        }
    }
}

namespace {

/// The part an element adds to its base folder: its path, or for a variant group the path of its
/// child named "Base". Null for none.
const std::string* ownPart(const PBXFileElement& element) {
    if (!isExactly<PBXVariantGroup>(element))
        return element.path ? &*element.path : nullptr;
    const auto* variantGroup = element.reference()->resolvedObject<PBXVariantGroup>();
    if (!variantGroup)
        return nullptr;
    const std::string* basePath = nullptr;
    bool found = false;
    // Every child must resolve, even after "Base" has been found.
    for (const ReferencePtr& reference : variantGroup->childrenReferences) {
        if (!reference)
            continue;
        const auto& child = reference->requireObject<PBXFileElement>();
        if (!found && child.name && *child.name == "Base") {
            found = true;
            basePath = child.path ? &*child.path : nullptr;
        }
    }
    return basePath;
}

/// Joins `rhs` onto the path text `base` as the file-path type joins (an absolute right side
/// replaces the base, an empty one adds nothing), in place, so that a deep climb does not copy the
/// growing text once per level.
void appendJoined(std::string& base, std::string_view rhs) {
    if (rhs.empty())
        return;
    if (rhs.front() == '/' || base.empty()) {
        base.assign(rhs);
        return;
    }
    if (base.back() != '/')
        base.push_back('/');
    base.append(rhs);
}

/// What one full-path computation learns from a store, taken at most once per computation.
class StoreView {
public:
    explicit StoreView(std::shared_ptr<PBXObjects> store) : store_(std::move(store)) {}
    const PBXObjects* store() const { return store_.get(); }

    bool isMainGroup(const PBXFileElement& element) {
        if (!projectsTaken_) {
            projects_ = store_->objects(ObjectKind::PBXProject);
            projectsTaken_ = true;
        }
        for (const auto& project : projects_) {
            // The project class lies above this folder; its main group is read through its table.
            const ReferencePtr* mainGroupReference = referenceField(*project, "mainGroup");
            if (!mainGroupReference || !*mainGroupReference)
                continue;
            const auto* mainGroup = (*mainGroupReference)->resolvedObject<PBXGroup>();
            if (mainGroup && (mainGroup == &element || mainGroup->isEqual(element)))
                return true;
        }
        return false;
    }

    /// A group of class PBXGroup exactly that lists the element among its children, or null.
    const PBXGroup* container(const PBXFileElement& element) {
        if (!groupsTaken_) {
            groups_ = store_->objects(ObjectKind::PBXGroup);
            groupsTaken_ = true;
        }
        const std::string& identifier = element.uuid();
        // A single question is answered by one scan; a climb through several parentless groups
        // builds an index so that it stays linear in the number of children.
        if (++questions_ == 1) {
            for (const auto& object : groups_) {
                const auto& group = static_cast<const PBXGroup&>(*object);
                for (const ReferencePtr& child : group.childrenReferences)
                    if (child && (child == element.reference() || child->value() == identifier))
                        return &group;
            }
            return nullptr;
        }
        if (questions_ == 2) {
            for (const auto& object : groups_) {
                const auto& group = static_cast<const PBXGroup&>(*object);
                for (const ReferencePtr& child : group.childrenReferences)
                    if (child)
                        index_.emplace(std::string_view(child->value()), &group);
            }
        }
        auto it = index_.find(std::string_view(identifier));
        return it == index_.end() ? nullptr : it->second;
    }

private:
    std::shared_ptr<PBXObjects> store_;
    bool projectsTaken_ = false;
    bool groupsTaken_ = false;
    std::vector<ObjectPtr> projects_;
    std::vector<ObjectPtr> groups_;
    int questions_ = 0;
    std::unordered_map<std::string_view, const PBXGroup*> index_;
};

} // namespace

std::optional<files::Path> PBXFileElement::fullPath(const files::Path& sourceRoot) const {
    // The climb from the element to the element that fixes the base folder. Each step remembers
    // whether it came through `parent` (a base without a full path then falls back to the source
    // root) or through the store (the element then has no full path either).
    struct Step {
        const PBXFileElement* element;
        bool throughParent;
    };
    std::vector<Step> steps;
    std::vector<std::shared_ptr<PBXFileElement>> heldParents; // keeps locked parents for the walk
    std::unordered_set<const PBXFileElement*> passedSet;      // used once the climb is long
    std::optional<StoreView> view;

    auto passed = [&](const PBXFileElement* element) {
        if (steps.size() <= 16) {
            return std::any_of(steps.begin(), steps.end(),
                               [&](const Step& s) { return s.element == element; });
        }
        if (passedSet.empty())
            for (const Step& s : steps)
                passedSet.insert(s.element);
        return passedSet.count(element) > 0;
    };
    auto climb = [&](const PBXFileElement* element, bool throughParent) {
        steps.push_back({element, throughParent});
        if (!passedSet.empty())
            passedSet.insert(element);
    };

    std::optional<std::string> base; // a path text, grown in place on the way down
    const PBXFileElement* current = this;
    for (;;) {
        if (!steps.empty() && passed(current))
            throw PBXProjError::invalidGroupPath(sourceRoot, current->path);
        if (!current->sourceTree)
            break;
        const PBXSourceTree::Case anchor = current->sourceTree->kind();
        if (anchor == PBXSourceTree::Case::absolute) {
            if (current->path)
                base = *current->path;
            break;
        }
        if (anchor == PBXSourceTree::Case::sourceRoot) {
            if (current->path)
                base = (sourceRoot / std::string_view(*current->path)).string();
            break;
        }
        if (anchor != PBXSourceTree::Case::group)
            break;

        if (auto parentElement = current->parent.lock()) {
            climb(current, true);
            current = parentElement.get();
            heldParents.push_back(std::move(parentElement));
            continue;
        }
        auto store = current->reference()->objects();
        if (!store)
            throw PBXObjectError::orphaned(std::string(current->isaName()), current->uuid());
        if (!view || view->store() != store.get())
            view.emplace(std::move(store));
        if (view->isMainGroup(*current)) {
            base = (current->path ? sourceRoot / std::string_view(*current->path) : sourceRoot).string();
            break;
        }
        const PBXGroup* group = view->container(*current);
        if (!group)
            throw PBXProjError::invalidGroupPath(sourceRoot, current->path);
        climb(current, false);
        current = group;
    }

    // Back down: each element adds its own part to the base it found.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (!base) {
            if (!step->throughParent)
                continue;
            base = sourceRoot.string();
        }
        if (const std::string* own = ownPart(*step->element))
            appendJoined(*base, *own);
    }
    if (!base)
        return std::nullopt;
    return files::Path(std::move(*base));
}

std::optional<std::string> PBXFileElement::fullPath(const std::string& sourceRoot) const {
    auto result = fullPath(files::Path(sourceRoot));
    if (!result)
        return std::nullopt;
    return result->string();
}

} // namespace loomfile
