// The object store of one project document: one dictionary per object class under one lock.
#pragma once

#include "project-file/core/object.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace loomfile {

class PBXTarget;
class PBXBuildPhase;

/// Holds every object of a document, by class and identifier. Any thread may call any operation.
/// Made only through `make`, since references point at the store through weak pointers.
class PBXObjects : public std::enable_shared_from_this<PBXObjects> {
public:
    /// A store holding the given objects, added in order.
    static std::shared_ptr<PBXObjects> make(const std::vector<ObjectPtr>& objects = {});

    PBXObjects(const PBXObjects&) = delete;
    PBXObjects& operator=(const PBXObjects&) = delete;

    /// Files the object under its reference in the dictionary of its exact class and points the
    /// reference at this store; an object of the same class under the same identifier is replaced.
    void add(const ObjectPtr& object);
    /// `add` for each object in order, under one lock.
    void addAll(const std::vector<ObjectPtr>& objects);
    /// Removes what the first dictionary in lookup order holds under the identifier.
    ObjectPtr remove(const PBXObjectReference& reference);
    /// The object under the identifier, first dictionary in lookup order; null when none.
    ObjectPtr get(const PBXObjectReference& reference) const;
    ObjectPtr get(std::string_view identifier) const;

    /// A snapshot of one class's dictionary (exact class), in no fixed order.
    std::vector<ObjectPtr> objects(ObjectKind kind) const;
    /// The same snapshot by ascending identifier, for callers whose output must not depend on hash order.
    std::vector<ObjectPtr> objectsByIdentifier(ObjectKind kind) const;
    template <class T> std::vector<std::shared_ptr<T>> all() const {
        // A concrete class, possibly with subclasses (PBXGroup): its own dictionary holds it exactly.
        static_assert(isaName(T::kKinds.first) == T::isa, "a store keeps concrete classes only");
        std::vector<std::shared_ptr<T>> out;
        std::lock_guard guard(lock_);
        const auto& dict = dictionaries_[static_cast<std::size_t>(T::kKinds.first)];
        out.reserve(dict.size());
        for (const auto& [key, object] : dict)
            out.push_back(std::static_pointer_cast<T>(object));
        return out;
    }
    std::size_t count(ObjectKind kind) const;
    /// Number of objects of all classes.
    std::size_t size() const;
    /// Reserves room in the dictionaries for the given number of objects per class.
    void reserve(const std::array<std::size_t, kObjectKindCount>& counts);

    /// Calls `body` once for every object stored when its dictionary's turn came, in the walk order;
    /// `body` runs without the lock and may change the store.
    void forEach(const std::function<void(PBXObject&)>& body) const;
    /// Gives every stored object a fresh temporary identifier.
    void invalidateUUIDs();
    // The typed queries below are templates over classes that the layers above the core define:
    // the caller, who names the class, has its definition. (The pairing of build files with their
    // phases lives with the build files: `buildPhaseFileByBuildFile`.)

    /// The targets of that name: native, then legacy, then aggregate; exact letter case.
    template <class Target = PBXTarget>
    std::vector<std::shared_ptr<Target>> targets(std::string_view name) const {
        std::vector<std::shared_ptr<Target>> out;
        for (ObjectKind kind :
             {ObjectKind::PBXNativeTarget, ObjectKind::PBXLegacyTarget, ObjectKind::PBXAggregateTarget})
            for (const ObjectPtr& object : objects(kind))
                if (auto target = std::static_pointer_cast<Target>(object); target->name == name)
                    out.push_back(std::move(target));
        return out;
    }
    /// The build phases of all seven kinds, one per identifier: where phases of several classes
    /// share one, the class that comes first in the merge order wins.
    template <class Phase = PBXBuildPhase> std::vector<std::shared_ptr<Phase>> buildPhases() const {
        std::vector<std::shared_ptr<Phase>> out;
        for (ObjectPtr& object : firstPerIdentifier(kBuildPhaseMergeOrder))
            out.push_back(std::static_pointer_cast<Phase>(std::move(object)));
        return out;
    }
    static constexpr std::array<ObjectKind, 7> kBuildPhaseMergeOrder = {
        ObjectKind::PBXCopyFilesBuildPhase,   ObjectKind::PBXSourcesBuildPhase,
        ObjectKind::PBXShellScriptBuildPhase, ObjectKind::PBXResourcesBuildPhase,
        ObjectKind::PBXHeadersBuildPhase,     ObjectKind::PBXRezBuildPhase,
        ObjectKind::PBXFrameworksBuildPhase,
    };
    /// The objects of the kinds in order, each class by ascending identifier, leaving out an
    /// identifier that an earlier object took.
    std::vector<ObjectPtr> firstPerIdentifier(std::span<const ObjectKind> kinds) const;

    /// Equal when every class's dictionary holds equal objects under the same identifiers.
    friend bool operator==(const PBXObjects& a, const PBXObjects& b);

private:
    PBXObjects() = default;
    /// Files one object; the lock is held and `self` is this store.
    void file(const ObjectPtr& object, const std::shared_ptr<PBXObjects>& self);
    // Keys are the stored objects' own references, hashed and compared by their identifier
    // text, so a lookup by text needs no key of its own and filing an object copies no string.
    // A reference that is re-keyed is always taken out and put back (see PBXObjectReference::fix).
    struct Key {
        ReferencePtr reference;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const Key& key) const { return hashIdentifier(key.reference->value()); }
        std::size_t operator()(std::string_view text) const { return hashIdentifier(text); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const {
            return a.reference->value() == b.reference->value();
        }
        bool operator()(const Key& a, std::string_view b) const { return a.reference->value() == b; }
        bool operator()(std::string_view a, const Key& b) const { return a == b.reference->value(); }
    };
    using Dictionary = std::unordered_map<Key, ObjectPtr, Hash, Equal>;
    Dictionary copy(ObjectKind kind) const;

    mutable std::recursive_mutex lock_;
    std::array<Dictionary, kObjectKindCount> dictionaries_;
};

} // namespace loomfile
