// One entry of a tag pop-up of the details panes.
#pragma once

#include "index/model/model.h"
#include "index/support/image.h"

#include <optional>
#include <string>

namespace orvanta::details {

/// A tag pop-up's entry. It names its tag by identifier, so an entry outlives the tag's record.
struct TagItem {
    /// The markers of the several-items pane's first entry.
    static constexpr int noTagIndex = 104;
    static constexpr int multipleTagsIndex = 105;

    std::string title;
    /// None for "No Tag" and "Multiple Tags Selected".
    std::optional<persistence::ObjectID> tag;
    std::optional<ImageReference> image;
    /// None in the single-item pane; 104 or 105 for the several-items pane's first entry.
    std::optional<int> tagIndex;

    /// The tag's name (empty without one) and a dot in its colour (black without one).
    static TagItem of(const Tag& tag);
    /// "No Tag", without a picture.
    static TagItem noTag(std::optional<int> tagIndex = std::nullopt);
    /// "Multiple Tags Selected" (105), without a picture.
    static TagItem multipleTags();
};

} // namespace orvanta::details
