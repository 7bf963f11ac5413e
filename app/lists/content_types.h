// What the content area can show, and the small interfaces its lists and the sidebar share.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace orvanta::sidebar {
class Filter;
}

namespace orvanta::lists {

/// The kinds of list in the content area. The value is the segment of the window's content-type
/// control and the position of the list.
enum class GlobalContentType : int { projects = 0, workspaces = 1, playgrounds = 2, swiftPackages = 3, all = 4 };

/// None for any other value, negative ones included.
inline std::optional<GlobalContentType> globalContentType(int rawValue) {
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return static_cast<GlobalContentType>(rawValue);
}

/// Something the sidebar filter and the search text are passed to.
class GlobalSearchProxy {
public:
    virtual ~GlobalSearchProxy() = default;
    /// Null: no filter.
    virtual const std::shared_ptr<const sidebar::Filter>& filter() const = 0;
    virtual void setFilter(std::shared_ptr<const sidebar::Filter> filter) = 0;
    virtual const std::optional<std::string>& searchText() const = 0;
    virtual void setSearchText(std::optional<std::string> text) = 0;
};

/// Something that reports its current selection to whoever listens.
class SelectedValueProvider {
public:
    virtual ~SelectedValueProvider() = default;
    virtual void notifySelection() = 0;
};

/// Something that can take the keyboard focus when asked.
class FirstResponderAcceptable {
public:
    virtual ~FirstResponderAcceptable() = default;
    virtual void acceptFirstResponder() = 0;
};

} // namespace orvanta::lists
