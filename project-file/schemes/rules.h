// What the scheme classes make of each attribute of a scheme file, read from their tables: lets a
// caller tell the differences a write makes on purpose from faults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace loomfile::scheme {

struct AttributeOutcome {
    /// The element's class keeps this attribute (otherwise it is dropped on writing).
    bool modelled = false;
    /// The text it is written back with after reading `text`; nothing when it is not written.
    std::optional<std::string> written;
};

/// The outcome of reading `text` (nothing: the attribute is absent) as the attribute `attribute`
/// of an element named `element` and writing it back. Elements the classes do not read keep nothing.
AttributeOutcome attributeOutcome(std::string_view element, std::string_view attribute,
                                  std::optional<std::string_view> text);

} // namespace loomfile::scheme
