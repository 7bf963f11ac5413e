// Builds a data model's entities and properties from their definitions and checks them.
#include "platform/persistence/model.h"

#include "platform/persistence/object.h"

#include <algorithm>
#include <stdexcept>

namespace persistence {
namespace {

// Only ASCII letters, digits and underscores are allowed, and the first character may not be a
// digit. For example, "note_2" passes, while "2note" and "" fail. These names are joined into
// storage names and the fingerprint.
bool isIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Every model check throws through this function, so each failure is a std::invalid_argument whose
// message starts with "Invalid data model: ".
[[noreturn]] void invalid(const std::string& what) {
    throw std::invalid_argument("Invalid data model: " + what);
}

// These names are written into the fingerprint, so changing one changes the fingerprint of every
// model with an attribute of that type. A value outside the enum gives "".
const char* typeName(AttributeType type) {
    switch (type) {
    case AttributeType::text:
        return "text";
    case AttributeType::date:
        return "date";
    case AttributeType::flag:
        return "flag";
    case AttributeType::integer:
        return "integer";
    case AttributeType::real:
        return "real";
    }
    return "";
}

} // namespace

// The walk starts at this entity itself, so every entity is a kind of itself. An ancestor two
// levels up matches after two steps along parent_.
bool EntityDescription::isKindOf(const EntityDescription& other) const {
    for (const EntityDescription* e = this; e != nullptr; e = e->parent_)
        if (e == &other)
            return true;
    return false;
}

// This is a linear search over all properties, inherited ones included, so a sub-entity finds its
// parent's properties by name.
const Property* EntityDescription::property(std::string_view name) const {
    for (const Property* p : properties_)
        if (p->name == name)
            return p;
    return nullptr;
}

std::unique_ptr<ManagedObject> EntityDescription::makeObject() const {
    if (make_)
        return make_();
    return std::make_unique<ManagedObject>();
}

Model::Model(std::string name, std::vector<EntityDefinition> definitions) : name_(std::move(name)) {
    if (!isIdentifier(name_))
        invalid("the model name \"" + name_ + "\" is not a plain identifier");
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        auto entity = std::make_unique<EntityDescription>();
        entity->name_ = definitions[i].name;
        entity->abstract_ = definitions[i].abstract;
        // The code is the 1-based position in the definitions. build (through code - 1) and
        // entity(int) both rely on it being the index in entities_ plus one.
        entity->code_ = static_cast<int>(i) + 1;
        entity->make_ = definitions[i].make;
        if (!isIdentifier(entity->name_))
            invalid("the entity name \"" + entity->name_ + "\" is not a plain identifier");
        // The lookup runs before push_back, so it sees only earlier entities. The second
        // definition of a name is the one that fails.
        if (this->entity(entity->name_) != nullptr)
            invalid("the entity " + entity->name_ + " is defined twice");
        entities_.push_back(std::move(entity));
    }
    // This is a second pass because a parent may be defined after its child, and lookup by name
    // needs every entity in place.
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (definitions[i].parent.empty())
            continue;
        const EntityDescription* parent = entity(definitions[i].parent);
        if (parent == nullptr)
            invalid("the parent " + definitions[i].parent + " of " + definitions[i].name + " is not defined");
        entities_[i]->parent_ = parent;
        // This walks up from the new parent. With A<B and B<A: setting A's parent walks from B,
        // whose parent_ is still unset, so it passes. Setting B's parent walks A, then B, and
        // finds the cycle.
        for (const EntityDescription* e = parent; e != nullptr; e = e->parent_)
            if (e == entities_[i].get())
                invalid("the entity " + definitions[i].name + " is its own ancestor");
        // entity() returns a const pointer, but every entity is owned by this model, so the cast
        // writes only into its own data.
        const_cast<EntityDescription*>(parent)->subentities_.push_back(entities_[i].get());
    }

    // Properties, parents before children so that inherited positions stay the same.
    std::vector<bool> built(entities_.size(), false);
    // This lambda calls itself through `self`, building the parent before the child. The cycle
    // check above guarantees the recursion ends, and `built` keeps a shared parent from being
    // built twice.
    const auto build = [&](auto& self, std::size_t i) -> void {
        if (built[i])
            return;
        EntityDescription& entity = *entities_[i];
        if (entity.parent_ != nullptr) {
            const auto parentIndex = static_cast<std::size_t>(entity.parent_->code_ - 1);
            self(self, parentIndex);
            // The child starts from its parent's property pointers and counts. Inherited
            // properties therefore keep their index, and the child's own slots continue after the
            // parent's.
            entity.properties_ = entity.parent_->properties_;
            std::copy(std::begin(entity.parent_->counts_), std::end(entity.parent_->counts_), entity.counts_);
        }
        const bool isRoot = entity.parent_ == nullptr;
        const auto add = [&](std::unique_ptr<Property> p) {
            if (!isIdentifier(p->name))
                invalid("the property name \"" + p->name + "\" of " + entity.name_ +
                        " is not a plain identifier");
            // properties_ already holds the inherited properties here, so a child may not reuse a
            // name its parent declares.
            if (entity.property(p->name) != nullptr)
                invalid("the property " + p->name + " of " + entity.name_ + " is defined twice");
            p->declaringEntity = &entity;
            // counts_ is indexed by Kind (0 attribute, 1 to-one, 2 to-many), and computed
            // properties get no slot. If the parent has 2 attributes, the child's first attribute
            // gets index 2 and slot 2.
            p->index = static_cast<int>(entity.properties_.size());
            if (p->kind != Property::Kind::computed)
                p->slot = entity.counts_[static_cast<int>(p->kind)]++;
            // A root entity's columns carry the bare name. A sub-entity's columns carry its entity
            // name as a prefix, such as "Task_due", because a whole hierarchy shares the root's
            // table.
            p->storageName = isRoot ? p->name : entity.name_ + "_" + p->name;
            entity.properties_.push_back(p.get());
            entity.own_.push_back(std::move(p));
        };
        for (const AttributeDefinition& a : definitions[i].attributes) {
            auto p = std::make_unique<Property>();
            p->name = a.name;
            p->kind = Property::Kind::attribute;
            p->type = a.type;
            // A flag without a default becomes false. Attributes of other types keep their
            // default, null included.
            p->defaultValue =
                a.type == AttributeType::flag && a.defaultValue.isNull() ? Value(false) : a.defaultValue;
            p->indexed = a.indexed;
            add(std::move(p));
        }
        for (const RelationshipDefinition& r : definitions[i].relationships) {
            auto p = std::make_unique<Property>();
            p->name = r.name;
            p->kind = r.toMany ? Property::Kind::toMany : Property::Kind::toOne;
            p->ordered = r.ordered;
            p->deleteRule = r.deleteRule;
            // The local `entity` hides the member function, so this-> is needed to look up the
            // destination by name.
            p->destination = this->entity(r.destination);
            if (p->destination == nullptr)
                invalid("the destination " + r.destination + " of " + entity.name_ + "." + r.name +
                        " is not defined");
            add(std::move(p));
        }
        for (const ComputedDefinition& c : definitions[i].computed) {
            auto p = std::make_unique<Property>();
            p->name = c.name;
            p->kind = Property::Kind::computed;
            p->compute = c.compute;
            add(std::move(p));
        }
        // The limit counts inherited properties and matches the 64-bit changed_ mask that
        // hasChanged() shifts by index.
        if (entity.properties_.size() > 64)
            invalid("the entity " + entity.name_ + " has more than 64 properties");
        built[i] = true;
    };
    for (std::size_t i = 0; i < entities_.size(); ++i)
        build(build, i);

    // Inverses, which every relationship must have, and where many-to-many links are kept.
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        for (const RelationshipDefinition& r : definitions[i].relationships) {
            auto* p = const_cast<Property*>(entities_[i]->property(r.name));
            // The inverse is looked up on the destination, inherited properties included. `p`
            // exists because build added every declared relationship.
            const Property* inverse = p->destination->property(r.inverse);
            const std::string where = entities_[i]->name_ + "." + r.name;
            if (inverse == nullptr || !inverse->isRelationship())
                invalid("the inverse " + r.inverse + " of " + where + " is not a relationship of " +
                        p->destination->name_);
            // The inverse must point back to this entity or one of its ancestors, so objects of
            // this entity fit in it.
            if (inverse->destination == nullptr || !entities_[i]->isKindOf(*inverse->destination))
                invalid("the inverse of " + where + " does not lead back to it");
            p->inverse = inverse;
            if (p->kind == Property::Kind::toOne && inverse->kind == Property::Kind::toOne)
                invalid("the one-to-one relationship " + where + " is not supported");
            if (p->ordered && p->kind != Property::Kind::toMany)
                invalid("the to-one relationship " + where + " cannot be ordered");
        }
    }
    // This pass runs only after every inverse pointer is set, because it compares both sides. It
    // walks own_, so each property is handled once, in the entity that declares it.
    for (const auto& entity : entities_) {
        for (const auto& own : entity->own_) {
            Property& p = *own;
            if (!p.isRelationship())
                continue;
            const Property& inverse = *p.inverse;
            // The inverses must point at each other. Two relationships that name the same inverse
            // fail here for the one it does not point back to.
            if (inverse.inverse != &p)
                invalid("the inverse of " + entity->name_ + "." + p.name + " does not lead back to it");
            if (p.isManyToMany()) {
                if (p.ordered && inverse.ordered)
                    invalid("the relationship " + entity->name_ + "." + p.name + " is ordered on both sides");
                const std::string mine = entity->name_ + "_" + p.name;
                const std::string theirs = inverse.declaringEntity->name_ + "_" + inverse.name;
                // The ordered side owns the join table; otherwise the side whose "Entity_name"
                // sorts first owns it. For Note.tags and Tag.notes, "Note_tags" < "Tag_notes", so
                // Note.tags owns it and both sides use the table "Note_tags".
                p.ownsJoin = p.ordered || (!inverse.ordered && mine < theirs);
                p.storageName = p.ownsJoin ? mine : theirs;
            } else if (p.kind == Property::Kind::toMany) {
                // An ordered one-to-many keeps each member's position in a column of the member's table.
                p.storageName = p.ordered ? entity->name_ + "_" + p.name + "_order" : std::string();
            }
        }
    }

    for (auto& entity : entities_) {
        // Each entity comes first in its own kinds_, followed by its descendants in model order.
        entity->kinds_.push_back(entity.get());
        for (const auto& other : entities_)
            if (other != entity && other->isKindOf(*entity))
                entity->kinds_.push_back(other.get());
    }

    // For model "App" with Note{title: indexed text}, the fingerprint is "App;Note{title:text#,}".
    // Computed properties, defaults and delete rules are left out, so changing them does not
    // change the fingerprint.
    fingerprint_ = name_;
    for (const auto& entity : entities_) {
        fingerprint_ += ";" + entity->name_ + (entity->parent_ ? "<" + entity->parent_->name_ : "") +
                        (entity->abstract_ ? "!" : "") + "{";
        for (const auto& p : entity->own_) {
            switch (p->kind) {
            case Property::Kind::attribute:
                fingerprint_ += p->name + ":" + typeName(p->type) + (p->indexed ? "#" : "") + ",";
                break;
            case Property::Kind::toOne:
            case Property::Kind::toMany:
                fingerprint_ += p->name + (p->kind == Property::Kind::toMany ? "->>" : "->") +
                                p->destination->name_ + "." + p->inverse->name +
                                (p->ordered ? "[ordered]" : "") + ",";
                break;
            case Property::Kind::computed:
                break;
            }
        }
        fingerprint_ += "}";
    }
}

const EntityDescription* Model::entity(std::string_view name) const {
    for (const auto& e : entities_)
        if (e->name_ == name)
            return e.get();
    return nullptr;
}

const EntityDescription* Model::entity(int code) const {
    // Codes below 1 or past the entity count, 0 included, give nullptr.
    if (code < 1 || code > static_cast<int>(entities_.size()))
        return nullptr;
    return entities_[static_cast<std::size_t>(code - 1)].get();
}

} // namespace persistence
