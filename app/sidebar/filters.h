// The values behind the main window's sidebar: a filter the lists apply, one row of the sidebar
// outline, and the builder of the whole row list from a fixed table and the store's tags.
#pragma once

#include "index/model/model.h"
#include "index/support/color.h"
#include "platform/persistence/predicate.h"

#include <QIcon>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::sidebar {

/// What choosing a sidebar row applies to the lists. Immutable.
class Filter {
public:
    /// `icon` is the application's image of that name; a missing image leaves the row without
    /// icon. A filter without predicate restricts nothing.
    Filter(std::string title, std::optional<std::string> iconName, std::optional<std::string> tooltip,
           std::optional<persistence::Predicate> predicate);

    const std::string& title() const { return title_; }
    /// Null when the filter has no image.
    const QIcon& icon() const { return icon_; }
    const std::optional<std::string>& iconName() const { return iconName_; }
    const std::optional<std::string>& tooltip() const { return tooltip_; }
    const std::optional<persistence::Predicate>& predicate() const { return predicate_; }

private:
    std::string title_;
    std::optional<std::string> iconName_;
    QIcon icon_;
    std::optional<std::string> tooltip_;
    std::optional<persistence::Predicate> predicate_;
};

/// One row of the sidebar outline: a section header, a filter row (with children under
/// "Applications") or a personal tag's row. Immutable.
class FilterElement {
public:
    /// A section header: not selectable, no filter.
    static FilterElement header(std::string title);
    /// A filter row and the rows shown under it when it is expanded.
    FilterElement(std::shared_ptr<const Filter> filter, std::vector<FilterElement> children);
    /// A personal tag's row, in the tag's colour.
    FilterElement(std::shared_ptr<const Filter> filter, Tag* tag, Color color);

    static constexpr const char* headerCellIdentifier = "FilterHeaderTableCellView";
    static constexpr const char* filterCellIdentifier = "FilterTableCellView";
    static constexpr const char* tagCellIdentifier = "FilterTagTableCellView";

    const std::vector<FilterElement>& children() const { return children_; }
    /// None for headers.
    const std::shared_ptr<const Filter>& filter() const { return filter_; }
    const std::string& cellIdentifier() const { return cellIdentifier_; }
    const std::string& title() const { return title_; }
    /// The filter's icon; null for headers and tag rows.
    const QIcon& image() const { return image_; }
    /// The tag's colour on tag rows; none otherwise.
    const std::optional<Color>& color() const { return color_; }
    const std::optional<std::string>& tooltip() const { return tooltip_; }
    bool isUserInteractive() const { return isUserInteractive_; }
    bool isTagFilter() const { return isTagFilter_; }
    /// The tag of a tag row (not owned; the store's view context holds it); null otherwise.
    Tag* tag() const { return tag_; }

private:
    FilterElement() = default;

    std::vector<FilterElement> children_;
    std::shared_ptr<const Filter> filter_;
    std::string cellIdentifier_;
    std::string title_;
    QIcon image_;
    std::optional<Color> color_;
    std::optional<std::string> tooltip_;
    bool isUserInteractive_ = false;
    bool isTagFilter_ = false;
    Tag* tag_ = nullptr;
};

/// Builds the sidebar's rows. Made for one rebuild and dropped after it.
class FiltersBuilder {
public:
    /// The tags oldest first, as `ProjectsController::fetchTags` gives them from the view context.
    using TagSource = std::function<std::vector<Tag*>()>;
    explicit FiltersBuilder(TagSource fetchTags) : fetchTags_(std::move(fetchTags)) {}

    /// The first section: an untitled header, "All" and "Favorites".
    std::vector<FilterElement> commonFilters() const;
    /// The "Types" section; "Applications" holds the four platforms and "Messages Apps".
    std::vector<FilterElement> typeFilters() const;
    /// The "Personal Tags" header and one row per tag in fetch order; nothing without tags.
    std::vector<FilterElement> tagFilters() const;
    /// The three sections in this order: the whole outline.
    std::vector<FilterElement> allFilters() const;

    /// Any of the product types, as a case-insensitive part of the run-together search term.
    static persistence::Predicate productTypesPredicate(const std::vector<std::string>& productTypes);
    /// The product types first, then the platform.
    static persistence::Predicate productTypesPredicate(const std::vector<std::string>& productTypes,
                                                        persistence::Predicate platform);

private:
    TagSource fetchTags_;
};

} // namespace orvanta::sidebar
