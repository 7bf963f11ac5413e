// The SQLite store: one table per entity hierarchy, join tables for many-to-many links, predicates
// as SQL with bound values, and saves in one transaction with per-row versions.
#include "platform/persistence/store.h"

#include "platform/dispatch/queue.h"
#include "platform/persistence/error.h"
#include "platform/persistence/object_access.h"
#include "platform/persistence/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace persistence::detail {
namespace {

// Identifiers come from the model (checked to be plain identifiers), never from data.
std::string quoted(const std::string& name) {
    // Every table, column, index and join-table name in the SQL built below goes through here, so
    // a name that is also an SQL keyword still reads as an identifier.
    return "\"" + name + "\"";
}

// Key and value rows. The "model" and "fingerprint" rows are written when the schema is created
// and checked by verify on every open; save writes its changes.metadata pairs here too, and
// isReservedMetadataKey names the two keys the store itself uses.
constexpr const char* metadataTable = "persistence_metadata";

// orv_text(operation, caseInsensitive, lhs, rhs): the string operators of predicates, exactly as the
// in-memory evaluation has them. A side that is not text gives 0.
void textFunction(sqlite3_context* context, int, sqlite3_value** args) {
    // A NULL column or a number on either side makes the call give 0, so the predicate is false
    // rather than NULL. That keeps NOT and OR around it two-valued.
    if (sqlite3_value_type(args[2]) != SQLITE_TEXT || sqlite3_value_type(args[3]) != SQLITE_TEXT) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The first argument is the integer that leaf writes into the SQL text: either a cast
    // text::Operation or the literal 0 it uses for case-insensitive equality.
    const auto operation = static_cast<text::Operation>(sqlite3_value_int(args[0]));
    const bool caseInsensitive = sqlite3_value_int(args[1]) != 0;
    // The text is fetched before the byte count, the order in which sqlite3_value_bytes gives the
    // length of the UTF-8 form; a null pointer is read as an empty string of that length.
    const auto view = [](sqlite3_value* v) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return std::string_view(data != nullptr ? data : "",
                                static_cast<std::size_t>(sqlite3_value_bytes(v)));
    };
    // When case matters, both sides go to text::matches unchanged and nothing is cached.
    if (!caseInsensitive) {
        sqlite3_result_int(context, text::matches(operation, false, view(args[2]), view(args[3])) ? 1 : 0);
        return;
    }
    // The right side is a bound constant: fold it once per statement run.
    auto* folded = static_cast<std::string*>(sqlite3_get_auxdata(context, 3));
    // SQLite keeps auxdata for argument 3 across the rows of one statement run only while that
    // argument stays constant, which a bound parameter does. Each statement run therefore folds
    // the right side once.
    if (folded == nullptr) {
        folded = new std::string(text::fold(view(args[3])));
        // sqlite3_set_auxdata takes ownership of the string and may delete it at once. So the
        // pointer is read back rather than trusted.
        sqlite3_set_auxdata(context, 3, folded, [](void* p) { delete static_cast<std::string*>(p); });
        folded = static_cast<std::string*>(sqlite3_get_auxdata(context, 3));
        // The cache could not be kept, so this row falls back to matches folding both sides
        // itself.
        if (folded == nullptr) {
            sqlite3_result_int(context, text::matches(operation, true, view(args[2]), view(args[3])) ? 1 : 0);
            return;
        }
    }
    // Only the left side is folded per row. The comparison is then made as case-sensitive against
    // the already-folded right side, so both sides went through the same text::fold.
    sqlite3_result_int(context, text::matches(operation, false, text::fold(view(args[2])), *folded) ? 1 : 0);
}

// Every connection, the writer's and each reader's, gets the same orv_text function. SQL compiled
// by Compiler can run on any of them. The flags declare it a pure function of its arguments.
void prepareConnection(sqlite::Connection& connection) {
    sqlite::check(connection.handle(),
                  sqlite3_create_function_v2(connection.handle(), "orv_text", 4,
                                             SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                             textFunction, nullptr, nullptr, nullptr));
    // SQLite turns foreign keys on per connection. Without this, the REFERENCES clauses, ON DELETE
    // CASCADE of the join tables and the deferred check that save maps to a dangling reference
    // would do nothing.
    connection.execute("PRAGMA foreign_keys = ON");
}

// Whether a constant can be compared with a column of the given type. Flag, integer and real
// columns all accept any number. leaf decides a comparison with a value that does not fit as a
// constant, with no SQL.
bool fits(AttributeType type, const Value& v) {
    switch (type) {
    case AttributeType::text:
        return v.text() != nullptr;
    case AttributeType::date:
        return v.date() != nullptr;
    case AttributeType::flag:
    case AttributeType::integer:
    case AttributeType::real:
        return v.isNumber();
    }
    return false;
}

// A NULL column decodes to an empty Value, except for a flag, which reads as false. Dates are
// stored as integer nanoseconds and rebuilt from them.
Value decode(const sqlite::Statement& s, int column, AttributeType type) {
    if (s.isNull(column))
        return type == AttributeType::flag ? Value(false) : Value();
    switch (type) {
    case AttributeType::text:
        return Value(s.text(column));
    case AttributeType::date:
        return Value(Date(std::chrono::nanoseconds(s.integer(column))));
    case AttributeType::flag:
        return Value(s.integer(column) != 0);
    case AttributeType::integer:
        return Value(s.integer(column));
    case AttributeType::real:
        return Value(s.real(column));
    }
    return {};
}

// A piece of SQL with its bindings; no text means "true, and not exact" (a part only memory can do).
struct Part {
    // No text means the part puts no condition on rows, so all of them pass on to the in-memory
    // check.
    std::optional<std::string> text;
    // Values for the '?' marks in text, in the order the marks appear.
    std::vector<Value> bindings;
    // False when rows that pass the SQL must still be checked in memory. True when the SQL alone
    // decides.
    bool exact = true;

    // A constant condition with no bindings; "1" and "0" are SQLite's true and false.
    static Part literal(bool truth) { return {truth ? "1" : "0", {}, true}; }
    // Lets every row through and asks the caller to evaluate the predicate in memory.
    static Part memoryOnly() { return {std::nullopt, {}, false}; }
};

} // namespace

// One table per root entity. Every kind in the hierarchy shares it, and the ent column holds each
// record's kind code.
struct Store::Table {
    const EntityDescription* root = nullptr;
    std::string name;
    // Attribute and to-one properties of every kind in the hierarchy, each once. The one at
    // position n is column n + 3 of the select list.
    std::vector<const Property*> columns; // after pk, ent, version
    // The inverse of columns, from a property to its position there.
    std::unordered_map<const Property*, int> columnOf;
    struct Plan {
        // Select-list column (already past pk, ent and version) and the property whose slot it
        // fills, in the kind's property order.
        std::vector<std::pair<int, const Property*>> attributes; // column, property (slot order)
        // Indexed by the to-one link's slot, giving the select-list column that holds its key.
        std::vector<int> links;                                  // column per link slot
        // An insert listing pk, ent, version, then the kind's attributes and to-one links in
        // property order; save binds in that same order.
        std::string insert;
    };
    // One plan per kind. readRows skips a row whose ent names no kind here.
    std::unordered_map<const EntityDescription*, Plan> plans;
    // Extra INTEGER columns holding each member's place in an ordered one-to-many link. They are
    // not in select and are written only by save's writeLinks.
    std::vector<std::string> orderColumns; // positions of members of ordered one-to-many links
    // pk, ent, version, then every entry of columns, qualified with t0.
    std::string select;                    // the select list for alias t0
};

