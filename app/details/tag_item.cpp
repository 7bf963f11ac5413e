// Tag pop-up entries.
#include "app/details/tag_item.h"

#include "index/support/color.h"

namespace orvanta::details {

// Builds the entry for a stored tag. A missing name becomes empty text, and a missing colour
// reaches Color::fromHex as empty text. The entry keeps the tag's identifier and no tagIndex.
TagItem TagItem::of(const Tag& tag) {
    return {tag.name().value_or(""), tag.objectID(),
            ImageReference::named("tagDotTemplate").tinted(Color::fromHex(tag.color().value_or(""))), std::nullopt};
}

TagItem TagItem::noTag(std::optional<int> tagIndex) {
    return {"No Tag", std::nullopt, std::nullopt, tagIndex};
}

// Carries multipleTagsIndex so the several-items pane can tell this entry from a tag.
TagItem TagItem::multipleTags() {
    return {"Multiple Tags Selected", std::nullopt, std::nullopt, multipleTagsIndex};
}

} // namespace orvanta::details
