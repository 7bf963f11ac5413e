// Object identity: references, their repository and the object base class.
#include "project-file/core/object.h"

#include "platform/uuid/uuid.h"
#include "project-file/core/decoding.h"
#include "project-file/core/object_blocks.h"
#include "project-file/core/object_class.h"
#include "project-file/core/objects.h"
#include "project-file/core/plist_entry.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace loomfile {

namespace {
// Builds the identifier of a reference that has none yet: "TEMP_" followed by a fresh UUID; both
// the storeless constructor and invalidate use it, and temporary_ is what marks such identifiers,
// not the prefix.
std::string newTemporaryIdentifier() {
    return "TEMP_" + uuid::uuidString();
}
} // namespace

// ---- PBXObjectReference ----

PBXObjectReference::PBXObjectReference(const std::shared_ptr<PBXObjects>& objects)
    : temporary_(true), value_(newTemporaryIdentifier()), objects_(objects) {}

PBXObjectReference::PBXObjectReference(std::string value, const std::shared_ptr<PBXObjects>& objects)
    : temporary_(false), value_(std::move(value)), objects_(objects) {}

// Tries the cached object first and falls back to the store only when there is none or its kind is
// not accepted. With exact set, the range must begin and end at the object's own kind. A store
// that has gone away gives released; an identifier missing from the store, or an object of the
// wrong kind, gives notFound.
PBXObject* PBXObjectReference::resolve(KindRange kinds, bool exact, Failure& failure) const noexcept {
    failure = Failure::none;
    auto accept = [kinds, exact](const PBXObject& o) {
        return exact ? kinds.first == o.kind() && kinds.last == o.kind() : kinds.contains(o.kind());
    };
    if (PBXObject* cached = object(); cached && accept(*cached))
        return cached;
    auto store = objects_.lock();
    if (!store) {
        failure = Failure::released;
        return nullptr;
    }
    auto found = store->get(value_);
    if (!found || !accept(*found)) {
        failure = Failure::notFound;
        return nullptr;
    }
    // Every resolving thread stores the same object, so which write wins does not matter.
    const_cast<PBXObjectReference*>(this)->setObject(found.get());
    return found.get();
}

PBXObject* PBXObjectReference::resolvedObject(KindRange kinds) const noexcept {
    Failure failure;
    return resolve(kinds, false, failure);
}

PBXObject& PBXObjectReference::requireObject(KindRange kinds) const {
    Failure failure;
    if (PBXObject* object = resolve(kinds, false, failure))
        return *object;
    // throwFailure never returns, so no return is needed after it.
    throwFailure(failure);
}

// Any failure other than released, including none, is reported as objectNotFound with this
// reference's identifier.
void PBXObjectReference::throwFailure(Failure failure) const {
    if (failure == Failure::released)
        throw PBXObjectError::objectsReleased();
    throw PBXObjectError::objectNotFound(value_);
}

// The store is keyed by identifier, so the object is taken out under the old value before value_
// changes and added back under the new one. The removed pointer keeps the object alive in between.
// If the object was not filed, or the store has gone, only the identifier and temporariness
// change.
void PBXObjectReference::refile(std::string value, bool temporary) {
    auto store = objects_.lock();
    ObjectPtr removed = store ? store->remove(*this) : nullptr;
    value_ = std::move(value);
    temporary_ = temporary;
    if (removed) {
        if (auto still = objects_.lock())
            still->add(removed);
    }
}

void PBXObjectReference::fix(std::string value) {
    refile(std::move(value), false);
}

void PBXObjectReference::invalidate() {
    refile(newTemporaryIdentifier(), true);
}

std::shared_ptr<PBXObjectReference> PBXObjectReference::copy() const {
    // The copy gets no store, and its object link stays null, so it resolves to nothing until
    // setObjects is called.
    auto copied = std::make_shared<PBXObjectReference>(value_, nullptr);
    copied->temporary_ = temporary_;
    return copied;
}

// ---- PBXObjectReferenceRepository ----

std::size_t hashIdentifier(std::string_view text) noexcept {
    // Eight bytes at a time, each word mixed by a multiply; the tail is folded in by bytes.
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    // Seeding with the length keeps "a" and "a\0" apart, since the tail is padded with zero bytes.
    // A 24-character identifier takes three full words, and its empty tail of 0 is still mixed in.
    std::uint64_t h = text.size() * kMul;
    const char* p = text.data();
    std::size_t n = text.size();
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kMul;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    std::uint64_t tail = 0;
    for (std::size_t i = 0; i < n; ++i)
        tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    h = (h ^ tail) * kMul;
    // A multiply carries a difference only upwards, and identifiers that count up differ in their
    // last bytes; the finish spreads every bit over the low ones that pick a table slot.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

// Linear probing from hash & mask, ending at the first empty slot; the table is at most half full,
// so a probe always meets one. A match needs equal length and equal inline head. Only identifiers
// longer than 24 bytes are also compared in full against seededText_.
std::size_t PBXObjectReferenceRepository::findSeeded(std::string_view identifier, std::size_t hash) const {
    if (slots_.empty())
        return 0;
    const std::size_t mask = slots_.size() - 1;
    const std::size_t head = std::min(identifier.size(), kInlineIdentifier);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.index == 0)
            return 0;
        if (slot.length == identifier.size() && std::memcmp(slot.head, identifier.data(), head) == 0 &&
            (identifier.size() <= kInlineIdentifier || seededIdentifier(slot.index) == identifier))
            return slot.index;
    }
}

