// Predicate building and evaluation in memory.
#include "platform/persistence/predicate.h"

#include "platform/persistence/error.h"
#include "platform/persistence/object.h"
#include "platform/persistence/text.h"

namespace persistence {
namespace {

// Splits on every dot and keeps empty parts, so "a..b" gives "a", "", "b" and an empty text gives
// one empty part. For "project.title", the first dot is at 7, giving "project"; the search then
// resumes at 8, finds no dot, and takes the rest, "title".
std::vector<std::string> splitKeyPath(std::string_view keyPath) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = keyPath.find('.', start);
        parts.emplace_back(keyPath.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

// Rejoins the parts with dots for error messages and keyPathText. No dot goes before the first
// non-empty part.
std::string joined(const std::vector<std::string>& path) {
    std::string text;
    for (const std::string& part : path)
        text += (text.empty() ? "" : ".") + part;
    return text;
}

// When many is set, value holds a List gathered across to-many links; otherwise it is the single
// value the path reached.
struct PathValue {
    Value value;
    bool many = false;
};

// Walks the path from part i and appends the values reached to out. It sets many once any to-many
// link is crossed. A path that crosses no to-many always appends exactly one value, which resolve
// relies on. It throws for an unknown name, or for a path that continues past an attribute or
// computed property.
void collect(const ManagedObject& object, const std::vector<std::string>& path, std::size_t i,
             Value::List& out, bool& many) {
    const Property* p = object.entity().property(path[i]);
    if (p == nullptr)
        throw Error::invalidKeyPath(joined(path), object.entity().name(), "names no property");
    const bool last = i + 1 == path.size();
    switch (p->kind) {
    case Property::Kind::attribute:
    case Property::Kind::computed:
        if (!last)
            throw Error::invalidKeyPath(joined(path), object.entity().name(), "goes on past a value");
        // An attribute is read by its stored index; a computed property runs its function on the
        // object.
        out.push_back(p->kind == Property::Kind::attribute ? object.attribute(p->index) : p->compute(object));
        return;
    case Property::Kind::toOne:
        // A to-one at the end yields the object's value for that name. A missing target in the
        // middle yields one none value, so the path still produces exactly one value.
        if (last) {
            out.push_back(object.value(p->name));
        } else if (const ManagedObject* target = object.toOne(p->index)) {
            collect(*target, path, i + 1, out, many);
        } else {
            out.emplace_back();
        }
        return;
    case Property::Kind::toMany:
        // This is set even when the relationship has no members. An empty to-many then yields an
        // empty list rather than one none value.
        many = true;
        for (const ManagedObject* member : object.toMany(p->index)) {
            // Ending on a to-many gives each member's identifier, the same form in which an object
            // constant is stored.
            if (last)
                out.emplace_back(member->objectID());
            else
                collect(*member, path, i + 1, out, many);
        }
        return;
    }
}

// A constant side is returned as it is. For a key path, front() is safe only because a path that
// crosses no to-many has collected exactly one value.
PathValue resolve(const ManagedObject& object, const Expression& e) {
    if (!e.isKeyPath())
        return {e.constant(), false};
    Value::List values;
    bool many = false;
    collect(object, e.keyPath(), 0, values, many);
    if (many)
        return {Value(std::move(values)), true};
    return {std::move(values.front()), false};
}

// Case folding applies only when both sides are texts; in every other case the flag is ignored and
// Value's own equality decides.
bool equalValues(const Value& a, const Value& b, bool caseInsensitive) {
    if (caseInsensitive && a.text() != nullptr && b.text() != nullptr)
        return text::matches(text::Operation::equal, true, *a.text(), *b.text());
    return a == b;
}

bool compareScalar(const Value& a, Operator op, const Value& b, bool caseInsensitive) {
    switch (op) {
    case Operator::equal:
        return equalValues(a, b, caseInsensitive);
    case Operator::notEqual:
        return !equalValues(a, b, caseInsensitive);
    case Operator::less:
    case Operator::lessOrEqual:
    case Operator::greater:
    case Operator::greaterOrEqual: {
        // Ordering needs two numbers, two texts or two dates. Any other pair, including none on
        // either side, is false rather than thrown.
        const bool comparable = (a.isNumber() && b.isNumber()) ||
                                (a.text() != nullptr && b.text() != nullptr) ||
                                (a.date() != nullptr && b.date() != nullptr);
        if (!comparable)
            return false;
        const int order = compareForSort(a, b);
        return op == Operator::less          ? order < 0
               : op == Operator::lessOrEqual ? order <= 0
               : op == Operator::greater     ? order > 0
                                             : order >= 0;
    }
    case Operator::beginsWith:
    case Operator::endsWith:
    case Operator::contains:
        // Text operators match nothing unless both sides are texts, so none on either side is
        // false.
        if (a.text() == nullptr || b.text() == nullptr)
            return false;
        return text::matches(op == Operator::beginsWith ? text::Operation::beginsWith
                             : op == Operator::endsWith ? text::Operation::endsWith
                                                        : text::Operation::contains,
                             caseInsensitive, *a.text(), *b.text());
    // `in` is answered by inList in evaluateComparison and never reaches this switch, so here it
    // falls through to false.
    case Operator::in:
        break;
    }
    return false;
}

// When the right side is a list, this tests membership: "iOS" against ["iOS", "macOS"] is true. A
// single right value, such as a to-one path's value or a scalar constant, is compared by plain
// equality.
bool inList(const Value& x, const Value& collection, bool caseInsensitive) {
    if (const Value::List* list = collection.list()) {
        for (const Value& y : *list)
            if (equalValues(x, y, caseInsensitive))
                return true;
        return false;
    }
    return equalValues(x, collection, caseInsensitive);
}

// The fast path covers a single attribute name against a constant and skips collecting a list. If
// the name is unknown or not an attribute, the code falls through to resolve, which throws or
// walks the path.
bool evaluateComparison(const Predicate::Node& node, const ManagedObject& object) {
    // The common test of one attribute against a constant reads the value in place.
    if (node.op != Operator::in && node.lhs.keyPath().size() == 1 && !node.rhs.isKeyPath()) {
        const Property* p = object.entity().property(node.lhs.keyPath().front());
        if (p != nullptr && p->kind == Property::Kind::attribute)
            return compareScalar(object.attribute(p->index), node.op, node.rhs.constant(),
                                 node.caseInsensitive);
    }
    const PathValue lhs = resolve(object, node.lhs);
    const PathValue rhs = resolve(object, node.rhs);
    // A single left value is looked up among the right side's values. A many-valued left side
    // needs ANY and is true as soon as one of its values is found.
    if (node.op == Operator::in) {
        if (!lhs.many)
            return inList(lhs.value, rhs.value, node.caseInsensitive);
        if (node.modifier != Modifier::any)
            throw Error::invalidKeyPath(node.lhs.keyPathText(), object.entity().name(),
                                        "crosses a to-many relationship without ANY");
        for (const Value& x : *lhs.value.list())
            if (inList(x, rhs.value, node.caseInsensitive))
                return true;
        return false;
    }
    // Any many-valued side needs ANY. Every left and right pair is then tried until one holds. For
    // any("entities.isIgnored") == false with members [true, false], the second member matches. An
    // empty relationship gives false, so its negation is true.
    if (lhs.many || rhs.many) {
        if (node.modifier != Modifier::any)
            throw Error::invalidKeyPath(lhs.many ? node.lhs.keyPathText() : node.rhs.keyPathText(),
                                        object.entity().name(), "crosses a to-many relationship without ANY");
        // A single side is wrapped in a one-element list so both sides are looped over alike.
        const auto& left = lhs.many ? *lhs.value.list() : Value::List{lhs.value};
        const auto& right = rhs.many ? *rhs.value.list() : Value::List{rhs.value};
        for (const Value& a : left)
            for (const Value& b : right)
                if (compareScalar(a, node.op, b, node.caseInsensitive))
                    return true;
        return false;
    }
    return compareScalar(lhs.value, node.op, rhs.value, node.caseInsensitive);
}

} // namespace

// A constant expression returns its constant unchanged; a path that crossed a to-many returns a
// List.
Value keyPathValue(const ManagedObject& object, const Expression& keyPath) {
    return resolve(object, keyPath).value;
}

// Any text, even an empty one, becomes a key path, because splitKeyPath always yields at least one
// part.
Expression Expression::key(std::string_view keyPath) {
    Expression e;
    e.keyPath_ = splitKeyPath(keyPath);
    return e;
}

Expression Expression::constant(Value value) {
    Expression e;
    e.constant_ = std::move(value);
    return e;
}

// A null object leaves the constant none, which equals only none.
Expression::Expression(const ManagedObject* object) {
    if (object != nullptr)
        constant_ = Value(object->objectID());
}

std::string Expression::keyPathText() const {
    return joined(keyPath_);
}

// The default node is Kind::constant with truth true.
Predicate::Predicate() : node_(std::make_shared<Node>()) {}

Predicate Predicate::value(bool truth) {
    auto node = std::make_shared<Node>();
    node->truth = truth;
    return Predicate(std::move(node));
}

// Key paths are not checked against any entity here; an unknown name surfaces only when evaluate
// reaches this comparison.
Predicate Predicate::compare(Expression lhs, Operator op, Expression rhs, bool caseInsensitive,
                             Modifier modifier) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::comparison;
    node->lhs = std::move(lhs);
    node->op = op;
    node->rhs = std::move(rhs);
    node->caseInsensitive = caseInsensitive;
    node->modifier = modifier;
    return Predicate(std::move(node));
}

// With no operands, the conjunction evaluates to true.
Predicate Predicate::all(std::vector<Predicate> operands) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::conjunction;
    node->operands = std::move(operands);
    return Predicate(std::move(node));
}

