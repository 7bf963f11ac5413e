// The object store: 24 dictionaries by class, searched and walked in fixed orders.
#include "project-file/core/objects.h"

#include "project-file/core/linked_equality.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace loomfile {

namespace {
using K = ObjectKind;

// The fixed orders in which lookups search the dictionaries and walks visit them.
constexpr auto kLookupOrder = completeOrder(std::array{
    K::PBXBuildFile,
    K::PBXAggregateTarget,
    K::PBXLegacyTarget,
    K::PBXContainerItemProxy,
    K::PBXGroup,
    K::XCConfigurationList,
    K::XCBuildConfiguration,
    K::PBXVariantGroup,
    K::PBXTargetDependency,
    K::PBXNativeTarget,
    K::PBXFileReference,
    K::PBXProject,
    K::XCVersionGroup,
    K::PBXReferenceProxy,
    K::PBXCopyFilesBuildPhase,
    K::PBXShellScriptBuildPhase,
    K::PBXResourcesBuildPhase,
    K::PBXFrameworksBuildPhase,
    K::PBXHeadersBuildPhase,
    K::PBXSourcesBuildPhase,
    K::PBXRezBuildPhase,
    K::PBXBuildRule,
    K::XCRemoteSwiftPackageReference,
    K::XCSwiftPackageProductDependency,
});

constexpr auto kWalkOrder = completeOrder(std::array{
    K::PBXBuildFile,
    K::PBXLegacyTarget,
    K::PBXAggregateTarget,
    K::PBXContainerItemProxy,
    K::PBXGroup,
    K::XCConfigurationList,
    K::XCVersionGroup,
    K::XCBuildConfiguration,
    K::PBXVariantGroup,
    K::PBXTargetDependency,
    K::PBXNativeTarget,
    K::PBXFileReference,
    K::PBXProject,
    K::PBXReferenceProxy,
    K::PBXBuildRule,
    K::PBXCopyFilesBuildPhase,
    K::PBXShellScriptBuildPhase,
    K::PBXResourcesBuildPhase,
    K::PBXFrameworksBuildPhase,
    K::PBXHeadersBuildPhase,
    K::PBXSourcesBuildPhase,
    K::PBXRezBuildPhase,
    K::XCRemoteSwiftPackageReference,
    K::XCSwiftPackageProductDependency,
});

static_assert(std::ranges::all_of(PBXObjects::kBuildPhaseMergeOrder,
                                  [](ObjectKind kind) { return kinds::buildPhases.contains(kind); }) &&
                  PBXObjects::kBuildPhaseMergeOrder.size() ==
                      static_cast<std::size_t>(kinds::buildPhases.last) -
                          static_cast<std::size_t>(kinds::buildPhases.first) + 1,
              "the merge order names every build phase class once");

constexpr std::size_t index(ObjectKind kind) {
    return static_cast<std::size_t>(kind);
}
} // namespace

std::shared_ptr<PBXObjects> PBXObjects::make(const std::vector<ObjectPtr>& objects) {
    std::shared_ptr<PBXObjects> store(new PBXObjects());
    for (const auto& object : objects)
        store->add(object);
    return store;
}

void PBXObjects::file(const ObjectPtr& object, const std::shared_ptr<PBXObjects>& self) {
    const ReferencePtr& reference = object->reference();
    reference->setObjects(self);
    // One hash per object: a read files thousands, and a repeated identifier is rare.
    auto [it, inserted] = dictionaries_[index(object->kind())].emplace(Key{reference}, object);
    if (!inserted)
        it->second = object; // the key instance already there stays
}

void PBXObjects::add(const ObjectPtr& object) {
    if (!object)
        return;
    std::lock_guard guard(lock_);
    file(object, shared_from_this());
}

void PBXObjects::addAll(const std::vector<ObjectPtr>& objects) {
    std::lock_guard guard(lock_);
    const std::shared_ptr<PBXObjects> self = shared_from_this();
    for (const ObjectPtr& object : objects)
        if (object)
            file(object, self);
}

