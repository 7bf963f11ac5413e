// The store's and the context's view of a managed object's internals (internal to the layer).
#pragma once

#include "platform/persistence/object.h"

namespace persistence {

struct ObjectAccess {
    using Link = ManagedObject::Link;
    using Members = ManagedObject::Members;

    static std::int64_t key(const ManagedObject& o) { return o.key_; }
    static std::int64_t version(const ManagedObject& o) { return o.version_; }
    static std::uint64_t changed(const ManagedObject& o) { return o.changed_; }
    static const std::vector<Value>& values(const ManagedObject& o) { return o.values_; }
    static const Link& link(const ManagedObject& o, int slot) { return o.links_[static_cast<std::size_t>(slot)]; }
    /// The loaded members of a to-many link, or nullptr when they were never loaded.
    static const Members* members(const ManagedObject& o, int slot) {
        return o.members_[static_cast<std::size_t>(slot)].get();
    }
};

} // namespace persistence
