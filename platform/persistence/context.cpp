// Contexts and managed objects: identity map, change tracking, inverse links, delete rules, fetches
// that overlay unsaved changes on the store's answer, saves and merges.
#include "platform/persistence/context.h"

#include "platform/notifications/center.h"
#include "platform/persistence/coordinator.h"
#include "platform/persistence/error.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace persistence {
namespace {

// Identifies a record in the identity map. Keys are unique per root entity, so objects of
// subentities that share a root share one key space.
struct ObjectKey {
    const EntityDescription* root;
    std::int64_t key;
    bool operator==(const ObjectKey&) const = default;
};

struct ObjectKeyHash {
    std::size_t operator()(const ObjectKey& k) const {
        // Mixes the key with the root's address, so equal keys under different roots usually hash
        // apart.
        return std::hash<std::int64_t>()(k.key) * 31 + std::hash<const void*>()(k.root);
    }
};

struct ValueHash {
    // Lets Value serve as the key of the property indexes through its own hash.
    std::size_t operator()(const Value& v) const { return v.hash(); }
};

ObjectKey keyOf(const ManagedObject& o) {
    // The identity-map key of an object: its root entity and its current key.
    return {&o.entity().root(), o.objectID().key()};
}

// The equality test on a single key that a predicate (or one operand of its top-level AND) makes,
// through which unsaved objects can be found by an index instead of one by one.
const Predicate::Node* equalityOn(const Predicate::Node& node, const EntityDescription& entity) {
    // For an AND, operands are searched depth-first and the first one that qualifies wins, so in
    // "name equals x AND age above 3" the name test is used.
    if (node.kind == Predicate::Kind::conjunction) {
        for (const Predicate& operand : node.operands)
            if (const Predicate::Node* found = equalityOn(operand.node(), entity))
                return found;
        return nullptr;
    }
    // Only a case-sensitive, direct equality of a one-component key path against a single non-list
    // constant can be answered from an index. Anything else falls back to checking every pending
    // object.
    if (node.kind != Predicate::Kind::comparison || node.op != Operator::equal || node.caseInsensitive ||
        node.modifier != Modifier::direct || !node.lhs.isKeyPath() || node.lhs.keyPath().size() != 1 ||
        node.rhs.isKeyPath() || node.rhs.constant().isList())
        return nullptr;
    const Property* p = entity.property(node.lhs.keyPath().front());
    // Computed and to-many properties have no single stored value to index.
    if (p == nullptr || (p->kind != Property::Kind::attribute && p->kind != Property::Kind::toOne))
        return nullptr;
    return &node;
}

void post(const char* name, const ManagedObjectContext* context,
          std::shared_ptr<const SaveNotification> changes) {
    // The user information carries the save's changes under changesKey, and the context is the
    // sender, so an observer can match one context by its address.
    notifications::Center::defaultCenter().post(name, context, {{changesKey, std::move(changes)}});
}

// A test "link == object" on a to-one link of the entity among the top-level AND's operands.
const Predicate::Node* linkEquality(const Predicate::Node& node, const EntityDescription& entity) {
    if (node.kind == Predicate::Kind::conjunction) {
        for (const Predicate& operand : node.operands)
            if (const Predicate::Node* found = linkEquality(operand.node(), entity))
                return found;
        return nullptr;
    }
    const Predicate::Node* equality = equalityOn(node, entity);
    // The constant must be an object identifier and the property a to-one link, so a test of a
    // link against an object qualifies and one on a plain attribute does not.
    if (equality == nullptr || equality->rhs.constant().objectID() == nullptr ||
        entity.property(equality->lhs.keyPath().front())->kind != Property::Kind::toOne)
        return nullptr;
    return equality;
}

} // namespace

struct ManagedObjectContext::Impl {
    using Members = ManagedObject::Members;

    // pending has one list per root-entity code, from 0 up to the number of entities, so a root's
    // code indexes it directly.
    explicit Impl(ManagedObjectContext& context)
        : self(context), pending(context.model().entities().size() + 1) {}

    ManagedObjectContext& self;
    std::unordered_map<ObjectKey, std::unique_ptr<ManagedObject>, ObjectKeyHash> objects;
    // Objects inserted and not yet saved, in insertion order.
    std::vector<std::unique_ptr<ManagedObject>> insertedOwned;
    // Objects that left the context (deleted and saved, or deleted by a merged save): kept so that
    // pointers callers hold stay valid for the context's life.
    std::vector<std::unique_ptr<ManagedObject>> graveyard;
    // Objects that were neither inserted nor deleted at their first change since the last save, in
    // the order of that first change.
    std::vector<ManagedObject*> updated;
    // Saved objects deleted since the last save; objects inserted and deleted before any save are
    // not listed.
    std::vector<ManagedObject*> deleted;
    // Unsaved values of the store's own, in the order they were first set.
    std::vector<std::pair<std::string, std::string>> metadata;
    // Objects with unsaved changes, by the code of their root entity.
    std::vector<std::vector<ManagedObject*>> pending;
    // Indexes of unsaved objects by the value of one property, made when a fetch first asks.
    std::unordered_map<const Property*, std::unordered_multimap<Value, ManagedObject*, ValueHash>> indexes;

    detail::Store& store() { return self.coordinator_->store(); }

    // Runs a reading of the store; false when it failed and this context takes that as no data
    // (see setReadFailureHandler), its handler told. A request's own errors, and every failure in a
    // context without a handler, throw.
    template <class Reading> bool read(Reading&& reading) {
        try {
            reading();
            return true;
        } catch (const Error& error) {
            // Errors of the request itself (a bad key path or entity name) always reach the
            // caller, so a handler never hides a mistake in the query.
            if (!self.readFailureHandler_ || error.code() == ErrorCode::invalidKeyPath ||
                error.code() == ErrorCode::unknownEntity)
                throw;
            // The handler is told, and the caller gets no data: readLink gives null, readMembers
            // an empty list, fetch an empty result.
            self.readFailureHandler_(error);
            return false;
        }
    }

