// The description of a data model: entities with attributes, relationships and inheritance.
#pragma once

#include "platform/persistence/value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace persistence {

class ManagedObject;

enum class AttributeType { text, date, flag, integer, real };
enum class DeleteRule { nullify, cascade };

struct AttributeDefinition {
    std::string name;
    AttributeType type = AttributeType::text;
    /// The value of a new object (flags read as off unless given).
    Value defaultValue = {};
    /// Keeps an index on the attribute's column (for attributes that fetches match often).
    bool indexed = false;
};

struct RelationshipDefinition {
    std::string name;
    std::string destination;
    std::string inverse;
    bool toMany = false;
    bool ordered = false;
    DeleteRule deleteRule = DeleteRule::nullify;
};

/// A property whose value is computed from an object (it cannot be stored or fetched by in SQL;
/// predicates that use it are evaluated in memory).
struct ComputedDefinition {
    std::string name;
    std::function<Value(const ManagedObject&)> compute;
};

struct EntityDefinition {
    std::string name;
    /// The parent entity's name, or empty.
    std::string parent;
    /// No object of an abstract entity is created; its fetches return the objects of its sub-entities.
    bool abstract = false;
    std::vector<AttributeDefinition> attributes;
    std::vector<RelationshipDefinition> relationships;
    std::vector<ComputedDefinition> computed;
    /// Makes the object of the entity's class (by default a plain ManagedObject).
    std::function<std::unique_ptr<ManagedObject>()> make;
};

class EntityDescription;

/// One property of an entity as the objects and the store use it.
struct Property {
    enum class Kind { attribute, toOne, toMany, computed };
    std::string name;
    Kind kind;
    /// Position among all properties of the entity (inherited ones first); the same in sub-entities.
    int index = 0;
    /// Position among the properties of its kind (attribute values, to-one links, to-many sets).
    int slot = 0;
    const EntityDescription* declaringEntity = nullptr;
    AttributeType type = AttributeType::text;
    Value defaultValue;
    bool indexed = false;
    const EntityDescription* destination = nullptr;
    const Property* inverse = nullptr;
    bool ordered = false;
    /// For a many-to-many link: this side writes the join table (the ordered side, else the first
    /// by entity and name).
    bool ownsJoin = false;
    DeleteRule deleteRule = DeleteRule::nullify;
    std::function<Value(const ManagedObject&)> compute;
    /// The store's column (attributes and to-one links) or join table (many-to-many links).
    std::string storageName;

    bool isRelationship() const { return kind == Kind::toOne || kind == Kind::toMany; }
    bool isManyToMany() const {
        return kind == Kind::toMany && inverse != nullptr && inverse->kind == Kind::toMany;
    }
};

class EntityDescription {
public:
    const std::string& name() const { return name_; }
    const EntityDescription* parent() const { return parent_; }
    /// The topmost ancestor: all entities of one hierarchy share one table.
    const EntityDescription& root() const { return parent_ != nullptr ? parent_->root() : *this; }
    bool isAbstract() const { return abstract_; }
    /// The entity or one of its ancestors is `other`.
    bool isKindOf(const EntityDescription& other) const;
    /// The entity and all its descendants.
    const std::vector<const EntityDescription*>& kinds() const { return kinds_; }
    const std::vector<const EntityDescription*>& subentities() const { return subentities_; }
    /// The entity's number in the store (1-based, in model order).
    int code() const { return code_; }

    /// All properties, inherited ones first.
    const std::vector<const Property*>& properties() const { return properties_; }
    const Property* property(std::string_view name) const;
    int attributeCount() const { return counts_[0]; }
    int toOneCount() const { return counts_[1]; }
    int toManyCount() const { return counts_[2]; }

    std::unique_ptr<ManagedObject> makeObject() const;

private:
    friend class Model;
    std::string name_;
    const EntityDescription* parent_ = nullptr;
    bool abstract_ = false;
    int code_ = 0;
    std::vector<const EntityDescription*> kinds_;
    std::vector<const EntityDescription*> subentities_;
    std::vector<std::unique_ptr<Property>> own_;
    std::vector<const Property*> properties_;
    int counts_[3] = {0, 0, 0};
    std::function<std::unique_ptr<ManagedObject>()> make_;
};

/// A whole data model. Built once from its entity definitions; throws std::invalid_argument for a
/// definition that cannot work (unknown parent or destination, missing or mismatched inverse, a
/// one-to-one link, a name that is not a plain identifier).
class Model {
public:
    Model(std::string name, std::vector<EntityDefinition> entities);
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<EntityDescription>>& entities() const { return entities_; }
    /// The entity of this name, or nullptr.
    const EntityDescription* entity(std::string_view name) const;
    const EntityDescription* entity(int code) const;
    /// A text that changes whenever anything the store keeps changes (entities, attributes and their
    /// types, relationships); the store keeps it and refuses to open for another.
    const std::string& fingerprint() const { return fingerprint_; }

private:
    std::string name_;
    std::vector<std::unique_ptr<EntityDescription>> entities_;
    std::string fingerprint_;
};

} // namespace persistence
