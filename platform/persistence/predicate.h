// Predicates as a typed structure, sort descriptors and fetch requests.
#pragma once

#include "platform/persistence/value.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace persistence {

class ManagedObject;
class EntityDescription;

/// One side of a comparison: a constant, or a key path ("path", "project.title", "entities.isIgnored")
/// read from the evaluated object.
class Expression {
public:
    static Expression key(std::string_view keyPath);
    static Expression constant(Value value);

    Expression(Value value) : constant_(std::move(value)) {}
    Expression(std::nullptr_t) {}
    Expression(const char* text) : constant_(text) {}
    Expression(std::string text) : constant_(std::move(text)) {}
    Expression(bool flag) : constant_(flag) {}
    Expression(int number) : constant_(number) {}
    Expression(std::int64_t number) : constant_(number) {}
    Expression(double number) : constant_(number) {}
    Expression(Date date) : constant_(date) {}
    Expression(ObjectID id) : constant_(id) {}
    /// An object as a constant: its identifier at the time the predicate is made.
    Expression(const ManagedObject* object);

    bool isKeyPath() const { return !keyPath_.empty(); }
    const std::vector<std::string>& keyPath() const { return keyPath_; }
    std::string keyPathText() const;
    const Value& constant() const { return constant_; }

private:
    Expression() = default;
    std::vector<std::string> keyPath_;
    Value constant_;
};

enum class Operator {
    equal,
    notEqual,
    less,
    lessOrEqual,
    greater,
    greaterOrEqual,
    beginsWith,
    endsWith,
    contains,
    in
};

/// How a comparison treats a to-many key path: `direct` allows none, `any` is true when some member's
/// value makes the comparison true.
enum class Modifier { direct, any };

/// A predicate over managed objects. Evaluated in SQL by the store (with every constant bound, never
/// written into the SQL text) and in memory for objects with unsaved changes, with the same meaning:
/// - == and != compare exactly (texts by their bytes); none equals only none.
/// - <, <=, >, >= are false when either side is none.
/// - beginsWith, endsWith, contains compare texts exactly, with no wildcards; with `caseInsensitive`
///   ([c]) both sides are case-folded (simple Unicode case folding; diacritics still count). An empty
///   right side matches nothing; a side that is none matches nothing.
/// - in: the left value equals one of the right side's values: a constant list, or a to-many or
///   computed key path's values.
/// - NOT of a comparison that is false because of none is true.
/// Parts that SQL cannot express (computed keys, blocks) are evaluated in memory after the store
/// returned the records that the rest of the predicate lets through.
class Predicate {
public:
    /// The predicate that is always true.
    Predicate();
    static Predicate value(bool truth);
    static Predicate compare(Expression lhs, Operator op, Expression rhs, bool caseInsensitive = false,
                             Modifier modifier = Modifier::direct);
    static Predicate all(std::vector<Predicate> operands);
    static Predicate anyOf(std::vector<Predicate> operands);
    static Predicate negation(Predicate operand);
    /// Evaluated in memory only.
    static Predicate block(std::function<bool(const ManagedObject&)> test);

    enum class Kind { constant, comparison, conjunction, disjunction, negation, block };
    struct Node;
    const Node& node() const { return *node_; }

    /// Evaluates on one object in memory. Throws persistence::Error for a key path the object's entity
    /// does not have.
    bool evaluate(const ManagedObject& object) const;

private:
    explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    std::shared_ptr<const Node> node_;
};

struct Predicate::Node {
    Kind kind = Kind::constant;
    bool truth = true;
    Expression lhs = Expression::constant({});
    Operator op = Operator::equal;
    Expression rhs = Expression::constant({});
    bool caseInsensitive = false;
    Modifier modifier = Modifier::direct;
    std::vector<Predicate> operands;
    std::function<bool(const ManagedObject&)> test;
};

// Builders: key("path") == "x", key("title").contains("a", true), any("entities.isIgnored") == false,
// constant("iOS").in(key("platformsList")), p && q, p || q, !p.
class KeyBuilder {
public:
    explicit KeyBuilder(Expression e, Modifier m = Modifier::direct) : e_(std::move(e)), m_(m) {}
    /// A key on the right-hand side: constant("iOS").in(key("platformsList")).
    operator const Expression&() const { return e_; }
    Predicate beginsWith(Expression rhs, bool caseInsensitive = false) const;
    Predicate endsWith(Expression rhs, bool caseInsensitive = false) const;
    Predicate contains(Expression rhs, bool caseInsensitive = false) const;
    Predicate in(Expression rhs) const;
    Predicate equals(Expression rhs, bool caseInsensitive) const;
    friend Predicate operator==(const KeyBuilder& a, Expression b);
    friend Predicate operator!=(const KeyBuilder& a, Expression b);
    friend Predicate operator<(const KeyBuilder& a, Expression b);
    friend Predicate operator<=(const KeyBuilder& a, Expression b);
    friend Predicate operator>(const KeyBuilder& a, Expression b);
    friend Predicate operator>=(const KeyBuilder& a, Expression b);

private:
    Expression e_;
    Modifier m_;
};

inline KeyBuilder key(std::string_view keyPath) {
    return KeyBuilder(Expression::key(keyPath));
}
inline KeyBuilder any(std::string_view keyPath) {
    return KeyBuilder(Expression::key(keyPath), Modifier::any);
}
inline KeyBuilder constant(Value value) {
    return KeyBuilder(Expression::constant(std::move(value)));
}
Predicate operator&&(Predicate a, Predicate b);
Predicate operator||(Predicate a, Predicate b);
Predicate operator!(Predicate a);

/// The value at a key path of an object, as predicates read it: a list when a to-many link was crossed.
/// Throws persistence::Error for a key path the object's entity does not have.
Value keyPathValue(const ManagedObject& object, const Expression& keyPath);

/// Orders by one key path (an attribute, possibly through to-one links); none sorts first ascending.
struct SortDescriptor {
    std::string key;
    bool ascending = true;
};

/// A fetch of an entity's objects (and its sub-entities'), with a predicate, a sort and a limit.
struct FetchRequest {
    std::string entityName;
    std::optional<Predicate> predicate;
    std::vector<SortDescriptor> sortDescriptors;
    /// 0: no limit.
    std::size_t fetchLimit = 0;
};

/// A fetch request whose results are of the class T (which names its entity as T::entityName).
template <class T> struct TypedFetchRequest : FetchRequest {
    TypedFetchRequest() { entityName = T::entityName; }
};

} // namespace persistence