    // The readings behind the getters of links. A failed one leaves the link unloaded, so that the
    // next reading asks again.
    ManagedObject* readLink(ManagedObject& o, const Property& p) {
        ManagedObject* linked = nullptr;
        read([&] { linked = resolve(o, p); });
        return linked;
    }

    const std::vector<ManagedObject*>& readMembers(ManagedObject& o, const Property& p) {
        // A static empty list, so the reference returned after a failure stays valid.
        static const std::vector<ManagedObject*> none;
        const std::vector<ManagedObject*>* list = &none;
        read([&] { list = &members(o, p).list; });
        return *list;
    }

    ManagedObject* create(const EntityDescription& entity, std::int64_t key, std::int64_t version,
                          bool isNew = false) {
        auto object = entity.makeObject();
        object->entity_ = &entity;
        object->context_ = &self;
        object->key_ = key;
        object->version_ = version;
        // Each kind of property has its own array, indexed by the property's slot and not by its
        // position among all properties.
        object->values_.resize(static_cast<std::size_t>(entity.attributeCount()));
        object->links_.resize(static_cast<std::size_t>(entity.toOneCount()));
        object->members_.resize(static_cast<std::size_t>(entity.toManyCount()));
        ManagedObject* raw = object.get();
        // New objects join the identity map with their permanent keys, at their save.
        if (isNew)
            insertedOwned.push_back(std::move(object));
        else
            objects.emplace(ObjectKey{&entity.root(), key}, std::move(object));
        return raw;
    }

    // Takes a record's stored state; with `keepChanged`, this context's unsaved values stay.
    void fill(ManagedObject& o, detail::Row&& row, bool keepChanged) {
        for (const Property* p : o.entity_->properties()) {
            // Properties this context changed keep their unsaved values, so a merge takes only
            // what another save wrote to the rest.
            if (keepChanged && o.hasChanged(p->index))
                continue;
            const auto slot = static_cast<std::size_t>(p->slot);
            switch (p->kind) {
            case Property::Kind::attribute:
                o.values_[slot] = std::move(row.values[slot]);
                break;
            case Property::Kind::toOne:
                // The link takes the stored key but no object; resolve finds or loads the target
                // on the first read.
                o.links_[slot] = {nullptr, row.links[slot]};
                break;
            case Property::Kind::toMany:
                o.members_[slot].reset(); // read again when next asked for
                break;
            case Property::Kind::computed:
                break;
            }
        }
        // Taking the row's version marks the object as current with the stored record.
        o.version_ = row.version;
    }

    ManagedObject* materialize(detail::Row&& row) {
        // One object per record per context: a record already held is returned as the same object,
        // so pointers that callers hold keep naming it.
        const auto found = objects.find({&row.entity->root(), row.key});
        if (found != objects.end()) {
            ManagedObject* o = found->second.get();
            // A clean object is refreshed only when the stored version moved. One with unsaved
            // changes keeps its values and its older version.
            if (!o->hasChanges() && o->version_ != row.version)
                fill(*o, std::move(row), false);
            return o;
        }
        ManagedObject* o = create(*row.entity, row.key, row.version);
        fill(*o, std::move(row), false);
        return o;
    }

    // The value an index files an object under: an attribute's value, or the identifier of a
    // link's target. The identifier is built from the stored key when the target is not loaded,
    // and is null when there is no target.
    Value valueOf(const ManagedObject& o, const Property& p) {
        if (p.kind == Property::Kind::attribute)
            return o.values_[static_cast<std::size_t>(p.slot)];
        const auto& link = o.links_[static_cast<std::size_t>(p.slot)];
        if (link.object != nullptr)
            return link.object->objectID();
        if (link.key != 0)
            return ObjectID(p.destination, link.key);
        return {};
    }

    void becomePending(ManagedObject& o) {
        // The flag keeps an object from being listed twice, however many of its properties change.
        if (o.pending_)
            return;
        o.pending_ = true;
        pending[static_cast<std::size_t>(o.entity_->root().code())].push_back(&o);
        // An object that joins the pending lists is also filed, under its current value, in each
        // index already built for a property it has.
        for (auto& [p, index] : indexes)
            if (o.entity_->isKindOf(*p->declaringEntity))
                index.emplace(valueOf(o, *p), &o);
    }

    void markChanged(ManagedObject& o, const Property& p) {
        const bool wasClean = o.changed_ == 0;
        // Each property takes the bit of its position in the entity, which lets a later fill tell
        // which values to keep.
        o.changed_ |= std::uint64_t{1} << p.index;
        // Only objects neither inserted nor deleted go to updated, and only on their first change
        // since the last save.
        if (wasClean && o.state_ == 0)
            updated.push_back(&o);
        const bool wasPending = o.pending_;
        becomePending(o);
        // An object already pending gets one more index entry under the new value. Its entry under
        // the old value stays, which fetch tolerates because it evaluates the predicate again on
        // every candidate.
        if (wasPending) {
            const auto index = indexes.find(&p);
            if (index != indexes.end())
                index->second.emplace(valueOf(o, p), &o);
        }
    }

    ManagedObject* resolve(ManagedObject& o, const Property& p) {
        auto& link = o.links_[static_cast<std::size_t>(p.slot)];
        // A loaded target that was deleted reads as no link, though the link still names it until
        // the save.
        if (link.object != nullptr)
            return link.object->isDeleted() ? nullptr : link.object;
        if (link.key == 0)
            return nullptr;
        const auto found = objects.find({&p.destination->root(), link.key});
        if (found != objects.end()) {
            link.object = found->second.get();
        } else {
            // A target missing from the identity map is read from the store. A missing record
            // gives null and leaves the stored key in place.
            auto row = store().row(p.destination->root(), link.key);
            if (!row)
                return nullptr;
            link.object = materialize(std::move(*row));
        }
        return link.object->isDeleted() ? nullptr : link.object;
    }