namespace {

// Turns predicates into SQL over the alias "t0". Values are always bindings.
class Compiler {
public:
    // Only a reference to the function is kept, so the caller's function object must outlive the
    // compiler; filter and order keep theirs in a local for that reason.
    explicit Compiler(const std::function<const std::string&(const EntityDescription&)>& tableName)
        : tableName_(tableName) {}

    // The Part's text is a condition on the row under alias. When exact is false, rows passing it
    // still need the predicate run on them in memory.
    Part compile(const Predicate::Node& node, const EntityDescription& entity, const std::string& alias) {
        switch (node.kind) {
        case Predicate::Kind::constant:
            return Part::literal(node.truth);
        case Predicate::Kind::block:
            return Part::memoryOnly();
        case Predicate::Kind::negation: {
            // Only an exact inner part can be negated. With NOT (a AND block), the inner text is
            // "(a)" and inexact, and NOT (a) would drop rows where a holds but the block fails,
            // though those rows should pass.
            Part inner = compile(node.operands.front().node(), entity, alias);
            if (!inner.text || !inner.exact)
                return Part::memoryOnly();
            inner.text = "NOT (" + *inner.text + ")";
            return inner;
        }
        case Predicate::Kind::conjunction:
        case Predicate::Kind::disjunction: {
            // Bindings are gathered in operand order, which is the order their '?' marks appear in
            // the joined text.
            const bool isAnd = node.kind == Predicate::Kind::conjunction;
            Part result;
            std::string text;
            for (const Predicate& operand : node.operands) {
                Part part = compile(operand.node(), entity, alias);
                result.exact = result.exact && part.exact;
                // Dropping an operand from an OR would reject rows that only it lets through. So
                // one memory-only operand makes the whole OR memory-only.
                if (!part.text) {
                    if (isAnd)
                        continue; // leaving a part out of an AND lets more through, never less
                    return Part::memoryOnly();
                }
                text += (text.empty() ? "(" : isAnd ? " AND " : " OR ") + *part.text;
                result.bindings.insert(result.bindings.end(), part.bindings.begin(), part.bindings.end());
            }
            // An AND whose operands were all left out puts no condition on rows and keeps their
            // exactness. An AND of no operands is thus exact and true, while an OR of no operands
            // is false.
            if (text.empty())
                return isAnd ? Part{std::nullopt, {}, result.exact} : Part::literal(false);
            result.text = text + ")";
            return result;
        }
        case Predicate::Kind::comparison:
            return comparison(node, entity, alias);
        }
        return Part::memoryOnly();
    }

    /// A scalar value along to-one links (an attribute's column or a link's key), or nothing when
    /// the path holds a computed key or a to-many link.
    std::optional<std::string> scalar(const EntityDescription& entity, const std::string& alias,
                                      const std::vector<std::string>& path, std::size_t i,
                                      const std::string& keyText) {
        // The path is walked one name at a time from index i; each to-one step nests a subquery
        // under a fresh alias.
        const Property* p = property(entity, path[i], keyText);
        const bool last = i + 1 == path.size();
        if (p->kind == Property::Kind::attribute) {
            if (!last)
                throw Error::invalidKeyPath(keyText, entity.name(), "goes on past a value");
            return alias + "." + quoted(p->storageName);
        }
        if (p->kind != Property::Kind::toOne)
            return std::nullopt;
        // A to-one link at the end of the path yields its own key column, not the linked record.
        if (last)
            return alias + "." + quoted(p->storageName);
        const std::string next = nextAlias();
        auto inner = scalar(*p->destination, next, path, i + 1, keyText);
        if (!inner)
            return std::nullopt;
        // For example, path ["owner", "name"] from t0 becomes (SELECT t1."name" FROM "Person" t1
        // WHERE t1.pk = t0."owner"), assuming owner leads to a root named Person. It is NULL when
        // the link is empty.
        return "(SELECT " + *inner + " FROM " + tableName_(*p->destination) + " " + next + " WHERE " + next +
               ".pk = " + alias + "." + quoted(p->storageName) + ")";
    }

private:
    const Property* property(const EntityDescription& entity, const std::string& name,
                             const std::string& keyText) {
        const Property* p = entity.property(name);
        if (p == nullptr)
            throw Error::invalidKeyPath(keyText, entity.name(), "names no property");
        return p;
    }

    // Aliases are counted across the whole compile, so nested subqueries never reuse one; t0 stays
    // the outer table.
    std::string nextAlias() { return "t" + std::to_string(++aliases_); }

    Part comparison(const Predicate::Node& node, const EntityDescription& entity, const std::string& alias) {
        const bool lhsKey = node.lhs.isKeyPath(), rhsKey = node.rhs.isKeyPath();
        if (lhsKey == rhsKey)
            return Part::memoryOnly(); // two constants or two key paths: rare, done in memory
        // IN with the key path on the right becomes an ANY equality on that path. It runs through
        // keyComparison, so a to-many path becomes an EXISTS.
        if (node.op == Operator::in && rhsKey) {
            // "value IN keyPath" holds when some value at the key path equals it.
            return keyComparison(entity, alias, node.rhs.keyPath(), 0, Operator::equal, node.lhs.constant(),
                                 node.caseInsensitive, Modifier::any, node.rhs.keyPathText());
        }
        Operator op = node.op;
        if (rhsKey) {
            // "3 < count" is "count > 3"; a text operator with the key on the right stays in memory.
            const auto mirrored = mirror(op);
            if (!mirrored)
                return Part::memoryOnly();
            op = *mirrored;
        }
        // After mirroring, the key path is always on the left and the constant on the right.
        const Expression& key = lhsKey ? node.lhs : node.rhs;
        const Expression& value = lhsKey ? node.rhs : node.lhs;
        return keyComparison(entity, alias, key.keyPath(), 0, op, value.constant(), node.caseInsensitive,
                             node.modifier, key.keyPathText());
    }

