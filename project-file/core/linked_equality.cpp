// Comparison of linked objects as a work queue, and the pairs a comparison of stores has found equal.
#include "project-file/core/linked_equality.h"

#include "project-file/core/object.h"

#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace loomfile {

namespace {

using Pair = std::pair<const PBXObject*, const PBXObject*>;

struct PairHash {
    std::size_t operator()(const Pair& pair) const {
        return std::hash<const void*>()(pair.first) * 31 + std::hash<const void*>()(pair.second);
    }
};

using PairSet = std::unordered_set<Pair, PairHash>;

/// The comparison of linked objects running on this thread: the pairs it has met and those it has
/// still to compare.
struct Comparison {
    PairSet met;
    std::vector<std::pair<std::shared_ptr<const PBXObject>, std::shared_ptr<const PBXObject>>> queued;
    std::vector<std::shared_ptr<const PBXObject>> held;
};

thread_local Comparison* running = nullptr;
thread_local PairSet* knownEqual = nullptr;

bool known(const Pair& pair) {
    return knownEqual && knownEqual->count(pair) > 0;
}

} // namespace

bool linkedObjectsEqual(std::shared_ptr<const PBXObject> a, std::shared_ptr<const PBXObject> b) {
    if (a == b)
        return true;
    const Pair pair(a.get(), b.get());
    if (known(pair))
        return true;
    if (Comparison* outer = running) {
        // Met inside another pair's comparison: the outer loop compares it, unless it is already met.
        if (outer->met.insert(pair).second)
            outer->queued.emplace_back(std::move(a), std::move(b));
        return true;
    }

    Comparison comparison;
    comparison.met.insert(pair);
    comparison.queued.emplace_back(std::move(a), std::move(b));
    running = &comparison;
    struct Finish {
        ~Finish() { running = nullptr; }
    } finish;
    while (!comparison.queued.empty()) {
        auto [left, right] = std::move(comparison.queued.back());
        comparison.queued.pop_back();
        if (!known(Pair(left.get(), right.get())) && !left->isEqual(*right))
            return false;
        // Kept so that no object of a met pair goes away, and its address comes back, before the end.
        comparison.held.push_back(std::move(left));
        comparison.held.push_back(std::move(right));
    }
    if (knownEqual)
        knownEqual->insert(comparison.met.begin(), comparison.met.end());
    return true;
}

KnownEqualLinks::KnownEqualLinks() : installed_(knownEqual == nullptr) {
    if (installed_)
        knownEqual = new PairSet();
}

KnownEqualLinks::~KnownEqualLinks() {
    if (installed_) {
        delete knownEqual;
        knownEqual = nullptr;
    }
}

} // namespace loomfile
