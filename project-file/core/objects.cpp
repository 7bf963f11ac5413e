// The object store: 24 dictionaries by class, searched and walked in fixed orders.
#include "project-file/core/objects.h"

#include "project-file/core/identifier_key.h"
#include "project-file/core/linked_equality.h"

#include <algorithm>
#include <cstdint>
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

// The order `forEach` visits the dictionaries in, and so the order `invalidateUUIDs` renews
// identifiers. `completeOrder` appends any kind left out and rejects a duplicate at compile time.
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

// Holds when every entry is a build phase class and the array has as many entries as that range
// has kinds (seven, from PBXCopyFilesBuildPhase to PBXRezBuildPhase).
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

// The constructor is private, so the store is built with `new` inside `make`. `add` calls
// `shared_from_this`, which needs the store to be owned by a shared pointer already, so objects
// are added only after `store` exists.
std::shared_ptr<PBXObjects> PBXObjects::make(const std::vector<ObjectPtr>& objects) {
    std::shared_ptr<PBXObjects> store(new PBXObjects());
    for (const auto& object : objects)
        store->add(object);
    return store;
}

// ---- The flat dictionary ----

std::size_t PBXObjects::Dictionary::position(std::string_view identifier, std::size_t hash) const {
    // The mask works only because capacities are powers of two: they start at 8 and only double or
    // come from `reserve`. The loop ends because the table is never more than half full, so it
    // always holds an empty slot.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        // Comparing the stored hash first means most probes that pass a different key never
        // compare strings. An empty slot means the key is absent, and that slot is also where
        // `put` files it.
        if (!slot.object || (slot.hash == hash && slot.object->uuid() == identifier))
            return i;
    }
}

PBXObjects::Dictionary::~Dictionary() {
    // The table's order is not the order the objects lie in memory. A table too large for a cache
    // releases its objects by address, which for a read is the order they were decoded in, so that
    // the objects, their references and their texts are freed walking forward through memory (the
    // generated 100,000 objects: 85 → 69 ms a read); a small one fetches the next objects ahead
    // while one goes.
    constexpr std::size_t kSortedRelease = 16384;
    if (size_ >= kSortedRelease) {
        std::vector<ObjectPtr> objects;
        objects.reserve(size_);
        for (Slot& slot : slots_)
            if (slot.object)
                objects.push_back(std::move(slot.object));
        // Sorting moves the pointers into address order. `objects` is destroyed at the return and
        // releases them in that order, leaving only empty slots in `slots_`. `std::less` gives a
        // total order even between unrelated pointers.
        std::sort(objects.begin(), objects.end(),
                  [](const ObjectPtr& a, const ObjectPtr& b) { return std::less<>()(a.get(), b.get()); });
        return;
    }
    constexpr std::size_t kAhead = 8;
    constexpr std::size_t kLines = 4;
    // Each step prefetches the first four 64-byte lines (256 bytes) of the object eight slots
    // ahead. An empty slot gives a null pointer and is skipped.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (i + kAhead < slots_.size())
            if (const auto* next = reinterpret_cast<const char*>(slots_[i + kAhead].object.get()))
                for (std::size_t line = 0; line < kLines; ++line)
                    __builtin_prefetch(next + 64 * line);
        slots_[i].object.reset();
    }
}

// Entries are reinserted from their stored hash, so no identifier is hashed again. No key
// comparison is needed, because the keys were already unique in the old table.
void PBXObjects::Dictionary::grow(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.resize(capacity);
    const std::size_t mask = capacity - 1;
    for (Slot& slot : old) {
        if (!slot.object)
            continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].object)
            i = (i + 1) & mask;
        slots_[i] = std::move(slot);
    }
}

// Picks the smallest power of two, at least 8, that keeps `count` objects at most half full. For
// example, count 5 needs 10 slots and gets 16, and count 0 gets 8. The table never shrinks.
void PBXObjects::Dictionary::reserve(std::size_t count) {
    std::size_t capacity = 8;
    while (capacity < 2 * count)
        capacity *= 2;
    if (capacity > slots_.size())
        grow(capacity);
}

// The empty check also covers a table with no slots, where the mask would wrap around and
// `position` would read past the end.
const ObjectPtr* PBXObjects::Dictionary::find(std::string_view identifier) const {
    if (size_ == 0)
        return nullptr;
    const Slot& slot = slots_[position(identifier, hashIdentifier(identifier))];
    return slot.object ? &slot.object : nullptr;
}

void PBXObjects::Dictionary::put(const ObjectPtr& object) {
    // Grows before filing so the table stays at most half full. With 8 slots and 4 objects, the
    // fifth gives 2·5 = 10 > 8 and the table doubles to 16. This also happens when the object only
    // replaces an existing one.
    if (2 * (size_ + 1) > slots_.size())
        grow(slots_.empty() ? 8 : 2 * slots_.size());
    const std::string_view identifier = object->uuid();
    const std::size_t hash = hashIdentifier(identifier);
    Slot& slot = slots_[position(identifier, hash)];
    // A replacement keeps the count. The hash is written again either way.
    if (!slot.object)
        ++size_;
    slot.hash = hash;
    slot.object = object;
}

