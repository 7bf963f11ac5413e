// The object base class, object references and the reference repository of a project file.
#pragma once

#include "project-file/core/object_error.h"
#include "project-file/core/object_kind.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace loomfile {

class PBXObject;
class PBXObjects;
class ObjectDecoder;
class CommentedString;
class PlistValue;

/// A class test in resolution: T with its subclasses (the default), or T exactly.
template <class T> bool isA(const PBXObject& object);
template <class T> bool isExactly(const PBXObject& object);

/// A pointer from one object to another by identifier. Shared: every holder of one identifier
/// read from a file holds the same instance. Links to the store and to the object do not own them:
/// the store link empties when the store goes away, the object link when the object does.
class PBXObjectReference {
public:
    /// A new temporary reference: "TEMP_" and a new UUID.
    explicit PBXObjectReference(const std::shared_ptr<PBXObjects>& objects = nullptr);
    /// A reference to an identifier read from a file.
    PBXObjectReference(std::string value, const std::shared_ptr<PBXObjects>& objects);
    PBXObjectReference(const PBXObjectReference&) = delete;
    PBXObjectReference& operator=(const PBXObjectReference&) = delete;

    bool temporary() const { return temporary_; }
    const std::string& value() const { return value_; }

    std::shared_ptr<PBXObjects> objects() const { return objects_.lock(); }
    void setObjects(const std::shared_ptr<PBXObjects>& objects) { objects_ = objects; }
    /// The cached object, or null.
    PBXObject* object() const { return object_.load(std::memory_order_acquire); }
    void setObject(PBXObject* object) { object_.store(object, std::memory_order_release); }

    /// Gives this reference a final identifier, refiling its object in its store.
    void fix(std::string value);
    /// Gives this reference a fresh temporary identifier, refiling its object in its store.
    void invalidate();
    /// A new reference with the same identifier and temporariness and no links.
    std::shared_ptr<PBXObjectReference> copy() const;

    /// The object of class T (or a subclass) this reference names, or null. Never throws.
    template <class T> T* resolvedObject() const noexcept;
    /// The same, throwing PBXObjectError::objectNotFound or ::objectsReleased.
    template <class T> T& requireObject() const;
    /// As resolvedObject, but the class must be exactly T.
    template <class T> T* resolvedExactly() const noexcept;
    /// The object when its kind lies in `kinds`, or null; for layers that know a class by its kind only.
    PBXObject* resolvedObject(KindRange kinds) const noexcept;
    /// The same, throwing PBXObjectError::objectNotFound or ::objectsReleased.
    PBXObject& requireObject(KindRange kinds) const;

    friend bool operator==(const PBXObjectReference& a, const PBXObjectReference& b) {
        return a.value_ == b.value_;
    }
    friend bool operator<(const PBXObjectReference& a, const PBXObjectReference& b) {
        return a.value_ < b.value_;
    }
    std::size_t hash() const { return std::hash<std::string>()(value_); }

private:
    enum class Failure { none, notFound, released };
    /// Finds the object in the cache or the store when its kind lies in `kinds` (with `exact`, when
    /// the range is that one kind).
    PBXObject* resolve(KindRange kinds, bool exact, Failure& failure) const noexcept;
    [[noreturn]] void throwFailure(Failure failure) const;
    void refile(std::string value, bool temporary);
    friend class PBXObject;

    bool temporary_;
    std::string value_;
    std::weak_ptr<PBXObjects> objects_;
    std::atomic<PBXObject*> object_{nullptr};
};

using ReferencePtr = std::shared_ptr<PBXObjectReference>;

/// A fast hash of an identifier text (they are mostly 24 hexadecimal digits).
std::size_t hashIdentifier(std::string_view text) noexcept;

/// Gives one reference per identifier to the threads that decode one project file.
class PBXObjectReferenceRepository {
public:
    PBXObjectReferenceRepository() = default;
    PBXObjectReferenceRepository(const PBXObjectReferenceRepository&) = delete;
    PBXObjectReferenceRepository& operator=(const PBXObjectReferenceRepository&) = delete;

