// The persistence tests' data model.
#include "test_model.h"

namespace testmodel {
namespace {

using namespace persistence;

// Builds the entity list of the test model. `changed` only adds a real "weight" attribute to Part,
// so a store written under one model is of another model under the other. Node's third field is
// true and Box and Shelf name it as their parent, which makes Node the abstract parent in the
// header's description.
std::vector<EntityDefinition> definitions(bool changed) {
    std::vector<EntityDefinition> d;
    d.push_back({"Node",
                 "",
                 true,
                 {{"name", AttributeType::text, {}, true},
                  {"created", AttributeType::date},
                  {"marked", AttributeType::flag},
                  {"count", AttributeType::integer},
                  {"score", AttributeType::real}},
                 {{"label", "Label", "nodes"}},
                 {{"tags",
                   [](const ManagedObject& o) {
                       // The computed "tags" list holds "marked" first when the flag is set, then
                       // the name when there is one. A marked node named "a" gives ["marked",
                       // "a"]; an unmarked node with no name gives an empty list.
                       Value::List list;
                       if (o.flagAttribute(marked))
                           list.emplace_back("marked");
                       if (const auto n = o.textAttribute(name))
                           list.emplace_back(*n);
                       return Value(list);
                   }}},
                 [] { return std::make_unique<Node>(); }});
    // Box's parts use the cascade delete rule and are the inverse of Part's box. Its shelves are
    // the inverse of Shelf's boxes.
    d.push_back(
        {"Box",
         "Node",
         false,
         {},
         {{"parts", "Part", "box", true, false, DeleteRule::cascade}, {"shelves", "Shelf", "boxes", true}},
         {},
         [] { return std::make_unique<Box>(); }});
    // Shelf's boxes is the only relationship here with its fifth field set, which the header's
    // description gives as ordered.
    d.push_back({"Shelf", "Node", false, {}, {{"boxes", "Box", "shelves", true, true}}, {}, [] {
                     return std::make_unique<Shelf>();
                 }});
    EntityDefinition part{"Part",
                          "",
                          false,
                          {{"name", AttributeType::text}, {"uuid", AttributeType::text}},
                          {{"box", "Box", "parts"}},
                          {},
                          [] { return std::make_unique<Part>(); }};
    // The extra attribute comes after name and uuid, so those two keep their places in the
    // attribute list.
    if (changed)
        part.attributes.push_back({"weight", AttributeType::real});
    d.push_back(std::move(part));
    d.push_back(
        {"Label", "", false, {{"name", AttributeType::text}}, {{"nodes", "Node", "label", true}}, {}, [] {
             return std::make_unique<Label>();
         }});
    return d;
}

} // namespace

std::shared_ptr<const persistence::Model> model() {
    // A function-local static is built once on the first call, so every call returns the same
    // model object. Tests that compare model identity see one instance.
    static const auto shared = std::make_shared<const persistence::Model>("Shop", definitions(false));
    return shared;
}

std::shared_ptr<const persistence::Model> changedModel() {
    // This is a separate static with the same model name "Shop" but different definitions, so the
    // two models are distinct objects.
    static const auto shared = std::make_shared<const persistence::Model>("Shop", definitions(true));
    return shared;
}

} // namespace testmodel