// With no operands, the disjunction evaluates to false.
Predicate Predicate::anyOf(std::vector<Predicate> operands) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::disjunction;
    node->operands = std::move(operands);
    return Predicate(std::move(node));
}

// evaluate reads only the first operand, which this constructor always provides.
Predicate Predicate::negation(Predicate operand) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::negation;
    node->operands.push_back(std::move(operand));
    return Predicate(std::move(node));
}

// An empty function makes the block evaluate to false.
Predicate Predicate::block(std::function<bool(const ManagedObject&)> test) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::block;
    node->test = std::move(test);
    return Predicate(std::move(node));
}

// Conjunctions and disjunctions stop at the first deciding operand. A key-path error in a later
// operand is therefore thrown only when evaluation reaches it.
bool Predicate::evaluate(const ManagedObject& object) const {
    const Node& n = *node_;
    switch (n.kind) {
    case Kind::constant:
        return n.truth;
    case Kind::comparison:
        return evaluateComparison(n, object);
    case Kind::conjunction:
        for (const Predicate& p : n.operands)
            if (!p.evaluate(object))
                return false;
        return true;
    case Kind::disjunction:
        for (const Predicate& p : n.operands)
            if (p.evaluate(object))
                return true;
        return false;
    case Kind::negation:
        return !n.operands.front().evaluate(object);
    case Kind::block:
        return n.test && n.test(object);
    }
    return false;
}