    /// The one reference of an identifier; a new one names `objects`. Thread-safe.
    ReferencePtr getOrCreate(std::string_view reference, const std::shared_ptr<PBXObjects>& objects);
    /// Makes references for identifiers known before decoding starts, on one thread, so that
    /// decoding threads find them without taking the lock. Must not run concurrently with anything.
    void seed(const std::vector<std::string_view>& identifiers, const std::shared_ptr<PBXObjects>& objects);
    /// The reference made by `seed` for the identifier at that position of its list, when that
    /// seeding was the repository's first and named no identifier twice; else null.
    ReferencePtr seeded(std::size_t position) const {
        return seededInOrder_ && position < seeded_.size() ? seeded_[position] : nullptr;
    }
    std::size_t size() const;
    /// Starts fetching the table slot where a lookup of the identifier begins, for a caller that
    /// knows it will soon look it up.
    void prefetch(std::string_view identifier) const {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hashIdentifier(identifier) & (slots_.size() - 1)]);
    }

private:
    // Seeded references in an open-addressing table (capacity a power of two, at most half full),
    // read without a lock once seeding is over: one probe sequence, no node per identifier.
    // A slot holds the identifier's first bytes itself (all of a usual 24-character one), so a
    // lookup in a large file touches one line of memory rather than the table, a list of offsets
    // and the text. Identifiers are compared against the repository's own copy of them, not the
    // references': decoding threads keep changing the use counts next to a reference's text, and
    // reading that cache line from every thread made lookups the slowest part of a parallel decode.
    static constexpr std::size_t kInlineIdentifier = 24;
    struct alignas(32) Slot {
        char head[kInlineIdentifier]; ///< the identifier's first bytes
        std::uint32_t length = 0;
        std::uint32_t index = 0; ///< one more than the position in seeded_; 0 for an empty slot
    };
    static_assert(sizeof(Slot) == 32);
    /// The position in seeded_ plus one, or 0.
    std::size_t findSeeded(std::string_view identifier, std::size_t hash) const;
    void insertSeeded(std::size_t index, std::size_t hash);
    std::string_view seededIdentifier(std::size_t index) const {
        const std::size_t from = seededStart_[index - 1];
        return std::string_view(seededText_).substr(from, seededStart_[index] - from);
    }
    std::vector<Slot> slots_;
    std::vector<ReferencePtr> seeded_;
    bool seededInOrder_ = false;
    std::string seededText_;                  ///< the seeded identifiers, one after the other
    std::vector<std::size_t> seededStart_{0}; ///< where each begins in seededText_, and the end
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return hashIdentifier(s); }
    };
    mutable std::mutex lock_;
    std::unordered_map<std::string, ReferencePtr, Hash, std::equal_to<>> references_;
};

/// A project-file entry: the object's identifier with its comment, and its dictionary.
struct PlistEntry;

/// Marks the classes whose equality compares their fields one by one, by their class's table;
/// it asks nothing of its own.
struct FieldEquatable {};

/// Root class of every object a project file holds.
class PBXObject : public FieldEquatable {
public:
    static constexpr KindRange kKinds = kinds::all;
    static constexpr std::string_view isa = "PBXObject";

    PBXObject(const PBXObject&) = delete;
    PBXObject& operator=(const PBXObject&) = delete;
    virtual ~PBXObject();

    ObjectKind kind() const { return kind_; }
    /// The class name of this object, which is its "isa".
    std::string_view isaName() const { return loomfile::isaName(kind_); }
    const std::string& uuid() const { return reference_->value(); }
    const ReferencePtr& reference() const { return reference_; }

    /// Free text for the identifier generator; never read from or written to a file.
    std::optional<std::string> context;

    /// Field equality by the table of this object's class (registered with the core): the other
    /// object must be of this class or a subclass, and identifiers take no part. Virtual only so
    /// that stand-in objects of tests can compare themselves.
    virtual bool isEqual(const PBXObject& other) const;
    friend bool operator==(const PBXObject& a, const PBXObject& b) { return a.isEqual(b); }
    /// The hash of the identifier.
    std::size_t hash() const { return reference_->hash(); }

