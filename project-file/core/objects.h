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
#include <vector>

namespace loomfile {

class PBXTarget;
class PBXBuildPhase;
#define LOOMFILE_DECLARE(Class) class Class;
LOOMFILE_OBJECT_CLASSES(LOOMFILE_DECLARE)
#undef LOOMFILE_DECLARE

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
        dict.forEach([&out](const ObjectPtr& object) { out.push_back(std::static_pointer_cast<T>(object)); });
        return out;
    }

    // The snapshot of each class's dictionary by name. Templates over classes that the layers above
    // the core define: a caller that names the result's class has its definition, and the argument
    // is never given.
#define LOOMFILE_SNAPSHOT(method, Class)                                                                     \
    template <class T = Class> std::vector<std::shared_ptr<T>> method() const {                              \
        static_assert(T::kKinds.first == ObjectKind::Class, "the snapshot of " #Class);                      \
        return all<T>();                                                                                     \
    }
    LOOMFILE_SNAPSHOT(projects, PBXProject)
    LOOMFILE_SNAPSHOT(referenceProxies, PBXReferenceProxy)
    LOOMFILE_SNAPSHOT(fileReferences, PBXFileReference)
    LOOMFILE_SNAPSHOT(versionGroups, XCVersionGroup)
    LOOMFILE_SNAPSHOT(variantGroups, PBXVariantGroup)
    LOOMFILE_SNAPSHOT(groups, PBXGroup)
    LOOMFILE_SNAPSHOT(buildConfigurations, XCBuildConfiguration)
    LOOMFILE_SNAPSHOT(configurationLists, XCConfigurationList)
    LOOMFILE_SNAPSHOT(legacyTargets, PBXLegacyTarget)
    LOOMFILE_SNAPSHOT(aggregateTargets, PBXAggregateTarget)
    LOOMFILE_SNAPSHOT(nativeTargets, PBXNativeTarget)
    LOOMFILE_SNAPSHOT(targetDependencies, PBXTargetDependency)
    LOOMFILE_SNAPSHOT(containerItemProxies, PBXContainerItemProxy)
    LOOMFILE_SNAPSHOT(buildRules, PBXBuildRule)
    LOOMFILE_SNAPSHOT(buildFiles, PBXBuildFile)
    LOOMFILE_SNAPSHOT(copyFilesBuildPhases, PBXCopyFilesBuildPhase)
    LOOMFILE_SNAPSHOT(shellScriptBuildPhases, PBXShellScriptBuildPhase)
    LOOMFILE_SNAPSHOT(resourcesBuildPhases, PBXResourcesBuildPhase)
    LOOMFILE_SNAPSHOT(frameworksBuildPhases, PBXFrameworksBuildPhase)
    LOOMFILE_SNAPSHOT(headersBuildPhases, PBXHeadersBuildPhase)
    LOOMFILE_SNAPSHOT(sourcesBuildPhases, PBXSourcesBuildPhase)
    LOOMFILE_SNAPSHOT(carbonResourcesBuildPhases, PBXRezBuildPhase)
    LOOMFILE_SNAPSHOT(remoteSwiftPackageReferences, XCRemoteSwiftPackageReference)
    LOOMFILE_SNAPSHOT(swiftPackageProductDependencies, XCSwiftPackageProductDependency)
#undef LOOMFILE_SNAPSHOT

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
    // One class's objects by identifier, in a flat table (open addressing, linear probing, at most
    // half full): filing an object allocates nothing of its own. A slot keeps the object, whose own
    // reference is its key, and the hash of that identifier; a reference that is re-keyed is always
    // taken out and put back (see PBXObjectReference::fix), so a stored hash never goes stale.
    class Dictionary {
    public:
        struct Slot {
            std::size_t hash = 0;
            ObjectPtr object; ///< null for an empty slot
        };
        Dictionary() = default;
        Dictionary(const Dictionary&) = default;
        Dictionary(Dictionary&&) noexcept = default;
        Dictionary& operator=(const Dictionary&) = default;
        Dictionary& operator=(Dictionary&&) noexcept = default;
        ~Dictionary();

        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        void reserve(std::size_t count);
        /// The object under the identifier, or null.
        const ObjectPtr* find(std::string_view identifier) const;
        /// Files the object under its identifier; an object already there is replaced.
        void put(const ObjectPtr& object);
        /// Takes out the object under the identifier; null when none.
        ObjectPtr take(std::string_view identifier);
        /// Every object, in the table's own order.
        template <class F> void forEach(F&& body) const {
            for (const Slot& slot : slots_)
                if (slot.object)
                    body(slot.object);
        }

    private:
        std::size_t position(std::string_view identifier, std::size_t hash) const;
        void grow(std::size_t capacity);
        std::vector<Slot> slots_;
        std::size_t size_ = 0;
    };
    Dictionary copy(ObjectKind kind) const;

    mutable std::recursive_mutex lock_;
    std::array<Dictionary, kObjectKindCount> dictionaries_;
};

} // namespace loomfile