    Members& members(ManagedObject& o, const Property& p) {
        auto& slot = o.members_[static_cast<std::size_t>(p.slot)];
        // Members are read once and then kept; fill resets the slot so that they are read again.
        if (slot)
            return *slot;
        auto loaded = std::make_unique<Members>();
        // An object whose key is not positive gets an empty list without the store being asked.
        if (o.key_ > 0) {
            for (detail::Row& row : store().members(p, o.key_)) {
                ManagedObject* member = materialize(std::move(row));
                if (member->isDeleted())
                    continue;
                if (!p.isManyToMany()) {
                    // In this context the member may already belong to another owner.
                    auto& back = member->links_[static_cast<std::size_t>(p.inverse->slot)];
                    // The store lists the member under this owner, but this context may have moved
                    // it to another owner without saving. Such a member is left out, and one still
                    // linked here has its link bound to this object.
                    if (back.object != nullptr ? back.object != &o : back.key != o.key_)
                        continue;
                    back.object = &o;
                }
                loaded->add(member);
            }
        }
        slot = std::move(loaded);
        return *slot;
    }

    bool addRaw(ManagedObject& owner, const Property& p, ManagedObject& member) {
        // Adding a member that is already present changes nothing and marks nothing, so repeated
        // adds do not make the owner updated.
        if (!members(owner, p).add(&member))
            return false;
        markChanged(owner, p);
        return true;
    }

    bool removeRaw(ManagedObject& owner, const Property& p, ManagedObject& member) {
        if (!members(owner, p).remove(&member, p.ordered))
            return false;
        markChanged(owner, p);
        return true;
    }

    // Whether the link names this object, without reading anything (the object may be deleted).
    static bool linksTo(const ManagedObject& o, const Property& p, const ManagedObject& target) {
        // Compares with the loaded object when there is one, and otherwise with the stored key, so
        // a link that was never resolved still matches its target.
        const auto& link = o.links_[static_cast<std::size_t>(p.slot)];
        return link.object != nullptr ? link.object == &target : link.key != 0 && link.key == target.key_;
    }

    void linkRaw(ManagedObject& o, const Property& p, ManagedObject* target) {
        // The target's key is stored with the pointer, so valueOf and linksTo work without
        // following the pointer.
        o.links_[static_cast<std::size_t>(p.slot)] = {target, target != nullptr ? target->key_ : 0};
        markChanged(o, p);
    }

    void checkMember(const Property& p, const ManagedObject* member) {
        // The checks run before anything changes, so a refused member leaves both sides untouched.
        if (member == nullptr)
            throw std::invalid_argument("A relationship member must be an object.");
        if (member->context_ != &self)
            throw std::invalid_argument("Objects of different contexts cannot be linked.");
        if (!member->entity_->isKindOf(*p.destination))
            throw std::invalid_argument("The relationship " + p.name + " takes objects of " +
                                        p.destination->name() + ", not " + member->entity_->name() + ".");
    }

    void setToOne(ManagedObject& o, const Property& p, ManagedObject* target) {
        if (target != nullptr)
            checkMember(p, target);
        // The old target is needed to take this object out of its inverse list; resolving it may
        // read the store.
        ManagedObject* old = resolve(o, p);
        if (old == target) {
            // resolve gives null for a deleted or missing target while the key still names it. The
            // stale key is then cleared and the change recorded.
            if (target == nullptr && o.links_[static_cast<std::size_t>(p.slot)].key != 0)
                linkRaw(o, p, nullptr); // a link to a record that is gone
            return;
        }
        // The steps are: leave the old owner's list, point the link at the new target, then join
        // the new target's list. Moving child o from A to B takes o out of A's list and puts it
        // into B's.
        if (old != nullptr)
            removeRaw(*old, *p.inverse, o);
        linkRaw(o, p, target);
        if (target != nullptr)
            addRaw(*target, *p.inverse, o);
    }

    void addMember(ManagedObject& o, const Property& p, ManagedObject* member) {
        checkMember(p, member);
        const Property& inverse = *p.inverse;
        // With a to-one inverse a member has one owner, so a member linked elsewhere first leaves
        // the old owner's list. With a many-to-many link the inverse side is updated only when
        // this side actually gained the member.
        if (inverse.kind == Property::Kind::toOne) {
            ManagedObject* old = resolve(*member, inverse);
            if (old == &o) {
                addRaw(o, p, *member);
                return;
            }
            if (old != nullptr)
                removeRaw(*old, p, *member);
            linkRaw(*member, inverse, &o);
            addRaw(o, p, *member);
        } else if (addRaw(o, p, *member)) {
            addRaw(*member, inverse, o);
        }
    }

    void removeMember(ManagedObject& o, const Property& p, ManagedObject* member) {
        // Nothing happens for null or for a non-member, so the inverse is touched only when this
        // side changed.
        if (member == nullptr || !removeRaw(o, p, *member))
            return;
        const Property& inverse = *p.inverse;
        if (inverse.kind == Property::Kind::toOne) {
            // The member's link is cleared only while it still names this owner.
            if (linksTo(*member, inverse, o))
                linkRaw(*member, inverse, nullptr);
        } else {
            removeRaw(*member, inverse, o);
        }
    }

    void setMembers(ManagedObject& o, const Property& p, const std::vector<ManagedObject*>& wanted) {
        // An identical list, order included, changes nothing.
        if (members(o, p).list == wanted)
            return;
        const std::unordered_set<ManagedObject*> keep(wanted.begin(), wanted.end());
        // The current list is copied because removeMember changes it during the loop.
        const std::vector<ManagedObject*> current = members(o, p).list;
        for (ManagedObject* m : current)
            if (keep.count(m) == 0)
                removeMember(o, p, m);
        // addMember leaves members already present where they are, so an ordered list is rebuilt
        // afterwards in the wanted order.
        for (ManagedObject* m : wanted)
            addMember(o, p, m);
        if (p.ordered) {
            Members& set = members(o, p);
            std::vector<ManagedObject*> ordered;
            std::unordered_set<ManagedObject*> seen;
            // Duplicates in the wanted list keep their first place: c, b, c gives c, b.
            for (ManagedObject* m : wanted)
                if (seen.insert(m).second)
                    ordered.push_back(m);
            if (set.list != ordered) {
                set.list = std::move(ordered);
                // Positions, once built, must match the new order, so they are rebuilt from the
                // start.
                if (!set.positions.empty())
                    set.reindex(0);
                markChanged(o, p);
            }
        }
    }

