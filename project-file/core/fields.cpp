// The parts of the field tables that are the same for every class.
#include "project-file/core/fields.h"

namespace loomfile::fieldcodec {

PlistValue::Array referenceArray(const PBXObject& owner, const std::vector<ReferencePtr>& references,
                                 ReferenceComment comment, bool resolvedOnly) {
    PlistValue::Array elements;
    elements.reserve(references.size());
    for (const ReferencePtr& reference : references) {
        if (!reference)
            continue;
        std::optional<std::string> text = comment ? comment(owner, *reference) : std::nullopt;
        if (resolvedOnly && !text)
            continue;
        elements.emplace_back(CommentedString(reference->value(), std::move(text)));
    }
    return elements;
}

} // namespace loomfile::fieldcodec