// Each builder passes on its modifier, so any("x").contains(...) also compares under ANY.
Predicate KeyBuilder::beginsWith(Expression rhs, bool caseInsensitive) const {
    return Predicate::compare(e_, Operator::beginsWith, std::move(rhs), caseInsensitive, m_);
}
Predicate KeyBuilder::endsWith(Expression rhs, bool caseInsensitive) const {
    return Predicate::compare(e_, Operator::endsWith, std::move(rhs), caseInsensitive, m_);
}
Predicate KeyBuilder::contains(Expression rhs, bool caseInsensitive) const {
    return Predicate::compare(e_, Operator::contains, std::move(rhs), caseInsensitive, m_);
}
// Membership is always case-sensitive.
Predicate KeyBuilder::in(Expression rhs) const {
    return Predicate::compare(e_, Operator::in, std::move(rhs), false, m_);
}
Predicate KeyBuilder::equals(Expression rhs, bool caseInsensitive) const {
    return Predicate::compare(e_, Operator::equal, std::move(rhs), caseInsensitive, m_);
}
// The operator forms are always case-sensitive; equals is the way to ask for case folding.
Predicate operator==(const KeyBuilder& a, Expression b) {
    return Predicate::compare(a.e_, Operator::equal, std::move(b), false, a.m_);
}
Predicate operator!=(const KeyBuilder& a, Expression b) {
    return Predicate::compare(a.e_, Operator::notEqual, std::move(b), false, a.m_);
}
Predicate operator<(const KeyBuilder& a, Expression b) {
    return Predicate::compare(a.e_, Operator::less, std::move(b), false, a.m_);
}
Predicate operator<=(const KeyBuilder& a, Expression b) {
    return Predicate::compare(a.e_, Operator::lessOrEqual, std::move(b), false, a.m_);
}
Predicate operator>(const KeyBuilder& a, Expression b) {
    return Predicate::compare(a.e_, Operator::greater, std::move(b), false, a.m_);
}
Predicate operator>=(const KeyBuilder& a, Expression b) {
    return Predicate::compare(a.e_, Operator::greaterOrEqual, std::move(b), false, a.m_);
}

// Each && or || builds a two-operand node, so a && b && c nests as all{all{a, b}, c}.
Predicate operator&&(Predicate a, Predicate b) {
    return Predicate::all({std::move(a), std::move(b)});
}
Predicate operator||(Predicate a, Predicate b) {
    return Predicate::anyOf({std::move(a), std::move(b)});
}
Predicate operator!(Predicate a) {
    return Predicate::negation(std::move(a));
}

} // namespace persistence
