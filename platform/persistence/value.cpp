// Value equality, hashing and sort order, and object-identifier identity.
#include "platform/persistence/value.h"

#include "platform/persistence/model.h"

#include <cmath>
#include <functional>

namespace persistence {

// IDs whose entities share a root compare equal on the same key. So an ID made with sub-entity Box
// matches one made with Node for the same record.
bool operator==(const ObjectID& a, const ObjectID& b) {
    if (a.entity_ == nullptr || b.entity_ == nullptr)
        return a.entity_ == b.entity_ && a.key_ == b.key_;
    return a.key_ == b.key_ && &a.entity_->root() == &b.entity_->root();
}

// Hashes the root entity rather than the entity, so that equal IDs by == get equal hashes.
std::size_t ObjectID::hash() const {
    const void* root = entity_ != nullptr ? static_cast<const void*>(&entity_->root()) : nullptr;
    return std::hash<std::int64_t>()(key_) * 31 + std::hash<const void*>()(root);
}

double Value::number() const {
    if (const auto* b = std::get_if<bool>(&data))
        return *b ? 1.0 : 0.0;
    if (const auto* i = std::get_if<std::int64_t>(&data))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&data))
        return *d;
    return 0.0;
}

// Two integers compare exactly. Going through double would make 2^53 and 2^53+1 equal. Mixed kinds
// compare as doubles, so true == 1 == 1.0.
bool operator==(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        const auto* ia = std::get_if<std::int64_t>(&a.data);
        const auto* ib = std::get_if<std::int64_t>(&b.data);
        if (ia != nullptr && ib != nullptr)
            return *ia == *ib;
        return a.number() == b.number();
    }
    return a.data == b.data;
}

// Every number is hashed as a double, matching ==, which treats 1, 1.0 and true as equal. -0.0 is
// mapped to 0.0 because the two are equal but may hash apart.
std::size_t Value::hash() const {
    if (isNumber()) {
        const double n = number();
        return std::hash<double>()(n == 0.0 ? 0.0 : n);
    }
    struct Hasher {
        // The bool, integer and real cases are never reached, since numbers return above, but
        // std::visit needs every alternative.
        std::size_t operator()(std::monostate) const { return 0x9e3779b9u; }
        std::size_t operator()(bool) const { return 0; }
        std::size_t operator()(std::int64_t) const { return 0; }
        std::size_t operator()(double) const { return 0; }
        std::size_t operator()(const std::string& s) const { return std::hash<std::string>()(s); }
        std::size_t operator()(Date d) const {
            return std::hash<std::int64_t>()(d.time_since_epoch().count()) ^ 0x5a5a;
        }
        std::size_t operator()(ObjectID id) const { return id.hash(); }
        // Mixes the size and each element in order, so [1,2] and [2,1] usually hash apart.
        std::size_t operator()(const Value::List& list) const {
            std::size_t h = list.size();
            for (const Value& v : list)
                h = h * 131 + v.hash();
            return h;
        }
    };
    return std::visit(Hasher{}, data);
}

namespace {

// Ranks are none 0, flag/integer/real 1, text 2, date 3, identifier 4, and list 5.
int rank(const Value& v) {
    if (v.isNull())
        return 0;
    if (v.isNumber())
        return 1;
    if (v.text() != nullptr)
        return 2;
    if (v.date() != nullptr)
        return 3;
    if (v.objectID() != nullptr)
        return 4;
    return 5;
}

template <class T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int compareForSort(const Value& a, const Value& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 1: {
        const auto* ia = std::get_if<std::int64_t>(&a.data);
        const auto* ib = std::get_if<std::int64_t>(&b.data);
        if (ia != nullptr && ib != nullptr)
            return threeWay(*ia, *ib);
        return threeWay(a.number(), b.number());
    }
    case 2:
        // std::string::compare orders by char_traits, which compares bytes as unsigned.
        return a.text()->compare(*b.text()) < 0 ? -1 : (*a.text() == *b.text() ? 0 : 1);
    case 3:
        return threeWay(*a.date(), *b.date());
    case 4:
        // Identifiers sort by key alone, so IDs of different entities with equal keys rank as
        // equal.
        return threeWay(a.objectID()->key(), b.objectID()->key());
    // Two lists land here and sort as equal.
    default:
        return 0;
    }
}

} // namespace persistence