    void remove(ManagedObject& o) {
        // An object inserted and never saved is not in the identity map and stays owned by
        // insertedOwned.
        auto node = objects.extract(keyOf(o));
        // With no context, setters throw and getters show only what is already loaded.
        o.context_ = nullptr;
        o.state_ |= ManagedObject::deleted;
        if (node)
            graveyard.push_back(std::move(node.mapped()));
    }

    // Takes a record that another save deleted out of this context's links, without reading anything.
    void unlink(ManagedObject& o) {
        // Only sides that are already loaded are edited, so nothing is read for a record the store
        // no longer has.
        for (const Property* p : o.entity_->properties()) {
            const auto slot = static_cast<std::size_t>(p->slot);
            if (p->kind == Property::Kind::toOne) {
                if (ManagedObject* target = o.links_[slot].object)
                    if (auto& set = target->members_[static_cast<std::size_t>(p->inverse->slot)])
                        set->remove(&o, p->inverse->ordered);
            } else if (p->kind == Property::Kind::toMany && o.members_[slot]) {
                for (ManagedObject* m : o.members_[slot]->list) {
                    const auto inverseSlot = static_cast<std::size_t>(p->inverse->slot);
                    if (p->inverse->kind == Property::Kind::toOne) {
                        if (linksTo(*m, *p->inverse, o))
                            m->links_[inverseSlot] = {};
                    } else if (auto& set = m->members_[inverseSlot]) {
                        set->remove(&o, p->inverse->ordered);
                    }
                }
            }
        }
        // The record is already gone from the store, so this context's next save must not delete
        // it again.
        std::erase(deleted, &o);
        remove(o);
    }

    void deleteObject(ManagedObject& o) {
        // The object is marked deleted before its links are followed, which stops a cascade that
        // loops back to it.
        if (o.isDeleted())
            return;
        o.state_ |= ManagedObject::deleted;
        // An object inserted and never saved has nothing in the store to delete, so it is not
        // listed.
        if ((o.state_ & ManagedObject::inserted) == 0)
            deleted.push_back(&o);
        becomePending(o);
        for (const Property* p : o.entity_->properties()) {
            if (p->kind == Property::Kind::toOne) {
                // Targets are resolved, which may read the store, so every inverse side is found.
                ManagedObject* target = resolve(o, *p);
                if (target == nullptr)
                    continue;
                // Cascade deletes the target too; any other rule takes this object out of the
                // target's inverse list.
                if (p->deleteRule == DeleteRule::cascade)
                    deleteObject(*target);
                else
                    removeRaw(*target, *p->inverse, o);
            } else if (p->kind == Property::Kind::toMany) {
                // The list is copied because deleting or unlinking members changes it.
                const std::vector<ManagedObject*> current = members(o, *p).list;
                for (ManagedObject* m : current) {
                    if (p->deleteRule == DeleteRule::cascade)
                        deleteObject(*m);
                    else if (p->inverse->kind == Property::Kind::toOne) {
                        if (linksTo(*m, *p->inverse, o))
                            linkRaw(*m, *p->inverse, nullptr);
                    } else {
                        removeRaw(*m, *p->inverse, o);
                    }
                }
            }
        }
    }