// Deletion by backward shift: no tombstones, so `position` can keep stopping at the first empty
// slot.
ObjectPtr PBXObjects::Dictionary::take(std::string_view identifier) {
    if (size_ == 0)
        return nullptr;
    std::size_t hole = position(identifier, hashIdentifier(identifier));
    if (!slots_[hole].object)
        return nullptr;
    ObjectPtr taken = std::move(slots_[hole].object);
    --size_;
    // Later slots of the same run move back into the hole unless their home lies after it, so that
    // every probe sequence stays unbroken without markers.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = (hole + 1) & mask; slots_[j].object; j = (j + 1) & mask) {
        const std::size_t home = slots_[j].hash & mask;
        // An entry stays when its home lies cyclically in (hole, j]. With mask 7, hole 2 and j 4:
        // home 3 stays, while home 1 moves into slot 2. When the range wraps, with hole 6 and j 1:
        // homes 7 and 0 stay, while home 3 moves.
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays)
            continue;
        slots_[hole] = std::move(slots_[j]);
        hole = j;
    }
    // The last slot vacated by the shifting is cleared. Its object was already moved away, and
    // this also resets its hash.
    slots_[hole] = Slot{};
    return taken;
}

// ---- The store ----

void PBXObjects::file(const ObjectPtr& object, const std::shared_ptr<PBXObjects>& self) {
    // The reference is pointed at the store before filing, so it is set even when the object
    // replaces another.
    object->reference()->setObjects(self);
    // An object of the same class under the same identifier is replaced.
    dictionaries_[index(object->kind())].put(object);
}

void PBXObjects::add(const ObjectPtr& object) {
    if (!object)
        return;
    std::lock_guard guard(lock_);
    file(object, shared_from_this());
}

void PBXObjects::addAll(const std::vector<ObjectPtr>& objects) {
    std::lock_guard guard(lock_);
    // `shared_from_this` is taken once for the whole batch instead of once per object.
    const std::shared_ptr<PBXObjects> self = shared_from_this();
    for (const ObjectPtr& object : objects)
        if (object)
            file(object, self);
}

ObjectPtr PBXObjects::remove(const PBXObjectReference& reference) {
    std::lock_guard guard(lock_);
    // Only the first match is taken. An object of another class under the same identifier stays in
    // its dictionary.
    for (ObjectKind kind : kLookupOrder)
        if (ObjectPtr removed = dictionaries_[index(kind)].take(reference.value()))
            return removed;
    return nullptr;
}

ObjectPtr PBXObjects::get(std::string_view identifier) const {
    std::lock_guard guard(lock_);
    for (ObjectKind kind : kLookupOrder)
        if (const ObjectPtr* found = dictionaries_[index(kind)].find(identifier))
            return *found;
    return nullptr;
}

ObjectPtr PBXObjects::get(const PBXObjectReference& reference) const {
    return get(std::string_view(reference.value()));
}

// Copies the whole table under the lock. The copies share the objects through shared pointers, and
// the slots can then be read without the lock.
PBXObjects::Dictionary PBXObjects::copy(ObjectKind kind) const {
    std::lock_guard guard(lock_);
    return dictionaries_[index(kind)];
}

std::vector<ObjectPtr> PBXObjects::objects(ObjectKind kind) const {
    std::lock_guard guard(lock_);
    const auto& dictionary = dictionaries_[index(kind)];
    std::vector<ObjectPtr> out;
    out.reserve(dictionary.size());
    dictionary.forEach([&out](const ObjectPtr& object) { out.push_back(object); });
    return out;
}

std::vector<ObjectPtr> PBXObjects::objectsByIdentifier(ObjectKind kind) const {
    // Sorted by keys of the identifiers, so that most comparisons look at no object; identifiers
    // are unique within a class, so the order is strict.
    struct Keyed {
        IdentifierKey key;
        std::string_view identifier;
        const ObjectPtr* object;
    };
    // `all` is not resized after this point, so the object pointers in `keyed` stay valid until
    // `out` is built.
    std::vector<ObjectPtr> all = objects(kind);
    std::vector<Keyed> keyed;
    keyed.reserve(all.size());
    for (const ObjectPtr& object : all) {
        const std::string_view identifier = object->uuid();
        keyed.push_back({IdentifierKey(identifier), identifier, &object});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return IdentifierKey::compare(a.key, a.identifier, b.key, b.identifier) < 0;
    });
    std::vector<ObjectPtr> out;
    out.reserve(all.size());
    for (const Keyed& k : keyed)
        out.push_back(*k.object);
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
    // Room is reserved for the current objects plus the new counts, not for the counts alone.
    for (std::size_t i = 0; i < kObjectKindCount; ++i)
        dictionaries_[i].reserve(dictionaries_[i].size() + counts[i]);
}

// Each class is snapshotted when its turn comes. Objects added to a class after its turn are not
// visited, and removed ones may still be visited.
void PBXObjects::forEach(const std::function<void(PBXObject&)>& body) const {
    for (ObjectKind kind : kWalkOrder) {
        // A snapshot, so that the body may change the store while we walk.
        for (const ObjectPtr& object : objects(kind))
            body(*object);
    }
}

// The string views in `identifiers` point into objects already moved to `out`, which keeps those
// objects alive. For example, with kinds {CopyFiles, Sources} both holding identifier A, only the
// CopyFiles object is kept.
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

// Each store is locked only inside its own `copy`, one at a time, so the two locks are never held
// together.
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
        bool equal = true;
        left.forEach([&](const ObjectPtr& object) {
            // After the first mismatch, `forEach` still runs to the end, but no further lookups or
            // comparisons are made.
            const ObjectPtr* other = equal ? right.find(object->uuid()) : nullptr;
            equal = other && object->isEqual(**other);
        });
        if (!equal)
            return false;
    }
    return true;
}

} // namespace loomfile
