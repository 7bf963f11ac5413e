// The store's lookup of targets by name.
#include "project-file/core/objects.h"
#include "project-file/project/native_target.h"

namespace loomfile {

namespace {
// Appends each object of class T whose name equals `name` exactly, in the order `all<T>()` returns
// them, as a pointer to PBXTarget.
template <class T>
void appendNamed(const PBXObjects& store, std::string_view name,
                 std::vector<std::shared_ptr<PBXTarget>>& out) {
    for (auto& target : store.all<T>())
        if (target->name == name)
            out.push_back(std::move(target));
}
} // namespace

// Native targets come first, then legacy, then aggregate ones. Every target of that name is kept,
// so duplicates give several entries; no match gives an empty list.
std::vector<std::shared_ptr<PBXTarget>> PBXObjects::targets(std::string_view name) const {
    std::vector<std::shared_ptr<PBXTarget>> out;
    appendNamed<PBXNativeTarget>(*this, name, out);
    appendNamed<PBXLegacyTarget>(*this, name, out);
    appendNamed<PBXAggregateTarget>(*this, name, out);
    return out;
}

} // namespace loomfile