    std::vector<ManagedObject*> candidates(const EntityDescription& entity, const Predicate* predicate) {
        const auto& all = pending[static_cast<std::size_t>(entity.root().code())];
        const Predicate::Node* equality =
            predicate != nullptr ? equalityOn(predicate->node(), entity) : nullptr;
        // With fewer than 16 pending objects, or with no indexable equality, every pending object
        // of the root is returned and fetch checks each one.
        if (equality == nullptr || all.size() < 16)
            return all;
        const Property* p = entity.property(equality->lhs.keyPath().front());
        auto index = indexes.find(p);
        // An index is built the first time a fetch needs it, from every pending object that has
        // the property. Later changes add to it until the save clears it.
        if (index == indexes.end()) {
            index = indexes.emplace(p, std::unordered_multimap<Value, ManagedObject*, ValueHash>()).first;
            for (ManagedObject* o : all)
                if (o->entity_->isKindOf(*p->declaringEntity))
                    index->second.emplace(valueOf(*o, *p), o);
        }
        std::vector<ManagedObject*> found;
        const auto [begin, end] = index->second.equal_range(equality->rhs.constant());
        for (auto it = begin; it != end; ++it)
            found.push_back(it->second);
        // Sorting and removing duplicates drops the extra entry an object gets when its value is
        // set to a, then b, then a again.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

    std::vector<ManagedObject*> sortAndLimit(std::vector<ManagedObject*> results,
                                             const FetchRequest& request);

    // The object that a "link == object" test of the predicate names, when this context holds it
    // with the link's other side loaded: then that side lists exactly the matching records, saved
    // and unsaved, and the store need not be asked. (Records another context linked to it since
    // it was loaded are not seen; a save of this context that changed the owner then fails with
    // a conflict, as the owner's record changed.)
    ManagedObject* loadedOwner(const EntityDescription& entity, const Predicate& predicate) {
        const Predicate::Node* equality = linkEquality(predicate.node(), entity);
        if (equality == nullptr)
            return nullptr;
        const Property& link = *entity.property(equality->lhs.keyPath().front());
        const ObjectID& id = *equality->rhs.constant().objectID();
        // An identifier of an entity outside the link's destination cannot name an owner, so the
        // store is asked instead.
        if (!id || !id.entity()->isKindOf(link.destination->root()))
            return nullptr;
        ManagedObject* owner = nullptr;
        // Unsaved owners have temporary identifiers and are found only among this context's
        // inserted objects.
        if (id.isTemporary()) {
            for (ManagedObject* o : self.inserted_)
                if (o->objectID() == id)
                    owner = o;
        } else if (const auto found = objects.find({&id.entity()->root(), id.key()});
                   found != objects.end()) {
            owner = found->second.get();
        }
        // The owner must still be live, be of the entity that declares the inverse, and have that
        // list loaded. Otherwise null sends fetch to the store.
        if (owner == nullptr || owner->isDeleted() ||
            !owner->entity_->isKindOf(*link.inverse->declaringEntity) ||
            !owner->members_[static_cast<std::size_t>(link.inverse->slot)])
            return nullptr;
        return owner;
    }

    void clearPending() {
        // After a save nothing is pending: the change bits, the inserted flag and every list are
        // reset.
        for (auto& list : pending) {
            for (ManagedObject* o : list) {
                o->pending_ = false;
                o->changed_ = 0;
                o->state_ &= static_cast<std::uint8_t>(~ManagedObject::inserted);
            }
            list.clear();
        }
        // The indexes hold only pending objects, so they are cleared with them.
        indexes.clear();
        updated.clear();
        deleted.clear();
        metadata.clear();
        self.inserted_.clear();
    }
};

// ManagedObject

ManagedObject::~ManagedObject() = default;

bool ManagedObject::Members::contains(ManagedObject* o) const {
    // Without positions the list is searched one by one; positions exist once the list has grown
    // past 64 members.
    if (positions.empty())
        return std::find(list.begin(), list.end(), o) != list.end();
    return positions.count(o) != 0;
}

bool ManagedObject::Members::add(ManagedObject* o) {
    if (contains(o))
        return false;
    list.push_back(o);
    // Once built, positions are kept up by every later add. The first add that takes a list past
    // 64 members builds them.
    if (!positions.empty())
        positions.emplace(o, list.size() - 1);
    else if (list.size() > 64)
        reindex(0);
    return true;
}

bool ManagedObject::Members::remove(ManagedObject* o, bool ordered) {
    std::size_t i;
    if (positions.empty()) {
        const auto found = std::find(list.begin(), list.end(), o);
        if (found == list.end())
            return false;
        i = static_cast<std::size_t>(found - list.begin());
    } else {
        const auto found = positions.find(o);
        if (found == positions.end())
            return false;
        i = found->second;
        positions.erase(found);
    }
    // An ordered list keeps its order by erasing and renumbering everything after i. An unordered
    // one moves its last member into the gap: removing a from a, b, c gives c, b, with c now at 0.
    if (ordered) {
        list.erase(list.begin() + static_cast<long>(i));
        if (!positions.empty())
            reindex(i);
    } else {
        list[i] = list.back();
        list.pop_back();
        if (!positions.empty() && i < list.size())
            positions[list[i]] = i;
    }
    return true;
}

void ManagedObject::Members::reindex(std::size_t from) {
    for (std::size_t k = from; k < list.size(); ++k)
        positions[list[k]] = k;
}

// index is the property's position among all the entity's properties; the returned property's slot
// then finds the value in the array of its kind.
const Property& ManagedObject::checked(int index, Property::Kind kind) const {
    const auto& properties = entity_->properties();
    // A wrong index or kind throws std::invalid_argument instead of reading another property's
    // slot.
    if (index < 0 || index >= static_cast<int>(properties.size()) ||
        properties[static_cast<std::size_t>(index)]->kind != kind)
        throw std::invalid_argument("The entity " + entity_->name() +
                                    " has no property of that kind at position " + std::to_string(index) +
                                    ".");
    return *properties[static_cast<std::size_t>(index)];
}

Value ManagedObject::value(std::string_view key) const {
    const Property* p = entity_->property(key);
    if (p == nullptr)
        throw Error::invalidKeyPath(key, entity_->name(), "names no property");
    switch (p->kind) {
    case Property::Kind::attribute:
        return values_[static_cast<std::size_t>(p->slot)];
    case Property::Kind::toOne: {
        const Link& link = links_[static_cast<std::size_t>(p->slot)];
        if (link.object != nullptr)
            return link.object->objectID();
        if (link.key != 0)
            return ObjectID(p->destination, link.key);
        return {};
    }
    case Property::Kind::toMany: {
        Value::List ids;
        // Reading a to-many by key loads its members, which may read the store.
        for (const ManagedObject* m : toMany(p->index))
            ids.emplace_back(m->objectID());
        return ids;
    }
    case Property::Kind::computed:
        // Computed properties are worked out from the object on every call.
        return p->compute(*this);
    }
    return {};
}

void ManagedObject::setValue(std::string_view key, Value value) {
    const Property* p = entity_->property(key);
    if (p == nullptr)
        throw Error::invalidKeyPath(key, entity_->name(), "names no property");
    if (p->kind == Property::Kind::attribute) {
        setAttribute(p->index, std::move(value));
    } else if (p->kind == Property::Kind::toOne && (value.isNull() || value.objectID() != nullptr)) {
        // A to-one accepts only null or an object identifier, which is looked up in this object's
        // context and may be read from the store.
        ManagedObject* target = nullptr;
        if (!value.isNull()) {
            if (context_ == nullptr)
                throw std::invalid_argument("The object is not in a context.");
            target = context_->existingObject(*value.objectID());
            if (target == nullptr)
                throw std::invalid_argument("No record has that identifier.");
        }
        setToOne(p->index, target);
    } else {
        throw std::invalid_argument("The property " + p->name + " cannot be set to that value.");
    }
}

const Value& ManagedObject::attribute(int index) const {
    return values_[static_cast<std::size_t>(checked(index, Property::Kind::attribute).slot)];
}

void ManagedObject::setAttribute(int index, Value value) {
    const Property& p = checked(index, Property::Kind::attribute);
    Value converted;
    const bool fits = [&] {
        // Null clears the attribute, except that a flag becomes false.
        if (value.isNull()) {
            converted = p.type == AttributeType::flag ? Value(false) : Value();
            return true;
        }
        switch (p.type) {
        case AttributeType::text:
            converted = std::move(value);
            return converted.text() != nullptr;
        case AttributeType::date:
            converted = std::move(value);
            return converted.date() != nullptr;
        case AttributeType::flag:
            // Any non-zero number is true: 2 and 0.5 both give true.
            converted = Value(value.number() != 0.0);
            return value.isNumber();
        case AttributeType::integer:
            // An integer value is kept exactly; any other number is truncated toward zero, so 2.9
            // becomes 2 and -2.9 becomes -2.
            if (const auto* i = std::get_if<std::int64_t>(&value.data))
                converted = Value(*i);
            else
                converted = Value(static_cast<std::int64_t>(value.number()));
            return value.isNumber();
        case AttributeType::real:
            converted = Value(value.number());
            return value.isNumber();
        }
        return false;
    }();
    // The conversion is tried first, but a value that does not fit only throws and leaves the slot
    // as it was.
    if (!fits)
        throw std::invalid_argument("The attribute " + p.name + " of " + entity_->name() +
                                    " cannot hold a value of that kind.");
    Value& slot = values_[static_cast<std::size_t>(p.slot)];
    // Setting an equal value records no change, so the object does not become updated.
    if (slot.data == converted.data)
        return;
    slot = std::move(converted);
    // An object outside a context takes the value but tracks no change.
    if (context_ != nullptr)
        context_->impl_->markChanged(*this, p);
}

std::optional<std::string> ManagedObject::textAttribute(int index) const {
    const Value& v = attribute(index);
    if (const std::string* text = v.text())
        return *text;
    return std::nullopt;
}

std::optional<Date> ManagedObject::dateAttribute(int index) const {
    const Value& v = attribute(index);
    if (const Date* date = v.date())
        return *date;
    return std::nullopt;
}

bool ManagedObject::flagAttribute(int index) const {
    const Value& v = attribute(index);
    return v.isNumber() && v.number() != 0.0;
}

ManagedObject* ManagedObject::toOne(int index) const {
    const Property& p = checked(index, Property::Kind::toOne);
    // Outside a context only a link already resolved is returned; a stored key alone gives null.
    if (context_ == nullptr)
        return links_[static_cast<std::size_t>(p.slot)].object;
    return context_->impl_->readLink(const_cast<ManagedObject&>(*this), p);
}

void ManagedObject::setToOne(int index, ManagedObject* object) {
    const Property& p = checked(index, Property::Kind::toOne);
    if (context_ == nullptr)
        throw std::invalid_argument("The object is not in a context.");
    context_->impl_->setToOne(*this, p, object);
}

const std::vector<ManagedObject*>& ManagedObject::toMany(int index) const {
    const Property& p = checked(index, Property::Kind::toMany);
    // Outside a context the loaded list is returned, or else an empty one; nothing is read.
    if (context_ == nullptr) {
        static const std::vector<ManagedObject*> none;
        const auto& set = members_[static_cast<std::size_t>(p.slot)];
        return set ? set->list : none;
    }
    return context_->impl_->readMembers(const_cast<ManagedObject&>(*this), p);
}

void ManagedObject::addToMany(int index, ManagedObject* object) {
    const Property& p = checked(index, Property::Kind::toMany);
    if (context_ == nullptr)
        throw std::invalid_argument("The object is not in a context.");
    context_->impl_->addMember(*this, p, object);
}

void ManagedObject::removeToMany(int index, ManagedObject* object) {
    const Property& p = checked(index, Property::Kind::toMany);
    if (context_ == nullptr)
        throw std::invalid_argument("The object is not in a context.");
    context_->impl_->removeMember(*this, p, object);
}

void ManagedObject::setToMany(int index, const std::vector<ManagedObject*>& objects) {
    const Property& p = checked(index, Property::Kind::toMany);
    if (context_ == nullptr)
        throw std::invalid_argument("The object is not in a context.");
    context_->impl_->setMembers(*this, p, objects);
}

// ManagedObjectContext

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<detail::Coordinator> coordinator,
                                           ConcurrencyType type)
    : coordinator_(std::move(coordinator)), type_(type), impl_(std::make_unique<Impl>(*this)) {}