    Part keyComparison(const EntityDescription& entity, const std::string& alias,
                       const std::vector<std::string>& path, std::size_t i, Operator op, const Value& value,
                       bool ci, Modifier modifier, const std::string& keyText) {
        // Find the first to-many step; the steps before it are to-one links.
        const EntityDescription* current = &entity;
        // k stops at the first to-many step, or at the end of the path when there is none. A
        // computed property anywhere sends the whole comparison to memory.
        std::size_t k = i;
        for (; k < path.size(); ++k) {
            const Property* p = property(*current, path[k], keyText);
            if (p->kind == Property::Kind::computed)
                return Part::memoryOnly();
            if (p->kind == Property::Kind::toMany)
                break;
            if (p->kind == Property::Kind::attribute && k + 1 != path.size())
                throw Error::invalidKeyPath(keyText, current->name(), "goes on past a value");
            if (p->kind == Property::Kind::toOne)
                current = p->destination;
        }
        // With no to-many step the path is a plain column. lastProperty decides whether the
        // constant is matched as a link's key or as an attribute value.
        if (k == path.size()) {
            const std::vector<std::string> rest(path.begin() + static_cast<long>(i), path.end());
            const auto column = scalar(entity, alias, rest, 0, keyText);
            const Property* last = lastProperty(entity, rest, keyText);
            if (last->kind == Property::Kind::toOne)
                return link(*column, *last->destination, op, value);
            return leaf(*column, last->type, op, value, ci);
        }
        // A to-many step without ANY is rejected rather than compiled, since EXISTS can express
        // only "some member matches".
        if (modifier != Modifier::any)
            throw Error::invalidKeyPath(keyText, entity.name(), "crosses a to-many relationship without ANY");

        // EXISTS over the members of the to-many link, owned by the record the to-one steps lead to.
        std::string owner = alias + ".pk";
        if (k > i) {
            const std::vector<std::string> prefix(path.begin() + static_cast<long>(i),
                                                  path.begin() + static_cast<long>(k));
            owner = *scalar(entity, alias, prefix, 0, keyText);
        }
        const Property* many = current->property(path[k]);
        const std::string m = nextAlias();
        std::string from;
        // The join table's "owner" column holds the key of the side with ownsJoin. From the other
        // side the roles swap, so each side matches its own key against its column and reads the
        // members from the other.
        if (many->isManyToMany()) {
            const std::string j = nextAlias();
            const char* mine = many->ownsJoin ? "owner" : "member";
            const char* theirs = many->ownsJoin ? "member" : "owner";
            from = quoted(many->storageName) + " " + j + " JOIN " + tableName_(*many->destination) + " " + m +
                   " ON " + m + ".pk = " + j + "." + theirs + " WHERE " + j + "." + mine + " = " + owner;
        } else {
            // In a one-to-many link, each member points back through its inverse to-one column.
            from = tableName_(*many->destination) + " " + m + " WHERE " + m + "." +
                   quoted(many->inverse->storageName) + " = " + owner;
        }
        // For path ["tags", "name"] with an owned join table "tags" to "Tag", this gives EXISTS
        // (SELECT 1 FROM "tags" t2 JOIN "Tag" t1 ON t1.pk = t2.member WHERE t2.owner = t0.pk AND
        // (t1."name" = ? AND t1."name" IS NOT NULL)). Here m is t1 and j is t2.
        Part inner = k + 1 == path.size() ? link(m + ".pk", *many->destination, op, value)
                                          : keyComparison(*many->destination, m, path, k + 1, op, value, ci,
                                                          modifier, keyText);
        if (!inner.text)
            return Part::memoryOnly();
        inner.text = "EXISTS (SELECT 1 FROM " + from + " AND " + *inner.text + ")";
        return inner;
    }

    // Follows each property's destination so that the next name is looked up on the entity it
    // leads to. It returns the property named last.
    const Property* lastProperty(const EntityDescription& entity, const std::vector<std::string>& path,
                                 const std::string& keyText) {
        const EntityDescription* current = &entity;
        const Property* p = nullptr;
        for (const std::string& name : path) {
            p = property(*current, name, keyText);
            if (p->destination != nullptr)
                current = p->destination;
        }
        return p;
    }

    // Swaps the sides of an ordering. Equality and inequality read the same either way, while text
    // operators and IN have no mirrored form.
    static std::optional<Operator> mirror(Operator op) {
        switch (op) {
        case Operator::less:
            return Operator::greater;
        case Operator::lessOrEqual:
            return Operator::greaterOrEqual;
        case Operator::greater:
            return Operator::less;
        case Operator::greaterOrEqual:
            return Operator::lessOrEqual;
        case Operator::equal:
        case Operator::notEqual:
            return op;
        case Operator::beginsWith:
        case Operator::endsWith:
        case Operator::contains:
        case Operator::in:
            return std::nullopt;
        }
        return std::nullopt;
    }

    // The values of the right side of IN (a list, or one value) that `bound` turns into bindings;
    // none among them is noted apart, as SQL's IN never matches NULL.
    template <class Bound> static Part inValues(const std::string& column, const Value& value, Bound bound) {
        // Each value that bound accepts becomes a binding. Values it rejects can never match and
        // are left out, and a NULL among them is turned into an IS NULL term.
        std::vector<Value> values;
        bool none = false;
        const auto addOne = [&](const Value& v) {
            if (v.isNull())
                none = true;
            else if (auto b = bound(v))
                values.push_back(std::move(*b));
        };
        if (const Value::List* list = value.list())
            for (const Value& v : *list)
                addOne(v);
        else
            addOne(value);
        return inList(column, std::move(values), none);
    }

    // A link's key against an identifier (or none, or a list of them for IN).
    static Part link(const std::string& column, const EntityDescription& destination, Operator op,
                     const Value& value) {
        // An identifier gives a key only when its entity lies in the link destination's hierarchy;
        // keys of another table are never compared.
        const auto keyOf = [&](const Value& v) -> std::optional<std::int64_t> {
            const ObjectID* id = v.objectID();
            if (id == nullptr || id->entity() == nullptr || &id->entity()->root() != &destination.root())
                return std::nullopt;
            return id->key();
        };
        switch (op) {
        case Operator::equal:
        case Operator::notEqual: {
            const auto key = keyOf(value);
            // A value that is not NULL and yields no key can never equal the link, so equality is
            // false and inequality true for every row.
            if (!value.isNull() && !key)
                return Part::literal(op != Operator::equal);
            return equality(column, op == Operator::equal, key ? Value(*key) : Value());
        }
        case Operator::in:
            return inValues(column, value, [&](const Value& v) -> std::optional<Value> {
                if (const auto key = keyOf(v))
                    return Value(*key);
                return std::nullopt;
            });
        // Ordering and text operators have no meaning on a link and match no row.
        default:
            return Part::literal(false);
        }
    }

    // Equality with a value. "column = ?" lets the store use the column's index (also one that
    // leaves out none); the second term keeps the answer true or false, never NULL.
    static Part equality(const std::string& column, bool equal, Value value) {
        // Comparing with none uses IS NULL or IS NOT NULL, which are never NULL themselves.
        if (value.isNull())
            return {column + (equal ? " IS NULL" : " IS NOT NULL"), {}, true};
        // With a NULL column, "c = ?" is NULL but "c IS NOT NULL" is false, so the AND is false.
        // The second term also implies the WHERE of the partial to-one indexes, so those can serve
        // the query.
        if (equal)
            return {"(" + column + " = ? AND " + column + " IS NOT NULL)", {std::move(value)}, true};
        // IS NOT treats NULL as a value, so an empty column differs from any constant and the
        // result is true.
        return {column + " IS NOT ?", {std::move(value)}, true};
    }

    // For values [1, 2] with none set, this gives "(c IS NULL OR coalesce(c IN (?, ?), 0))". With
    // neither values nor none, nothing matches and the result is literal false.
    static Part inList(const std::string& column, std::vector<Value> values, bool none) {
        std::string text;
        if (!values.empty()) {
            text = "coalesce(" + column + " IN (";
            for (std::size_t n = 0; n < values.size(); ++n)
                text += n == 0 ? "?" : ", ?";
            text += "), 0)";
        }
        if (none)
            text = text.empty() ? column + " IS NULL" : "(" + column + " IS NULL OR " + text + ")";
        if (text.empty())
            return Part::literal(false);
        return {text, std::move(values), true};
    }

