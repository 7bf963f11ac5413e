// The store's and the context's view of a managed object's internals (internal to the layer).
#pragma once

#include "platform/persistence/object.h"

namespace persistence {

struct ObjectAccess {
    using Link = ManagedObject::Link;
    using Members = ManagedObject::Members;

    static std::int64_t key(const ManagedObject& o) { return o.key_; }
    /// The key the record has in the store, a new one during its save.
    static std::int64_t storedKey(const ManagedObject& o) { return o.key_ < 0 ? o.newKey_ : o.key_; }
    static void setNewKey(ManagedObject& o, std::int64_t key) { o.newKey_ = key; }
    static std::int64_t version(const ManagedObject& o) { return o.version_; }
    static std::uint64_t changed(const ManagedObject& o) { return o.changed_; }
    static const std::vector<Value>& values(const ManagedObject& o) { return o.values_; }
    static const Link& link(const ManagedObject& o, int slot) {
        return o.links_[static_cast<std::size_t>(slot)];
    }
    /// The loaded members of a to-many link, or nullptr when they were never loaded.
    static const Members* members(const ManagedObject& o, int slot) {
        return o.members_[static_cast<std::size_t>(slot)].get();
    }
};

} // namespace persistence