ManagedObjectContext::~ManagedObjectContext() = default;

const Model& ManagedObjectContext::model() const {
    return coordinator_->model();
}

ManagedObject* ManagedObjectContext::insert(const EntityDescription& entity) {
    if (entity.isAbstract())
        throw std::invalid_argument("The entity " + entity.name() + " is abstract: no object of it is made.");
    // The coordinator hands out a temporary key, which the save replaces with the permanent one.
    ManagedObject* o = impl_->create(entity, coordinator_->temporaryKey(), 0, true);
    // Attributes start at their model defaults; links start empty.
    for (const Property* p : entity.properties())
        if (p->kind == Property::Kind::attribute)
            o->values_[static_cast<std::size_t>(p->slot)] = p->defaultValue;
    o->state_ = ManagedObject::inserted;
    inserted_.push_back(o);
    // Becoming pending makes the object visible to fetches before it is saved.
    impl_->becomePending(*o);
    return o;
}

ManagedObject* ManagedObjectContext::insert(std::string_view entityName) {
    const EntityDescription* entity = model().entity(entityName);
    if (entity == nullptr)
        throw Error::unknownEntity(entityName);
    return insert(*entity);
}

void ManagedObjectContext::deleteObject(ManagedObject* object) {
    // Null and objects of other contexts are ignored without an error.
    if (object == nullptr || object->context_ != this)
        return;
    impl_->deleteObject(*object);
}