    static Part leaf(const std::string& column, AttributeType type, Operator op, const Value& value,
                     bool ci) {
        switch (op) {
        case Operator::equal:
        case Operator::notEqual: {
            const bool equal = op == Operator::equal;
            // A constant that cannot be stored in this column equals no row, so equality is false
            // and inequality true, with no SQL.
            if (!value.isNull() && !fits(type, value))
                return Part::literal(!equal);
            // Case-insensitive text equality goes through orv_text with operation 0. Its NOT is
            // still two-valued, because orv_text never gives NULL.
            if (ci && value.text() != nullptr)
                return {
                    std::string(equal ? "" : "NOT ") + "orv_text(0, 1, " + column + ", ?)", {value}, true};
            return equality(column, equal, value);
        }
        case Operator::less:
        case Operator::lessOrEqual:
        case Operator::greater:
        case Operator::greaterOrEqual: {
            // An ordering against none, or against a value of another type, holds for no row.
            // coalesce turns a NULL column's NULL comparison into false.
            if (value.isNull() || !fits(type, value))
                return Part::literal(false);
            const char* sign = op == Operator::less          ? " < "
                               : op == Operator::lessOrEqual ? " <= "
                               : op == Operator::greater     ? " > "
                                                             : " >= ";
            return {"coalesce(" + column + sign + "?, 0)", {value}, true};
        }
        case Operator::beginsWith:
        case Operator::endsWith:
        case Operator::contains: {
            // Text operators apply only between a text constant and a text column; anything else
            // matches no row.
            if (value.text() == nullptr || type != AttributeType::text)
                return Part::literal(false);
            const auto operation = op == Operator::beginsWith ? text::Operation::beginsWith
                                   : op == Operator::endsWith ? text::Operation::endsWith
                                                              : text::Operation::contains;
            return {"orv_text(" + std::to_string(static_cast<int>(operation)) + ", " + (ci ? "1" : "0") +
                        ", " + column + ", ?)",
                    {value},
                    true};
        }
        case Operator::in:
            // SQL's IN compares exactly, and there is no folded IN, so a case-insensitive IN is
            // left to memory.
            if (ci)
                return Part::memoryOnly();
            return inValues(column, value, [&](const Value& v) -> std::optional<Value> {
                if (fits(type, v))
                    return v;
                return std::nullopt;
            });
        }
        return Part::memoryOnly();
    }

    const std::function<const std::string&(const EntityDescription&)>& tableName_;
    // Count of aliases handed out so far; the next is "t" followed by this plus one.
    int aliases_ = 0;
};

} // namespace

