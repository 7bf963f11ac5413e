// Shared helpers of the object classes: resolving lists of references, taking objects' references,
// reaching an object's store.
#pragma once

#include "project-file/core/object.h"
#include "project-file/core/objects.h"

#include <optional>
#include <string>
#include <vector>

namespace loomfile::detail {

/// The objects of class T (or a subclass) that the references name, in order; the rest left out.
template <class T> std::vector<T*> resolveAll(const std::vector<ReferencePtr>& references) {
    std::vector<T*> out;
    out.reserve(references.size());
    for (const ReferencePtr& reference : references)
        if (T* object = reference ? reference->resolvedObject<T>() : nullptr)
            out.push_back(object);
    return out;
}

/// As resolveAll, but only objects of exactly class T.
template <class T> std::vector<T*> resolveAllExactly(const std::vector<ReferencePtr>& references) {
    std::vector<T*> out;
    out.reserve(references.size());
    for (const ReferencePtr& reference : references)
        if (T* object = reference ? reference->resolvedExactly<T>() : nullptr)
            out.push_back(object);
    return out;
}

/// The references of the given objects, in order; null entries are skipped.
template <class T> std::vector<ReferencePtr> referencesOf(const std::vector<T*>& objects) {
    std::vector<ReferencePtr> out;
    out.reserve(objects.size());
    for (const T* object : objects)
        if (object)
            out.push_back(object->reference());
    return out;
}

/// The reference of an object, or null for no object.
inline ReferencePtr referenceOf(const PBXObject* object) {
    return object ? object->reference() : nullptr;
}

/// The store an object belongs to; throws PBXObjectError::orphaned when it belongs to none.
inline std::shared_ptr<PBXObjects> requireStore(const PBXObject& object) {
    auto store = object.reference()->objects();
    if (!store)
        throw PBXObjectError::orphaned(std::string(object.isaName()), object.uuid());
    return store;
}

} // namespace loomfile::detail