std::vector<ManagedObject*> ManagedObjectContext::fetch(const FetchRequest& request) {
    const EntityDescription* entity = model().entity(request.entityName);
    if (entity == nullptr)
        throw Error::unknownEntity(request.entityName);
    detail::Store* connected = nullptr;
    // A failing connection counts as a failed read, so with a handler the fetch gives no results.
    if (!impl_->read([&] { connected = &coordinator_->store(); }))
        return {};
    detail::Store& store = *connected;
    const Predicate* predicate = request.predicate ? &*request.predicate : nullptr;
    const detail::Sql filter = store.filter(*entity, predicate);
    const detail::Sql order = store.order(*entity, request.sortDescriptors);
    // Any pending object under the entity's root means the store's answer must be corrected in
    // memory.
    const bool overlay = !impl_->pending[static_cast<std::size_t>(entity->root().code())].empty();
    // The store applies the limit only when its answer is final: no pending objects, and a filter
    // and an order it expresses fully. With a limit of 10 and one unsaved match, an SQL limit
    // could drop a row that the merged, sorted result needs, so the limit waits until after the
    // merge.
    const std::size_t sqlLimit = !overlay && filter.exact && order.exact ? request.fetchLimit : 0;

    std::vector<ManagedObject*> results;
    // When the predicate names a loaded owner, that owner's member list answers the fetch without
    // reading the store.
    if (ManagedObject* owner = predicate != nullptr ? impl_->loadedOwner(*entity, *predicate) : nullptr) {
        // The owner's members as this context holds them are the records the link names.
        const Property& link =
            *entity->property(linkEquality(predicate->node(), *entity)->lhs.keyPath().front());
        // The owner's list may hold other subentities and members that fail the rest of the
        // predicate, so each member is checked.
        for (ManagedObject* o : owner->members_[static_cast<std::size_t>(link.inverse->slot)]->list)
            if (!o->isDeleted() && o->entity_->isKindOf(*entity) && predicate->evaluate(*o))
                results.push_back(o);
        return impl_->sortAndLimit(std::move(results), request);
    }
    std::vector<detail::Row> rows;
    if (!impl_->read([&] { rows = store.fetch(*entity, filter, order, sqlLimit); }))
        return {};
    for (detail::Row& row : rows) {
        // Rows become this context's own objects, so a record already held comes back as the same
        // object.
        ManagedObject* o = impl_->materialize(std::move(row));
        // Objects with unsaved changes are judged on their values here, below.
        if (o->hasChanges())
            continue;
        // A filter the store could not express fully is finished in memory.
        if (!filter.exact && predicate != nullptr && !predicate->evaluate(*o))
            continue;
        results.push_back(o);
    }
    if (overlay) {
        for (ManagedObject* o : impl_->candidates(*entity, predicate)) {
            // Deleted pending objects drop out of the result, and the kind check skips other
            // entities under the same root.
            if (o->isDeleted() || !o->hasChanges() || !o->entity_->isKindOf(*entity))
                continue;
            // Objects with changes are judged on their unsaved values, so an object renamed in
            // memory is found by its new name.
            if (predicate == nullptr || predicate->evaluate(*o))
                results.push_back(o);
        }
    }
    // An in-memory sort is needed when pending objects were appended or the store's order was not
    // exact; otherwise the rows already come in order.
    if (!request.sortDescriptors.empty() && (overlay || !order.exact))
        return impl_->sortAndLimit(std::move(results), request);
    // The limit is applied after the overlay, so pending objects count toward it.
    if (request.fetchLimit > 0 && results.size() > request.fetchLimit)
        results.resize(request.fetchLimit);
    return results;
}

std::vector<ManagedObject*> ManagedObjectContext::Impl::sortAndLimit(std::vector<ManagedObject*> results,
                                                                     const FetchRequest& request) {
    if (!request.sortDescriptors.empty()) {
        // Sort keys are computed once per object rather than once per comparison.
        std::vector<Expression> keys;
        for (const SortDescriptor& d : request.sortDescriptors)
            keys.push_back(Expression::key(d.key));
        std::vector<std::pair<std::vector<Value>, ManagedObject*>> decorated;
        decorated.reserve(results.size());
        for (ManagedObject* o : results) {
            std::vector<Value> values;
            for (const Expression& k : keys)
                values.push_back(keyPathValue(*o, k));
            decorated.emplace_back(std::move(values), o);
        }
        // The sort is stable, so objects equal on every key keep the order they were fetched in.
        std::stable_sort(decorated.begin(), decorated.end(), [&](const auto& a, const auto& b) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const int cmp = compareForSort(a.first[i], b.first[i]);
                // Each descriptor decides in turn, and a descending one flips the comparison.
                if (cmp != 0)
                    return request.sortDescriptors[i].ascending ? cmp < 0 : cmp > 0;
            }
            return false;
        });
        for (std::size_t i = 0; i < results.size(); ++i)
            results[i] = decorated[i].second;
    }
    if (request.fetchLimit > 0 && results.size() > request.fetchLimit)
        results.resize(request.fetchLimit);
    return results;
}

ManagedObject* ManagedObjectContext::existingObject(const ObjectID& id) {
    // An empty identifier names nothing.
    if (!id)
        return nullptr;
    if (id.isTemporary()) {
        // Temporary identifiers belong only to this context's unsaved inserts, so the store is
        // never asked for them.
        for (ManagedObject* o : inserted_)
            if (o->objectID() == id && !o->isDeleted())
                return o;
        return nullptr;
    }
    const auto found = impl_->objects.find({&id.entity()->root(), id.key()});
    if (found != impl_->objects.end())
        return found->second->isDeleted() ? nullptr : found->second.get();
    std::optional<detail::Row> row;
    if (!impl_->read([&] { row = coordinator_->store().row(id.entity()->root(), id.key()); }))
        return nullptr;
    // A row of a different entity under the same root is refused, so an identifier of one
    // subentity cannot fetch another.
    if (!row || !row->entity->isKindOf(*id.entity()))
        return nullptr;
    return impl_->materialize(std::move(*row));
}