namespace {

/// What a file's metadata says of its content: equal stamps, equal bytes. The change time moves
/// with every write and cannot be set back.
struct FileStamp {
    // False when stat failed; every other field is then zero.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    // Modification and change times in nanoseconds since the epoch.
    std::int64_t modified = 0, changed = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Uses stat, so a symbolic link is followed and the stamp is that of the file it points to.
FileStamp stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return FileStamp{};
    return FileStamp{true,
                     st.st_dev,
                     st.st_ino,
                     st.st_size,
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as existing.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

/// What a file that is not a regular file is, in a sentence's words.
const char* kindOfSpecialFile(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

/// Whether the database file's header says it is in WAL mode (its read and write versions are 2).
bool inWALMode(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting when the path is a named pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    unsigned char header[20] = {};
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    // Bytes 18 and 19 of an SQLite header are its write and read format versions. A file shorter
    // than the 20 bytes, such as a new empty one, is taken as not in WAL mode.
    return n == static_cast<ssize_t>(sizeof header) && header[18] == 2 && header[19] == 2;
}

} // namespace

// SQLite would wait on a FIFO, read a device or fail with a vague error. stat(2) opens nothing, so
// this check cannot block; what appears after it is refused when SQLite opens it (see sqlite.cpp).
void refuseFilesThatAreNotRegular(const std::string& path) {
    // When the path has no slash, rfind gives npos, and npos + 1 wraps to 0, so the name is the
    // whole path.
    const std::string name = path.substr(path.rfind('/') + 1);
    // The database itself and the three files SQLite may keep beside it. A missing one is skipped,
    // and only something that exists and is not a regular file is refused.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat st {};
        if (::stat((path + suffix).c_str(), &st) != 0 || S_ISREG(st.st_mode))
            continue;
        // The message calls the database itself "it" and names a side file by its own name.
        throw Error::notRegularFile(*suffix == '\0' ? std::string("it")
                                                    : "\"" + name + suffix + "\" beside it",
                                    kindOfSpecialFile(st.st_mode));
    }
}

// query_only makes the connection refuse writes even when its mode would allow them.
std::unique_ptr<sqlite::Connection> Store::openReader(sqlite::Connection::Mode mode) const {
    refuseFilesThatAreNotRegular(description_.path);
    auto connection = std::make_unique<sqlite::Connection>(description_.path, mode, description_.busyTimeout);
    prepareConnection(*connection);
    connection->execute("PRAGMA query_only = ON");
    return connection;
}

// A reader of another process's store leaves no file behind and needs no right to write its folder.
// A store in WAL mode with no "-wal" beside it holds all that was saved in its own file (the writer
// folds the log in and removes it when it closes), so it is read alone as an immutable file, which
// creates no "-wal" or "-shm" (a plain read-only connection would create both, and fail where it
// cannot). With a "-wal" there (a running writer, or one that stopped without folding it in) the log
// and its index must be read too, through SQLite's own read-only sharing, which uses the files that
// are already there; so is a store in another journal mode, whose readers make no files. A writer
// changes a WAL store's own file only while its "-wal" exists, so an immutable reading that saw no
// "-wal" and the same file before and after read a file that stood still; otherwise (and when it
// failed meanwhile) it is read again. No connection is kept between readings: a kept connection
// would hold the writer's files open after it quits, and an immutable one would go on trusting a
// file that has changed since.
template <class F> auto Store::withReadOnlyReader(F& f) {
    const std::string log = description_.path + "-wal";
    // attempt counts readings thrown away because the file moved under an immutable reading.
    for (int attempt = 0;; ++attempt) {
        // Past two readings spoiled by a writer coming and going, the shared way is the sure one.
        const bool alone = attempt < 2 && !exists(log) && inWALMode(description_.path);
        // The shared read-only way reads the log through its existing index, and its failures are
        // given a clearer message by explained.
        if (!alone) {
            try {
                return f(*openReader(sqlite::Connection::Mode::readOnly));
            } catch (const Error& error) {
                throw explained(error);
            }
        }
        // The stamp is taken before the connection opens, so a write at any time during the
        // reading changes it.
        const FileStamp before = stampOf(description_.path);
        const auto stoodStill = [&] { return !exists(log) && stampOf(description_.path) == before; };
        try {
            // A result is kept only when no "-wal" appeared and the file's stamp is unchanged;
            // otherwise the loop reads again.
            auto result = f(*openReader(sqlite::Connection::Mode::immutable));
            if (stoodStill())
                return result;
        } catch (...) {
            // A failure while the file stood still is real and is rethrown. A failure while it
            // moved is taken as the writer's doing and read again, with any exception type.
            if (stoodStill())
                throw;
        }
    }
}

// A reader needs the log's index ("-shm") to read the log: SQLite makes it when it is missing (the
// writer stopped without folding its log in, and the index was removed since), and fails with a
// bare "unable to open database file" where it cannot, which leaves the reader nothing to say.
Error Store::explained(const Error& error) const {
    // The low byte of an extended SQLite code is its primary code.
    const int primary = error.sqliteCode() & 0xff;
    if (error.code() != ErrorCode::sqlite || (primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY))
        return error;
    const std::string& path = description_.path;
    // Only the case of a log with no index beside it is explained; every other failure passes
    // through unchanged.
    if (!exists(path + "-wal") || exists(path + "-shm"))
        return error;
    const std::size_t slash = path.rfind('/');
    // For example, "data/app.db" gives folder "data" and name "app.db", "/app.db" gives "/", and
    // "app.db" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Checks with the effective ids whether the folder allows creating the index. When it does
    // not, the system's reason (such as a permission denial) says more than SQLite's message.
    const std::string why = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0
                                ? std::string(std::strerror(errno))
                                : std::string(error.what());
    return Error::logWithoutIndex(name + "-wal", name + "-shm", why, error.sqliteCode());
}

// Connections are pooled for a writable store. Each call takes an idle one or opens one, so the
// pool grows to the largest number of readings that ever ran at once.
template <class F> auto Store::withReader(F&& f) {
    if (description_.readOnly)
        return withReadOnlyReader(f);
    std::unique_ptr<sqlite::Connection> connection;
    {
        std::lock_guard lock(readersMutex_);
        if (!idleReaders_.empty()) {
            connection = std::move(idleReaders_.back());
            idleReaders_.pop_back();
        }
    }
    if (!connection)
        connection = openReader(connectionMode());
    // The destructor runs after f returns or throws, so the connection goes back to the pool
    // either way.
    struct Return {
        Store& store;
        std::unique_ptr<sqlite::Connection>& connection;
        ~Return() {
            std::lock_guard lock(store.readersMutex_);
            store.idleReaders_.push_back(std::move(connection));
        }
    } giveBack{*this, connection};
    return f(*connection);
}

Store::Store(const Model& model, const StoreDescription& description)
    : model_(model), description_(description) {
    // Only roots get a table; a subentity's records live in its root's table.
    for (const auto& entity : model_.entities()) {
        if (entity->parent() != nullptr)
            continue;
        auto table = std::make_unique<Table>();
        table->root = entity.get();
        table->name = quoted(entity->name());
        for (const EntityDescription* kind : entity->kinds())
            for (const Property* p : kind->properties())
                if (p->declaringEntity == kind &&
                    (p->kind == Property::Kind::attribute || p->kind == Property::Kind::toOne)) {
                    table->columnOf[p] = static_cast<int>(table->columns.size());
                    table->columns.push_back(p);
                }
        table->select = "t0.pk, t0.ent, t0.version";
        for (const Property* p : table->columns)
            table->select += ", t0." + quoted(p->storageName);
        for (const EntityDescription* kind : entity->kinds()) {
            Table::Plan plan;
            // Sized by the kind's to-one count, since links are placed by slot and not in property
            // order.
            plan.links.resize(static_cast<std::size_t>(kind->toOneCount()));
            std::string columns = "pk, ent, version", marks = "?, ?, ?";
            for (const Property* p : kind->properties()) {
                // The offset 3 skips pk, ent and version at the head of the select list.
                if (p->kind == Property::Kind::attribute)
                    plan.attributes.emplace_back(3 + table->columnOf[p], p);
                else if (p->kind == Property::Kind::toOne)
                    plan.links[static_cast<std::size_t>(p->slot)] = 3 + table->columnOf[p];
                else
                    continue;
                columns += ", " + quoted(p->storageName);
                marks += ", ?";
            }
            plan.insert = "INSERT INTO " + table->name + " (" + columns + ") VALUES (" + marks + ")";
            table->plans.emplace(kind, std::move(plan));
        }
        tables_.push_back(std::move(table));
    }
    // The position column lives on the members' table, found through the link's destination;
    // table() returns const, hence the cast.
    for (const auto& entity : model_.entities())
        for (const Property* p : entity->properties())
            if (p->declaringEntity == entity.get() && p->kind == Property::Kind::toMany && p->ordered &&
                !p->isManyToMany())
                const_cast<Table&>(table(*p->destination)).orderColumns.push_back(p->storageName);

    try {
        // Reading first shows a file that is no database, or one locked by another process, before
        // anything is written to it.
        const auto tableCount = [](sqlite::Connection& db) {
            auto s = db.prepared("SELECT count(*) FROM sqlite_master");
            s->step();
            return s->integer(0);
        };
        const auto verify = [&](sqlite::Connection& db) {
            std::string storedModel, fingerprint;
            {
                auto s = db.prepared("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
                s->bind(1, std::string_view(metadataTable));
                s->step();
                // A file with tables but no metadata table was not made by this store and is
                // reported as a mismatch with no model name.
                if (s->integer(0) == 0)
                    throw Error::modelMismatch("", model_.name());
            }
            auto s = db.prepared(std::string("SELECT key, value FROM ") + metadataTable);
            while (s->step()) {
                if (s->text(0) == "model")
                    storedModel = std::string(s->text(1));
                else if (s->text(0) == "fingerprint")
                    fingerprint = std::string(s->text(1));
            }
            // The stored model name is used only in the message. Whether the model matches is
            // decided by the fingerprint alone.
            if (fingerprint != model_.fingerprint())
                throw Error::modelMismatch(storedModel.empty() ? "?" : storedModel, model_.name());
        };
        // A reader takes the file as its writer left it, journal mode and all, and keeps no
        // connection open between its readings (see withReadOnlyReader).
        if (description_.readOnly) {
            withReader([&](sqlite::Connection& db) {
                if (tableCount(db) == 0)
                    throw Error::emptyStore(model_.name());
                verify(db);
                return 0;
            });
            return;
        }
        refuseFilesThatAreNotRegular(description_.path);
        writer_->connection =
            std::make_unique<sqlite::Connection>(description_.path, connectionMode(), description_.busyTimeout);
        sqlite::Connection& db = *writer_->connection;
        prepareConnection(db);
        // Counted before WAL mode is set, so a file that is not a database or is locked fails
        // here, before any write.
        const bool isNew = tableCount(db) == 0;
        if (!isNew)
            verify(db);
        // FULL syncs the log on each commit, so a save that returned survives a power loss.
        db.execute("PRAGMA journal_mode = WAL");
        db.execute("PRAGMA synchronous = FULL");
        // The log is copied into the database after a save (scheduleCheckpoint), not inside it.
        db.execute("PRAGMA wal_autocheckpoint = 0");
        if (isNew) {
            // The immediate transaction takes the write lock, and the count is taken again under
            // it. Another process may have created the schema since the first count, and then it
            // is verified instead of created a second time.
            sqlite::Transaction transaction(db, sqlite::Transaction::Kind::immediate);
            if (tableCount(db) == 0) {
                std::string schema;
                for (const auto& t : tables_) {
                    // AUTOINCREMENT keeps the highest key ever used in sqlite_sequence, which save
                    // reads to hand out keys before inserting. The deferred foreign keys let a
                    // save insert records that link to each other in any order, with the check
                    // made at commit.
                    schema += "CREATE TABLE " + t->name +
                              " (pk INTEGER PRIMARY KEY AUTOINCREMENT, ent INTEGER NOT NULL, version INTEGER "
                              "NOT NULL";
                    for (const Property* p : t->columns) {
                        schema += ", " + quoted(p->storageName);
                        if (p->kind == Property::Kind::toOne)
                            schema += " INTEGER REFERENCES " + table(*p->destination).name +
                                      " (pk) DEFERRABLE INITIALLY DEFERRED";
                    }
                    for (const std::string& column : t->orderColumns)
                        schema += ", " + quoted(column) + " INTEGER";
                    schema += ");\n";
                    // A to-one link's index leaves out empty links and serves equality's "column =
                    // ? AND column IS NOT NULL". An indexed attribute gets a plain index.
                    for (const Property* p : t->columns)
                        if (p->kind == Property::Kind::toOne)
                            schema += "CREATE INDEX " + quoted(t->root->name() + "_" + p->storageName) +
                                      " ON " + t->name + " (" + quoted(p->storageName) + ") WHERE " +
                                      quoted(p->storageName) + " IS NOT NULL;\n";
                        else if (p->indexed)
                            schema += "CREATE INDEX " + quoted(t->root->name() + "_" + p->storageName) +
                                      " ON " + t->name + " (" + quoted(p->storageName) + ");\n";
                }
                // A join table is created only from the side that owns it, so each appears once.
                // Its primary key lets a member appear once per owner, and its member index serves
                // lookups from the other side.
                for (const auto& entity : model_.entities())
                    for (const Property* p : entity->properties())
                        if (p->declaringEntity == entity.get() && p->isManyToMany() && p->ownsJoin) {
                            const std::string& owner = table(*entity).name;
                            const std::string& member = table(*p->destination).name;
                            schema +=
                                "CREATE TABLE " + quoted(p->storageName) +
                                " (owner INTEGER NOT NULL REFERENCES " + owner +
                                " (pk) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED, " +
                                "member INTEGER NOT NULL REFERENCES " + member +
                                " (pk) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED, position INTEGER, "
                                "PRIMARY KEY (owner, member)) WITHOUT ROWID;\n" +
                                "CREATE INDEX " + quoted(p->storageName + "_member") + " ON " +
                                quoted(p->storageName) + " (member);\n";
                        }
                schema += std::string("CREATE TABLE ") + metadataTable +
                          " (key TEXT PRIMARY KEY, value TEXT NOT NULL);";
                db.execute(schema);
                auto s =
                    db.prepared(std::string("INSERT INTO ") + metadataTable + " (key, value) VALUES (?, ?)");
                s->bind(1, std::string_view("model"));
                s->bind(2, std::string_view(model_.name()));
                s->run();
                s->reset();
                s->bind(1, std::string_view("fingerprint"));
                s->bind(2, std::string_view(model_.fingerprint()));
                s->run();
            } else {
                verify(db);
            }
            transaction.commit();
        }
    } catch (const Error& e) {
        // Closing the writer on failure leaves a store that never opened and holds no file.
        writer_->connection.reset();
        throw Error::storeOpen(description_.path, e);
    }
}

Store::~Store() {
    // Closed now, not when a checkpoint still queued lets go of it.
    std::lock_guard lock(writer_->mutex);
    writer_->connection.reset();
}

// Runs with the writer's lock held, so checkpointPending needs no lock of its own. At most one
// checkpoint is queued at a time, and saves made before it runs share it.
void Store::scheduleCheckpoint() {
    // Called with the writer's lock held.
    if (writer_->checkpointPending)
        return;
    writer_->checkpointPending = true;
    // The task holds its own reference to the writer state. After the destructor has reset the
    // connection, the task finds it null and does nothing.
    dispatch::Queue::global().async([writer = writer_] {
        std::lock_guard lock(writer->mutex);
        writer->checkpointPending = false;
        if (!writer->connection)
            return;
        // A checkpoint that readers hold up finishes at a later one; its failure loses nothing.
        sqlite3_wal_checkpoint_v2(writer->connection->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
    });
}

// A linear search over the root tables, from any entity in a hierarchy to its table; an entity of
// no known root throws.
const Store::Table& Store::table(const EntityDescription& entity) const {
    const EntityDescription* root = &entity.root();
    for (const auto& t : tables_)
        if (t->root == root)
            return *t;
    throw Error::unknownEntity(entity.name());
}

// Each row of s must follow t.select: pk, ent and version in columns 0 to 2, then t.columns.
std::vector<Row> Store::readRows(sqlite::Statement& s, const Table& t) {
    std::vector<Row> rows;
    while (s.step()) {
        Row row;
        row.key = s.integer(0);
        row.entity = model_.entity(static_cast<int>(s.integer(1)));
        row.version = s.integer(2);
        const auto plan = t.plans.find(row.entity);
        if (plan == t.plans.end())
            continue; // a record of an entity this table does not hold: not ours to read
        // values is sized for the kind's attributes and filled by slot. Attributes of other kinds
        // in the same table are never read for this row.
        row.values.resize(static_cast<std::size_t>(row.entity->attributeCount()));
        for (const auto& [column, p] : plan->second.attributes)
            row.values[static_cast<std::size_t>(p->slot)] = decode(s, column, p->type);
        row.links.reserve(plan->second.links.size());
        for (int column : plan->second.links)
            row.links.push_back(s.isNull(column) ? 0 : s.integer(column));
        rows.push_back(std::move(row));
    }
    return rows;
}

Sql Store::filter(const EntityDescription& entity, const Predicate* predicate) const {
    Sql sql;
    std::string text;
    // For a subentity, only records whose kind code is among its kinds pass. For example, codes 3
    // and 5 give "t0.ent IN (3, 5)". Codes are written into the text, so they add no bindings.
    if (&entity != &entity.root()) {
        text = "t0.ent IN (";
        for (std::size_t i = 0; i < entity.kinds().size(); ++i)
            text += (i == 0 ? "" : ", ") + std::to_string(entity.kinds()[i]->code());
        text += ")";
    }
    if (predicate != nullptr) {
        const std::function<const std::string&(const EntityDescription&)> name =
            [this](const EntityDescription& e) -> const std::string& { return table(e).name; };
        Compiler compiler(name);
        Part part = compiler.compile(predicate->node(), entity, "t0");
        // When the predicate is not exact, the caller must check every fetched row in memory. That
        // also holds when no SQL came of it at all.
        sql.exact = part.exact;
        if (part.text) {
            text += (text.empty() ? "" : " AND ") + *part.text;
            sql.bindings = std::move(part.bindings);
        }
    }
    sql.text = std::move(text);
    return sql;
}

// Key paths are compiled with scalar, so sorting follows to-one links but not to-many links or
// computed keys.
Sql Store::order(const EntityDescription& entity, const std::vector<SortDescriptor>& sort) const {
    Sql sql;
    const std::function<const std::string&(const EntityDescription&)> name =
        [this](const EntityDescription& e) -> const std::string& { return table(e).name; };
    Compiler compiler(name);
    for (const SortDescriptor& d : sort) {
        const Expression key = Expression::key(d.key);
        const auto column = compiler.scalar(entity, "t0", key.keyPath(), 0, d.key);
        // One key that SQL cannot sort by drops the whole order. A partial order would be wrong,
        // so exact false asks the caller to sort in memory.
        if (!column) {
            sql.exact = false;
            sql.text.clear();
            return sql;
        }
        sql.text += (sql.text.empty() ? "" : ", ") + *column + (d.ascending ? " ASC" : " DESC");
    }
    // The primary key breaks ties, so equal sort keys come back in the same order every time.
    if (!sql.text.empty())
        sql.text += ", t0.pk";
    return sql;
}

std::vector<Row> Store::fetch(const EntityDescription& entity, const Sql& filter, const Sql& order,
                              std::size_t limit) {
    const Table& t = table(entity);
    std::string sql = "SELECT " + t.select + " FROM " + t.name + " t0";
    if (!filter.text.empty())
        sql += " WHERE " + filter.text;
    if (!order.text.empty())
        sql += " ORDER BY " + order.text;
    // A limit of 0 means no limit. Otherwise the limit binds after all of the filter's bindings.
    if (limit > 0)
        sql += " LIMIT ?";
    return withReader([&](sqlite::Connection& connection) {
        auto s = connection.prepared(sql);
        int index = 1;
        for (const Value& v : filter.bindings)
            s->bind(index++, v);
        if (limit > 0)
            s->bind(index, static_cast<std::int64_t>(limit));
        return readRows(*s, t);
    });
}

std::optional<Row> Store::row(const EntityDescription& root, std::int64_t key) {
    const Table& t = table(root);
    const std::string sql = "SELECT " + t.select + " FROM " + t.name + " t0 WHERE t0.pk = ?";
    auto rows = withReader([&](sqlite::Connection& connection) {
        auto s = connection.prepared(sql);
        s->bind(1, key);
        return readRows(*s, t);
    });
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// Each statement takes at most 256 keys, keeping the number of '?' marks within SQLite's limit.
// Keys with no record give no row, and nothing in the SQL orders the rows by the order of keys.
std::vector<Row> Store::rows(const EntityDescription& root, const std::vector<std::int64_t>& keys) {
    const Table& t = table(root);
    constexpr std::size_t chunk = 256;
    return withReader([&](sqlite::Connection& connection) {
        std::vector<Row> result;
        for (std::size_t start = 0; start < keys.size(); start += chunk) {
            const std::size_t count = std::min(chunk, keys.size() - start);
            std::string sql = "SELECT " + t.select + " FROM " + t.name + " t0 WHERE t0.pk IN (?";
            for (std::size_t i = 1; i < count; ++i)
                sql += ", ?";
            sql += ")";
            auto s = connection.prepared(sql);
            for (std::size_t i = 0; i < count; ++i)
                s->bind(static_cast<int>(i) + 1, keys[start + i]);
            auto rows = readRows(*s, t);
            std::move(rows.begin(), rows.end(), std::back_inserter(result));
        }
        return result;
    });
}

std::vector<Row> Store::members(const Property& toMany, std::int64_t ownerKey) {
    const Table& t = table(*toMany.destination);
    std::string sql;
    // Reads members through the join table with the same owner and member roles as keyComparison.
    // An ordered link sorts by its stored position.
    if (toMany.isManyToMany()) {
        const char* mine = toMany.ownsJoin ? "owner" : "member";
        const char* theirs = toMany.ownsJoin ? "member" : "owner";
        sql = "SELECT " + t.select + " FROM " + quoted(toMany.storageName) + " j JOIN " + t.name +
              " t0 ON t0.pk = j." + theirs + " WHERE j." + mine + " = ?" +
              (toMany.ordered ? " ORDER BY j.position" : "");
    } else {
        // A one-to-many link reads members by their inverse key and sorts an ordered link by the
        // members' position column, then by key.
        sql = "SELECT " + t.select + " FROM " + t.name + " t0 WHERE t0." +
              quoted(toMany.inverse->storageName) + " = ?" +
              (toMany.ordered ? " ORDER BY t0." + quoted(toMany.storageName) + ", t0.pk" : "");
    }
    return withReader([&](sqlite::Connection& connection) {
        auto s = connection.prepared(sql);
        s->bind(1, ownerKey);
        return readRows(*s, t);
    });
}

Saved Store::save(const Changes& changes) {
    // A reader's save fails as SQLite fails a write to a read-only database.
    if (description_.readOnly)
        throw Error::sqlite(SQLITE_READONLY, sqlite3_errstr(SQLITE_READONLY));
    // The writer's lock is held through the commit and scheduleCheckpoint, so saves never overlap
    // and the checkpoint task waits for this save to finish.
    std::lock_guard lock(writer_->mutex);
    if (!writer_->connection)
        throw Error::storeNotLoaded();
    sqlite::Connection& db = *writer_->connection;
    Saved saved;
    // A referenced record with no stored key is new and not in this save, so the link cannot be
    // written.
    const auto keyOf = [](const ManagedObject& o) {
        const std::int64_t key = ObjectAccess::storedKey(o);
        if (key <= 0)
            throw Error::danglingReference(); // a new record that this save does not write
        return key;
    };
    // A loaded object is preferred to a bare key. A key of 0 means the link is empty and is bound
    // as NULL.
    const auto linkKey = [&](const ManagedObject& o, int slot) -> std::optional<std::int64_t> {
        const auto& link = ObjectAccess::link(o, slot);
        if (link.object != nullptr)
            return keyOf(*link.object);
        if (link.key != 0)
            return link.key;
        return std::nullopt;
    };
    // Binds the attributes and links that the mask names, in property order, from `index` on.
    const auto bindProperties = [&](sqlite::Statement& s, const ManagedObject& o, std::uint64_t mask,
                                    int index) {
        for (const Property* p : o.entity().properties()) {
            if (((mask >> p->index) & 1u) == 0)
                continue;
            if (p->kind == Property::Kind::attribute) {
                s.bind(index++, ObjectAccess::values(o)[static_cast<std::size_t>(p->slot)]);
            } else if (p->kind == Property::Kind::toOne) {
                if (const auto key = linkKey(o, p->slot))
                    s.bind(index++, *key);
                else
                    s.bindNull(index++);
            }
        }
        return index;
    };

    {
        // The immediate transaction holds the write lock from its start. The sequence read below
        // therefore cannot be raced by another writer.
        sqlite::Transaction transaction(db, sqlite::Transaction::Kind::immediate);

        // Permanent keys first, so that links between new records can be written in one pass.
        std::unordered_map<const Table*, std::int64_t> next;
        for (ManagedObject* o : changes.inserted) {
            const Table* t = &table(o->entity());
            auto found = next.find(t);
            if (found == next.end()) {
                auto s = db.prepared("SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?), 0)");
                s->bind(1, std::string_view(t->root->name()));
                s->step();
                found = next.emplace(t, s->integer(0)).first;
            }
            ObjectAccess::setNewKey(*o, ++found->second);
            // Keys are reported in the order of changes.inserted.
            saved.keys.push_back(found->second);
        }

        for (ManagedObject* o : changes.deleted) {
            const Table& t = table(o->entity());
            // With checkVersions set, a record changed or deleted by someone else since it was
            // read affects no row and is reported as a conflict. Deleting a record removes its
            // join rows through ON DELETE CASCADE.
            auto s = db.prepared("DELETE FROM " + t.name + " WHERE pk = ?" +
                                 (changes.checkVersions ? " AND version = ?" : ""));
            s->bind(1, ObjectAccess::key(*o));
            if (changes.checkVersions)
                s->bind(2, ObjectAccess::version(*o));
            s->run();
            if (db.changes() == 0)
                throw Error::conflict(o->entity().name(), ObjectAccess::key(*o));
        }

        {
            // One prepared insert per entity, kept for the whole loop.
            std::unordered_map<const EntityDescription*, sqlite::Use> inserts;
            for (ManagedObject* o : changes.inserted) {
                auto found = inserts.find(&o->entity());
                if (found == inserts.end())
                    found = inserts
                                .try_emplace(&o->entity(),
                                             db.prepared(table(o->entity()).plans.at(&o->entity()).insert))
                                .first;
                sqlite::Statement& s = *found->second;
                s.bind(1, ObjectAccess::storedKey(*o));
                s.bind(2, std::int64_t{o->entity().code()});
                // A new record starts at version 1, and each update adds one.
                s.bind(3, std::int64_t{1});
                // Every bit is set, so every attribute and to-one link is bound in property order.
                // That is the order of the plan's insert columns, from index 4 on.
                bindProperties(s, *o, ~std::uint64_t{0}, 4);
                s.run();
                s.reset();
            }
        }

        {
            // One prepared update per entity and set of changed columns.
            std::map<std::pair<const EntityDescription*, std::uint64_t>, sqlite::Use> updates;
            for (ManagedObject* o : changes.updated) {
                // Only attribute and to-one bits name columns. If bits 0 (an attribute), 1 (a
                // to-many) and 2 (a to-one) changed, changed becomes 0b101. With no column
                // changed, the update only raises the version.
                std::uint64_t columns = 0;
                for (const Property* p : o->entity().properties())
                    if (p->kind == Property::Kind::attribute || p->kind == Property::Kind::toOne)
                        columns |= std::uint64_t{1} << p->index;
                const std::uint64_t changed = ObjectAccess::changed(*o) & columns;
                auto found = updates.find({&o->entity(), changed});
                if (found == updates.end()) {
                    std::string sql = "UPDATE " + table(o->entity()).name + " SET ";
                    for (const Property* p : o->entity().properties())
                        if (((changed >> p->index) & 1u) != 0)
                            sql += quoted(p->storageName) + " = ?, ";
                    sql += std::string("version = version + 1 WHERE pk = ?") +
                           (changes.checkVersions ? " AND version = ?" : "") + " RETURNING version";
                    found = updates.try_emplace({&o->entity(), changed}, db.prepared(sql)).first;
                }
                sqlite::Statement& s = *found->second;
                int index = bindProperties(s, *o, changed, 1);
                s.bind(index++, ObjectAccess::key(*o));
                if (changes.checkVersions)
                    s.bind(index++, ObjectAccess::version(*o));
                if (!s.step())
                    throw Error::conflict(o->entity().name(), ObjectAccess::key(*o));
                // Versions are reported in the order of changes.updated.
                saved.versions.push_back(s.integer(0));
                s.reset();
            }
        }

        // Join rows of many-to-many links and positions in ordered one-to-many links, written from
        // the side that keeps them, for every record whose link changed.
        const auto writeLinks = [&](ManagedObject& o, bool isNew) {
            // Only to-many bits of this mask matter here. A link whose members were never loaded
            // is left as stored.
            const std::uint64_t changed = ObjectAccess::changed(o);
            for (const Property* p : o.entity().properties()) {
                if (p->kind != Property::Kind::toMany || ((changed >> p->index) & 1u) == 0)
                    continue;
                const auto* members = ObjectAccess::members(o, p->slot);
                if (members == nullptr)
                    continue;
                // An owned join is rewritten whole: the old rows go and the current members are
                // inserted, with their index as position when ordered. A new record has no old
                // rows, so the delete is skipped for it.
                if (p->isManyToMany() && p->ownsJoin) {
                    if (!isNew) {
                        auto s = db.prepared("DELETE FROM " + quoted(p->storageName) + " WHERE owner = ?");
                        s->bind(1, keyOf(o));
                        s->run();
                    }
                    auto s = db.prepared("INSERT INTO " + quoted(p->storageName) +
                                         " (owner, member, position) VALUES (?, ?, ?)");
                    for (std::size_t i = 0; i < members->list.size(); ++i) {
                        s->bind(1, keyOf(o));
                        s->bind(2, keyOf(*members->list[i]));
                        if (p->ordered)
                            s->bind(3, static_cast<std::int64_t>(i));
                        s->run();
                        s->reset();
                    }
                } else if (!p->isManyToMany() && p->ordered) {
                    auto s = db.prepared("UPDATE " + table(*p->destination).name + " SET " +
                                         quoted(p->storageName) + " = ? WHERE pk = ?");
                    for (std::size_t i = 0; i < members->list.size(); ++i) {
                        s->bind(1, static_cast<std::int64_t>(i));
                        s->bind(2, keyOf(*members->list[i]));
                        s->run();
                        s->reset();
                    }
                }
            }
        };
        // Runs after all inserts and updates, so every key that keyOf asks for is already
        // assigned.
        for (ManagedObject* o : changes.inserted)
            writeLinks(*o, true);
        for (ManagedObject* o : changes.updated)
            writeLinks(*o, false);

        if (!changes.metadata.empty()) {
            // INSERT OR REPLACE overwrites the value of a key that is already stored.
            auto s = db.prepared(std::string("INSERT OR REPLACE INTO ") + metadataTable +
                                 " (key, value) VALUES (?, ?)");
            for (const auto& [key, value] : changes.metadata) {
                s->bind(1, std::string_view(key));
                s->bind(2, std::string_view(value));
                s->run();
                s->reset();
            }
        }

        try {
            transaction.commit();
        } catch (const Error& e) {
            // Deferred foreign keys are checked only at commit. A record linked to one that no
            // longer exists surfaces here and is reported as a dangling reference, and the commit
            // fails.
            if (e.sqliteCode() == SQLITE_CONSTRAINT_FOREIGNKEY)
                throw Error::danglingReference();
            throw;
        }
    }
    // Runs after the transaction's scope has closed, while the writer's lock is still held, as
    // scheduleCheckpoint needs.
    scheduleCheckpoint();
    return saved;
}

std::optional<std::string> Store::metadata(std::string_view key) {
    // A missing key gives no value, as distinct from an empty one.
    return withReader([&](sqlite::Connection& connection) -> std::optional<std::string> {
        auto s = connection.prepared(std::string("SELECT value FROM ") + metadataTable + " WHERE key = ?");
        s->bind(1, key);
        if (!s->step())
            return std::nullopt;
        return std::string(s->text(0));
    });
}

bool Store::isReservedMetadataKey(std::string_view key) {
    // The two keys that the schema's creation writes and that verify reads to match the model.
    return key == "model" || key == "fingerprint";
}

} // namespace persistence::detail
