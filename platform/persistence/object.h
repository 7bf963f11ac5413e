// Managed objects: one record of an entity as one context holds it, with change tracking.
#pragma once

#include "platform/persistence/model.h"
#include "platform/persistence/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace persistence {

class ManagedObjectContext;

/// One record in one context. Its context owns it; pointers to it stay valid while the context
/// lives, also after the record was deleted (the object then answers isDeleted() and no longer
/// belongs to a context). An object is used only on its context's queue.
///
/// Entity classes derive from it and give typed accessors over the generic ones below, which take
/// the property's position (Property::index). Setting a value equal to the current one changes
/// nothing. Relationship changes keep the inverse side in step.
class ManagedObject {
public:
    ManagedObject() = default;
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *entity_; }
    /// Temporary until the object's first save, permanent afterwards.
    ObjectID objectID() const { return {entity_, key_}; }
    /// The owning context; none once the object's deletion was saved or merged.
    ManagedObjectContext* managedObjectContext() const { return context_; }

    bool isInserted() const { return (state_ & inserted) != 0 && (state_ & deleted) == 0; }
    bool isDeleted() const { return (state_ & deleted) != 0; }
    bool isUpdated() const { return changed_ != 0 && state_ == 0; }
    bool hasChanges() const { return isInserted() || isDeleted() || changed_ != 0; }
    /// Whether the property at this position was changed since the last save.
    bool hasChanged(int index) const { return (changed_ >> index) & 1u; }

    /// The value of a property by name, as predicates see it: an attribute's value, a to-one
    /// link's identifier (or none), a to-many link's identifiers (a list), a computed value.
    /// Throws persistence::Error (ErrorCode::invalidKeyPath) for a name the entity does not have.
    Value value(std::string_view key) const;
    /// Sets an attribute, or a to-one link from an identifier of an object of this context.
    void setValue(std::string_view key, Value value);

    // Generic access by property position; the property must be of the kind the call names.
    const Value& attribute(int index) const;
    /// Converts to the attribute's type (a number for a flag, for one); throws std::invalid_argument
    /// for a value of another kind.
    void setAttribute(int index, Value value);
    std::optional<std::string> textAttribute(int index) const;
    std::optional<Date> dateAttribute(int index) const;
    bool flagAttribute(int index) const;

    /// The linked object, loaded from the store when needed; none when there is none. A store that
    /// cannot be read throws persistence::Error (gives none in a context that reads leniently).
    ManagedObject* toOne(int index) const;
    void setToOne(int index, ManagedObject* object);
    /// The members, loaded from the store when first asked for: in order for an ordered link, in no
    /// particular order otherwise. The reference is valid until the link next changes. A store that
    /// cannot be read throws persistence::Error (gives no members in a context that reads leniently).
    const std::vector<ManagedObject*>& toMany(int index) const;
    /// Adds a member (at the end of an ordered link); one already there keeps its place.
    void addToMany(int index, ManagedObject* object);
    void removeToMany(int index, ManagedObject* object);
    /// Makes the members exactly these, in this order for an ordered link.
    void setToMany(int index, const std::vector<ManagedObject*>& objects);

protected:
    // Typed setters for entity classes: none clears the attribute.
    void setText(int index, std::optional<std::string> value) {
        setAttribute(index, value ? Value(std::move(*value)) : Value());
    }
    void setDate(int index, std::optional<Date> value) {
        setAttribute(index, value ? Value(*value) : Value());
    }
    void setFlag(int index, bool value) { setAttribute(index, Value(value)); }

    template <class T> T* linked(int index) const { return static_cast<T*>(toOne(index)); }
    template <class T> std::vector<T*> members(int index) const {
        const auto& all = toMany(index);
        std::vector<T*> result;
        result.reserve(all.size());
        for (ManagedObject* o : all)
            result.push_back(static_cast<T*>(o));
        return result;
    }

private:
    friend class ManagedObjectContext;
    friend struct ObjectAccess;

    enum : std::uint8_t { inserted = 1, deleted = 2 };

    struct Link {
        ManagedObject* object = nullptr;
        std::int64_t key = 0;
    };
    struct Members {
        std::vector<ManagedObject*> list;
        // Positions, kept only for sets of more than 64 members, where looking through the list costs.
        std::unordered_map<ManagedObject*, std::size_t> positions;
        bool contains(ManagedObject* o) const;
        bool add(ManagedObject* o);
        bool remove(ManagedObject* o, bool ordered);
        void reindex(std::size_t from);
    };

    const Property& checked(int index, Property::Kind kind) const;

    const EntityDescription* entity_ = nullptr;
    ManagedObjectContext* context_ = nullptr;
    std::int64_t key_ = 0;
    // The permanent key a save is giving a new object, valid while that save runs.
    std::int64_t newKey_ = 0;
    std::int64_t version_ = 0;
    std::uint64_t changed_ = 0;
    std::uint8_t state_ = 0;
    bool pending_ = false;
    std::vector<Value> values_;
    mutable std::vector<Link> links_;
    mutable std::vector<std::unique_ptr<Members>> members_;
};

} // namespace persistence