std::optional<std::string> ManagedObjectContext::storeMetadata(std::string_view key) {
    // Unsaved values take precedence over the store's.
    for (const auto& [pendingKey, value] : impl_->metadata)
        if (pendingKey == key)
            return value;
    std::optional<std::string> value;
    impl_->read([&] { value = coordinator_->store().metadata(key); });
    return value;
}

void ManagedObjectContext::setStoreMetadata(std::string key, std::string value) {
    // Reserved keys belong to the persistence layer and cannot be set here.
    if (detail::Store::isReservedMetadataKey(key))
        throw std::invalid_argument("The store's value \"" + key + "\" is the persistence layer's own.");
    // A key set again keeps its first position and takes the newest value.
    for (auto& [pendingKey, pendingValue] : impl_->metadata)
        if (pendingKey == key) {
            pendingValue = std::move(value);
            return;
        }
    impl_->metadata.emplace_back(std::move(key), std::move(value));
}

bool ManagedObjectContext::hasChanges() const {
    // The pending lists hold inserted, changed and deleted objects, so there are no changes only
    // when the metadata and every pending list are empty.
    if (!impl_->metadata.empty())
        return true;
    for (const auto& list : impl_->pending)
        if (!list.empty())
            return true;
    return false;
}

std::vector<ManagedObject*> ManagedObjectContext::insertedObjects() const {
    std::vector<ManagedObject*> result;
    for (ManagedObject* o : inserted_)
        if (o->isInserted())
            result.push_back(o);
    return result;
}

std::vector<ManagedObject*> ManagedObjectContext::updatedObjects() const {
    std::vector<ManagedObject*> result;
    for (ManagedObject* o : impl_->updated)
        if (o->isUpdated())
            result.push_back(o);
    return result;
}

std::vector<ManagedObject*> ManagedObjectContext::deletedObjects() const {
    return impl_->deleted;
}

void ManagedObjectContext::save() {
    // Without changes no transaction runs and no notification is posted.
    if (!hasChanges())
        return;
    detail::Changes changes;
    // Only MergePolicy::error asks the store to check the versions the objects were read at.
    changes.checkVersions = mergePolicy_ == MergePolicy::error;
    changes.inserted = insertedObjects();
    changes.updated = updatedObjects();
    changes.deleted = impl_->deleted;
    changes.metadata = impl_->metadata;
    // Nothing in the context changes before the store's save returns, so a save that throws leaves
    // every change pending for another try.
    const detail::Saved saved = coordinator_->store().save(changes);

    auto shared = std::make_shared<SaveNotification>();
    SaveNotification& notification = *shared;
    notification.context = this;
    notification.inserted.reserve(changes.inserted.size());
    impl_->objects.reserve(impl_->objects.size() + changes.inserted.size());
    for (auto& owned : impl_->insertedOwned) {
        ManagedObject* o = owned.get();
        // Inserts deleted before the save were never written. They leave the context but stay
        // owned, so pointers that callers hold stay valid.
        if (o->isDeleted()) {
            o->context_ = nullptr;
            impl_->graveyard.push_back(std::move(owned));
            continue;
        }
        // Saved inserts take their permanent key and version 1, and only now join the identity
        // map.
        o->key_ = o->newKey_;
        o->version_ = 1;
        notification.inserted.push_back(o->objectID());
        impl_->objects.emplace(keyOf(*o), std::move(owned));
    }
    impl_->insertedOwned.clear();
    for (std::size_t i = 0; i < changes.updated.size(); ++i) {
        // saved.versions lines up with changes.updated, index by index.
        changes.updated[i]->version_ = saved.versions[i];
        notification.updated.push_back(changes.updated[i]->objectID());
    }
    // Deleted objects leave the identity map but stay in the graveyard.
    for (ManagedObject* o : changes.deleted) {
        notification.deleted.push_back(o->objectID());
        impl_->remove(*o);
    }
    impl_->clearPending();
    // The coordinator's observers, such as a container's view context, hear of the save before the
    // notification centre does.
    coordinator_->post(shared);
    post(didSaveNotification, this, shared);
}

void ManagedObjectContext::mergeChanges(const SaveNotification& notification) {
    // Deletions are taken first, so a record that is both deleted and updated is unlinked and not
    // read again.
    for (const ObjectID& id : notification.deleted) {
        const auto found = impl_->objects.find({&id.entity()->root(), id.key()});
        if (found != impl_->objects.end())
            impl_->unlink(*found->second);
    }
    std::map<const EntityDescription*, std::vector<std::int64_t>> keys;
    // Only records this context holds are read again; the others are read when first asked for.
    for (const ObjectID& id : notification.updated)
        if (impl_->objects.count({&id.entity()->root(), id.key()}) != 0)
            keys[&id.entity()->root()].push_back(id.key());
    for (const auto& [root, list] : keys) {
        // Records that cannot be read again are not known to be gone: they stay as they were.
        std::vector<detail::Row> rows;
        const EntityDescription& entity = *root;
        const std::vector<std::int64_t>& keysOfEntity = list;
        // Keys are grouped by root, so each root needs one read of the store.
        if (!impl_->read([&] { rows = coordinator_->store().rows(entity, keysOfEntity); }))
            continue;
        std::unordered_set<std::int64_t> missing(list.begin(), list.end());
        for (detail::Row& row : rows) {
            missing.erase(row.key);
            const auto found = impl_->objects.find({root, row.key});
            if (found == impl_->objects.end())
                continue;
            ManagedObject& o = *found->second;
            // An object with unsaved changes keeps those values and takes the rest from the store.
            impl_->fill(o, std::move(row), o.hasChanges());
        }
        // A key the store no longer returns belongs to a record that has since been deleted, so
        // its object is unlinked like any other deleted one.
        for (std::int64_t key : missing) {
            const auto found = impl_->objects.find({root, key});
            if (found != impl_->objects.end())
                impl_->unlink(*found->second);
        }
    }
    // A copy of the notification is posted, so observers may keep it after this call returns.
    post(objectsDidChangeNotification, this, std::make_shared<const SaveNotification>(notification));
}

} // namespace persistence
