// A small data model for the persistence tests: an abstract parent with two kinds, parts owned by
// boxes, labels on nodes, shelves holding boxes in order.
#pragma once

#include "platform/persistence/context.h"
#include "platform/persistence/model.h"

#include <memory>
#include <optional>
#include <string>

namespace testmodel {

using persistence::ManagedObject;

/// Node (abstract): name, created, marked, count, score, label -> Label; computed "tags" (a list).
/// Box : Node: parts ->> Part (cascade), shelves ->> Shelf.
/// Shelf : Node: boxes ->> Box (ordered).
/// Part: name, uuid, box -> Box.
/// Label: name, nodes ->> Node.
std::shared_ptr<const persistence::Model> model();
/// The same model with one more attribute on Part: a store of model() is of another model for it.
std::shared_ptr<const persistence::Model> changedModel();

enum NodeKey { name, created, marked, count, score, label, tags };
enum BoxKey { parts = tags + 1, shelves };
enum ShelfKey { boxes = tags + 1 };
enum PartKey { partName, uuid, box };
enum LabelKey { labelName, nodes };

struct Node : ManagedObject {
    static constexpr const char* entityName = "Node";
    std::optional<std::string> nameValue() const { return textAttribute(name); }
    void setName(std::string v) { setAttribute(name, std::move(v)); }
};
struct Box : Node {
    static constexpr const char* entityName = "Box";
    std::vector<ManagedObject*> partList() const { return toMany(parts); }
};
struct Shelf : Node {
    static constexpr const char* entityName = "Shelf";
};
struct Part : ManagedObject {
    static constexpr const char* entityName = "Part";
};
struct Label : ManagedObject {
    static constexpr const char* entityName = "Label";
};

} // namespace testmodel