ObjectPtr PBXObjects::remove(const PBXObjectReference& reference) {
    std::lock_guard guard(lock_);
    for (ObjectKind kind : kLookupOrder) {
        auto& dictionary = dictionaries_[index(kind)];
        auto it = dictionary.find(std::string_view(reference.value()));
        if (it == dictionary.end())
            continue;
        ObjectPtr removed = std::move(it->second);
        dictionary.erase(it);
        return removed;
    }
    return nullptr;
}

ObjectPtr PBXObjects::get(std::string_view identifier) const {
    std::lock_guard guard(lock_);
    for (ObjectKind kind : kLookupOrder) {
        const auto& dictionary = dictionaries_[index(kind)];
        if (dictionary.empty())
            continue;
        if (auto it = dictionary.find(identifier); it != dictionary.end())
            return it->second;
    }
    return nullptr;
}

ObjectPtr PBXObjects::get(const PBXObjectReference& reference) const {
    return get(std::string_view(reference.value()));
}

PBXObjects::Dictionary PBXObjects::copy(ObjectKind kind) const {
    std::lock_guard guard(lock_);
    return dictionaries_[index(kind)];
}

std::vector<ObjectPtr> PBXObjects::objects(ObjectKind kind) const {
    std::lock_guard guard(lock_);
    const auto& dictionary = dictionaries_[index(kind)];
    std::vector<ObjectPtr> out;
    out.reserve(dictionary.size());
    for (const auto& [key, object] : dictionary)
        out.push_back(object);
    return out;
}

std::vector<ObjectPtr> PBXObjects::objectsByIdentifier(ObjectKind kind) const {
    auto out = objects(kind);
    // Identifiers are unique within a class, so this is a strict order.
    std::sort(out.begin(), out.end(),
              [](const ObjectPtr& a, const ObjectPtr& b) { return a->uuid() < b->uuid(); });
    return out;
}

std::size_t PBXObjects::count(ObjectKind kind) const {
    std::lock_guard guard(lock_);
    return dictionaries_[index(kind)].size();
}

std::size_t PBXObjects::size() const {
    std::lock_guard guard(lock_);
    std::size_t total = 0;
    for (const auto& dictionary : dictionaries_)
        total += dictionary.size();
    return total;
}

void PBXObjects::reserve(const std::array<std::size_t, kObjectKindCount>& counts) {
    std::lock_guard guard(lock_);
    for (std::size_t i = 0; i < kObjectKindCount; ++i)
        dictionaries_[i].reserve(dictionaries_[i].size() + counts[i]);
}

void PBXObjects::forEach(const std::function<void(PBXObject&)>& body) const {
    for (ObjectKind kind : kWalkOrder) {
        // A snapshot, so that the body may change the store while we walk.
        for (const ObjectPtr& object : objects(kind))
            body(*object);
    }
}

std::vector<ObjectPtr> PBXObjects::firstPerIdentifier(std::span<const ObjectKind> kinds) const {
    std::vector<ObjectPtr> out;
    std::unordered_set<std::string_view> identifiers;
    for (ObjectKind kind : kinds)
        for (ObjectPtr& object : objectsByIdentifier(kind))
            if (identifiers.insert(object->uuid()).second)
                out.push_back(std::move(object));
    return out;
}

void PBXObjects::invalidateUUIDs() {
    forEach([](PBXObject& object) { object.reference()->invalidate(); });
}

bool operator==(const PBXObjects& a, const PBXObjects& b) {
    if (&a == &b)
        return true;
    // File elements share their parents and build files their phases: each linked pair once.
    KnownEqualLinks knownLinks;
    for (std::size_t i = 0; i < kObjectKindCount; ++i) {
        auto kind = static_cast<ObjectKind>(i);
        auto left = a.copy(kind);
        auto right = b.copy(kind);
        if (left.size() != right.size())
            return false;
        for (const auto& [key, object] : left) {
            auto it = right.find(std::string_view(key.reference->value()));
            if (it == right.end() || !object->isEqual(*it->second))
                return false;
        }
    }
    return true;
}

} // namespace loomfile
