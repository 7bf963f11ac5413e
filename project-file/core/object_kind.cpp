// Looking up object classes by their isa.
#include "project-file/core/object_kind.h"

#include <algorithm>

namespace loomfile {

std::optional<ObjectKind> objectKind(std::string_view isa) {
    // Sorted once: a binary search beats 24 comparisons for the hot path of reading.
    static const auto sorted = [] {
        std::array<std::pair<std::string_view, ObjectKind>, kObjectKindCount> table{};
        for (std::size_t i = 0; i < kObjectKindCount; ++i)
            table[i] = {kObjectKindNames[i], static_cast<ObjectKind>(i)};
        std::sort(table.begin(), table.end());
        return table;
    }();
    auto it = std::lower_bound(sorted.begin(), sorted.end(), isa,
                               [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (it != sorted.end() && it->first == isa)
        return it->second;
    return std::nullopt;
}

} // namespace loomfile