    /// The entry of this object in the "objects" section, for the identifier text the writer gives,
    /// by the table of its class. Throws what the class's special rules throw.
    virtual PlistEntry plistEntry(const std::string& reference) const;
    /// Appends the text of that entry at the indentation of the "objects" section, straight from
    /// the object's fields; `keyComment`, when given, replaces the class's own comment of the key.
    void writeEntry(std::string& out, const std::string& reference, bool multiline,
                    const std::optional<std::string>* keyComment = nullptr) const;
    /// Whether the writer puts this object's entry on one line.
    bool writtenOnOneLine() const {
        return kind_ == ObjectKind::PBXBuildFile || kind_ == ObjectKind::PBXFileReference;
    }

protected:
    /// A new object with a temporary reference and no store.
    explicit PBXObject(ObjectKind kind);
    /// A decoded object: its reference is the one the decoder gives for its identifier.
    PBXObject(ObjectKind kind, ObjectDecoder& decoder);

private:
    ObjectKind kind_;
    ReferencePtr reference_;
};

using ObjectPtr = std::shared_ptr<PBXObject>;

/// The class test and isa of a concrete class without subclasses, both from its kind.
#define LOOMFILE_KIND(Class)                                                                                 \
    static constexpr KindRange kKinds = kinds::only(ObjectKind::Class);                                      \
    static constexpr std::string_view isa = loomfile::isaName(ObjectKind::Class)

template <class T> bool isA(const PBXObject& object) {
    return T::kKinds.contains(object.kind());
}
template <class T> bool isExactly(const PBXObject& object) {
    return T::kKinds.first == object.kind() && T::kKinds.last == object.kind();
}

/// LLVM-style checked casts over kinds.
template <class T> T* dynCast(PBXObject* object) {
    return object && isA<T>(*object) ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* dynCast(const PBXObject* object) {
    return object && isA<T>(*object) ? static_cast<const T*>(object) : nullptr;
}
template <class T> std::shared_ptr<T> dynCast(const ObjectPtr& object) {
    return object && isA<T>(*object) ? std::static_pointer_cast<T>(object) : nullptr;
}

template <class T> T* PBXObjectReference::resolvedObject() const noexcept {
    Failure failure;
    return static_cast<T*>(resolve(T::kKinds, false, failure));
}

template <class T> T* PBXObjectReference::resolvedExactly() const noexcept {
    Failure failure;
    return static_cast<T*>(resolve(T::kKinds, true, failure));
}

template <class T> T& PBXObjectReference::requireObject() const {
    Failure failure;
    if (auto* object = resolve(T::kKinds, false, failure))
        return *static_cast<T*>(object);
    throwFailure(failure);
}

// ---- Field comparison used by every class's table: references by identifier. ----

// Declared together first, so that each overload sees the others whatever the field's type.
inline bool fieldEqual(const ReferencePtr& a, const ReferencePtr& b);
inline bool fieldEqual(const std::vector<ReferencePtr>& a, const std::vector<ReferencePtr>& b);
template <class T> bool fieldEqual(const std::optional<T>& a, const std::optional<T>& b);
template <class T> bool fieldEqual(const T& a, const T& b);

inline bool fieldEqual(const ReferencePtr& a, const ReferencePtr& b) {
    if (!a || !b)
        return !a && !b;
    return a->value() == b->value();
}
inline bool fieldEqual(const std::vector<ReferencePtr>& a, const std::vector<ReferencePtr>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!fieldEqual(a[i], b[i]))
            return false;
    return true;
}
template <class T> bool fieldEqual(const std::optional<T>& a, const std::optional<T>& b) {
    if (!a || !b)
        return !a && !b;
    return fieldEqual(*a, *b);
}
template <class T> bool fieldEqual(const T& a, const T& b) {
    return a == b;
}

} // namespace loomfile

template <> struct std::hash<loomfile::PBXObjectReference> {
    std::size_t operator()(const loomfile::PBXObjectReference& r) const { return r.hash(); }
};