// Checks for no duplicates; seed calls findSeeded first. The index is 1-based, so 0 can mark an
// empty slot.
void PBXObjectReferenceRepository::insertSeeded(std::size_t index, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].index != 0)
        i = (i + 1) & mask;
    const std::string_view identifier = seededIdentifier(index);
    Slot& slot = slots_[i];
    std::memcpy(slot.head, identifier.data(), std::min(identifier.size(), kInlineIdentifier));
    slot.length = static_cast<std::uint32_t>(identifier.size());
    slot.index = static_cast<std::uint32_t>(index);
}

// Seeded identifiers are found without the lock. All others go through the mutex-guarded map,
// whose transparent hash lets find take the string_view without building a string. A reference
// made here is kept, so later calls with the same text return it.
ReferencePtr PBXObjectReferenceRepository::getOrCreate(std::string_view reference,
                                                       const std::shared_ptr<PBXObjects>& objects) {
    if (std::size_t index = findSeeded(reference, hashIdentifier(reference)))
        return seeded_[index - 1];
    std::lock_guard guard(lock_);
    auto it = references_.find(reference);
    if (it != references_.end())
        return it->second;
    auto made = std::make_shared<PBXObjectReference>(std::string(reference), objects);
    references_.emplace(std::string(reference), made);
    return made;
}

void PBXObjectReferenceRepository::seed(const std::vector<std::string_view>& identifiers,
                                        const std::shared_ptr<PBXObjects>& objects) {
    // Seeding happens before anything else uses the repository, so the table needs no lock.
    const bool first = seeded_.empty() && references_.empty();
    // Smallest power of two from 16 up that is at least twice the entry count. For 100 new
    // identifiers and none before: 16, 32, 64, 128, then 256, since 128 < 200.
    std::size_t capacity = 16;
    while (capacity < 2 * (seeded_.size() + identifiers.size()))
        capacity *= 2;
    // The mask changes with the capacity, so every earlier slot is hashed again into the new
    // table.
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    for (const Slot& slot : old)
        if (slot.index != 0)
            insertSeeded(slot.index, hashIdentifier(seededIdentifier(slot.index)));
    seeded_.reserve(seeded_.size() + identifiers.size());
    seededStart_.reserve(seededStart_.size() + identifiers.size());
    std::size_t bytes = seededText_.size();
    for (std::string_view id : identifiers)
        bytes += id.size();
    seededText_.reserve(bytes);
    // One block pool serves this whole batch; each reference made through the allocator holds the
    // pool.
    const BlockAllocator<PBXObjectReference> allocator(std::make_shared<ObjectBlocks>(identifiers.size()));
    // The slots of a large file's table lie all over memory: those of the identifiers a little
    // ahead are fetched while this one is filed.
    constexpr std::size_t kAhead = 8;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = 0; k < identifiers.size(); ++k) {
        if (k + kAhead < identifiers.size())
            __builtin_prefetch(&slots_[hashIdentifier(identifiers[k + kAhead]) & mask]);
        const std::string_view id = identifiers[k];
        const std::size_t hash = hashIdentifier(id);
        // A repeated identifier keeps its first reference and adds nothing. That makes seeded_
        // shorter than the list, which later clears seededInOrder_.
        if (findSeeded(id, hash))
            continue;
        seeded_.push_back(std::allocate_shared<PBXObjectReference>(allocator, std::string(id), objects));
        seededText_.append(id);
        // seededStart_ gains the end of this identifier. With index = seeded_.size(),
        // seededIdentifier reads the text between seededStart_[index-1] and seededStart_[index].
        seededStart_.push_back(seededText_.size());
        insertSeeded(seeded_.size(), hash);
    }
    // Positions match the caller's list only for a first seeding with no duplicates.
    seededInOrder_ = first && seeded_.size() == identifiers.size();
}

std::size_t PBXObjectReferenceRepository::size() const {
    std::lock_guard guard(lock_);
    return seeded_.size() + references_.size();
}

// ---- PBXObject ----

PBXObject::PBXObject(ObjectKind kind) : kind_(kind), reference_(std::make_shared<PBXObjectReference>()) {
    // Sets the cache at once, so resolve finds the object without a store.
    reference_->setObject(this);
}

PBXObject::PBXObject(ObjectKind kind, ObjectDecoder& decoder)
    : kind_(kind), reference_(decoder.ownReference()) {
    // The decoder's reference may already be shared by other objects that name this identifier;
    // setting the link lets their resolves hit the cache.
    reference_->setObject(this);
}

PBXObject::~PBXObject() {
    // The reference outlives us when others share it; it must not keep pointing here.
    PBXObject* self = this;
    // Clears the link only while it still points here, leaving alone a reference that has since
    // been given to another object.
    reference_->object_.compare_exchange_strong(self, nullptr);
}

namespace {
/// The class of an object's kind. An object exists only once its class's code is linked in, and
/// that code registers the class, so a missing class is a fault of the program.
const ObjectClass& classOf(const PBXObject& object) {
    // objectClass returns null for any kind whose class registered no decode function.
    if (const ObjectClass* description = objectClass(object.kind()))
        return *description;
    std::fprintf(stderr, "Unhandled PBXObject type for %s, which only a fault of the program can cause\n",
                 std::string(object.isaName()).c_str());
    std::abort();
}
} // namespace

// Equality goes through the class's registered comparison; isEqual is virtual so that tests can
// substitute their own objects.
bool PBXObject::isEqual(const PBXObject& other) const {
    return classOf(*this).equal(*this, other);
}

static_assert(PlistSerializable<PBXObject>);

PlistEntry PBXObject::plistEntry(const std::string& reference) const {
    return classOf(*this).entry(*this, reference);
}

void PBXObject::writeEntry(std::string& out, const std::string& reference, bool multiline,
                           const std::optional<std::string>* keyComment) const {
    classOf(*this).write(*this, reference, keyComment, multiline, out);
}

} // namespace loomfile
