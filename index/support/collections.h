// List and optional conveniences shared by the index and its companions.
#pragma once

#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvanta {

/// The elements in order with repeats removed, each kept where it first occurs.
template <class T> std::vector<T> unique(const std::vector<T>& elements) {
    std::unordered_set<T> seen;
    seen.reserve(elements.size());
    std::vector<T> kept;
    kept.reserve(elements.size());
    for (const T& e : elements) {
        if (seen.insert(e).second)
            kept.push_back(e);
    }
    return kept;
}

template <class T> struct Partition {
    std::vector<T> matching;
    std::vector<T> nonMatching;
};

/// The elements split by the predicate, both lists in the order of the input.
template <class T, class Predicate>
Partition<T> stablePartition(const std::vector<T>& elements, Predicate by) {
    Partition<T> parts;
    for (const T& e : elements)
        (by(e) ? parts.matching : parts.nonMatching).push_back(e);
    return parts;
}

/// True when every element equals the first; true for an empty list.
template <class T> bool allEqual(const std::vector<T>& elements) {
    for (const T& e : elements) {
        if (!(e == elements.front()))
            return false;
    }
    return true;
}

/// Runs the body with the value when there is one; what the body throws passes through.
template <class T, class F> void applyIfExists(const std::optional<T>& value, F&& body) {
    if (value)
        std::forward<F>(body)(*value);
}

/// The value, or else what the body gives: a value when the body yields one, an optional when the
/// body yields an optional. The body runs only when there is no value; what it throws passes through.
template <class T, class F> auto orElse(const std::optional<T>& value, F&& body) {
    using R = std::invoke_result_t<F&&>;
    if constexpr (std::is_same_v<std::decay_t<R>, std::optional<T>>) {
        return value ? value : std::forward<F>(body)();
    } else {
        return value ? *value : T(std::forward<F>(body)());
    }
}

} // namespace orvanta
