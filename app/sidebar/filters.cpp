// The sidebar's filters: the fixed table of rows and the rows of the personal tags.
#include "app/sidebar/filters.h"

#include "app/ui/images.h"

namespace orvanta::sidebar {
namespace {

using persistence::Predicate;

// Builds the sidebar's filter rows as flat sections of FilterElement: a section under an empty
// header with All and Favorites, a "Types" section whose Applications row holds the platform rows
// as children, and a "Personal Tags" section made from the tags that fetchTags_ returns. Each type
// row matches when the aggregatedSearchTerm key contains any of its product-type identifiers,
// which productTypes forms by prefixing each short name, so "framework.static" becomes
// "com.apple.product-type.framework.static". A row with a platform also requires that platform to
// be in platformsList. allFilters joins the three sections in that order, so the tag section,
// which is empty when there are no tags, comes last.
std::vector<std::string> productTypes(std::initializer_list<const char*> shortNames) {
    std::vector<std::string> types;
    types.reserve(shortNames.size());
    for (const char* name : shortNames)
        types.push_back(std::string("com.apple.product-type.") + name);
    return types;
}

// Matches objects whose platformsList collection holds the exact platform string, such as "iOS".
Predicate platformPredicate(const std::string& platform) {
    return persistence::constant(platform).in(persistence::key("platformsList"));
}

// One row of the fixed table: its texts, its image and what it matches.
struct Row {
    const char* title;
    const char* image;
    std::optional<std::string> tooltip;
    std::vector<std::string> types;
    // When set, the row also filters by platform; the iOS, macOS and tvOS rows share the single
    // application type and differ only here.
    std::optional<std::string> platform;
};

// A row with a platform combines its types with the platform test, and a row with only types gets
// the type test alone. A row with neither gets a filter with no predicate.
std::shared_ptr<const Filter> makeFilter(const Row& row) {
    std::optional<Predicate> predicate;
    if (row.platform)
        predicate = FiltersBuilder::productTypesPredicate(row.types, platformPredicate(*row.platform));
    else if (!row.types.empty())
        predicate = FiltersBuilder::productTypesPredicate(row.types);
    return std::make_shared<const Filter>(row.title, row.image, row.tooltip, std::move(predicate));
}

} // namespace

// The icon is looked up once, here, from the icon name; a filter without a name keeps an empty
// QIcon.
Filter::Filter(std::string title, std::optional<std::string> iconName, std::optional<std::string> tooltip,
               std::optional<persistence::Predicate> predicate)
    : title_(std::move(title)),
      iconName_(std::move(iconName)),
      icon_(iconName_ ? ui::namedIcon(*iconName_) : QIcon()),
      tooltip_(std::move(tooltip)),
      predicate_(std::move(predicate)) {}

// A header sets only its cell identifier and title; it is given no filter, image or tooltip.
FilterElement FilterElement::header(std::string title) {
    FilterElement element;
    element.cellIdentifier_ = headerCellIdentifier;
    element.title_ = std::move(title);
    return element;
}

// Title, image and tooltip are taken from the filter. The children nest under this row, as the
// platform rows do under Applications.
FilterElement::FilterElement(std::shared_ptr<const Filter> filter, std::vector<FilterElement> children)
    : children_(std::move(children)),
      filter_(std::move(filter)),
      cellIdentifier_(filterCellIdentifier),
      title_(filter_->title()),
      image_(filter_->icon()),
      tooltip_(filter_->tooltip()),
      isUserInteractive_(true) {}

// A tag row keeps the tag and its colour and is marked as a tag filter, with no children.
FilterElement::FilterElement(std::shared_ptr<const Filter> filter, Tag* tag, Color color)
    : filter_(std::move(filter)),
      cellIdentifier_(tagCellIdentifier),
      title_(filter_->title()),
      image_(filter_->icon()),
      color_(color),
      tooltip_(filter_->tooltip()),
      isUserInteractive_(true),
      isTagFilter_(true),
      tag_(tag) {}

// One contains test on aggregatedSearchTerm per identifier, joined with anyOf. For example, the
// watchOS row passes five identifiers, and an item matching any one of them is shown.
Predicate FiltersBuilder::productTypesPredicate(const std::vector<std::string>& types) {
    std::vector<Predicate> each;
    each.reserve(types.size());
    for (const std::string& type : types)
        each.push_back(persistence::key("aggregatedSearchTerm").contains(type, true));
    return Predicate::anyOf(std::move(each));
}

// Both must hold: one of the types and the platform.
Predicate FiltersBuilder::productTypesPredicate(const std::vector<std::string>& types, Predicate platform) {
    return Predicate::all({productTypesPredicate(types), std::move(platform)});
}

// All has no predicate, while Favorites matches only items whose isInFavorites is true.
std::vector<FilterElement> FiltersBuilder::commonFilters() const {
    std::vector<FilterElement> section;
    section.push_back(FilterElement::header(""));
    section.emplace_back(std::make_shared<const Filter>("All", "allSideBar", std::nullopt, std::nullopt),
                         std::vector<FilterElement>{});
    section.emplace_back(std::make_shared<const Filter>("Favorites", "favoritesSideBar", std::nullopt,
                                                        persistence::key("isInFavorites") == true),
                         std::vector<FilterElement>{});
    return section;
}

// The watchOS and Messages rows have no platform, so they match by their own types only, even
// though they sit under Applications.
std::vector<FilterElement> FiltersBuilder::typeFilters() const {
    const Row applications = {"Applications", "appsSideBar", "Applications", productTypes({"application"}),
                              std::nullopt};
    const Row platforms[] = {
        {"iOS", "sidebariOS", "iOS Applications", productTypes({"application"}), "iOS"},
        {"macOS", "sidebarmacOS", "macOS Applications", productTypes({"application"}), "macOS"},
        {"tvOS", "sidebartvOS", "tvOS Applications", productTypes({"application"}), "tvOS"},
        {"watchOS", "watchSideBarIcon", "Watch Applications, WatchKit Extensions, Watch App Containers",
         productTypes({"application.watchapp", "application.watchapp2", "watchkit-extension",
                       "watchkit2-extension", "application.watchapp2-container"}),
         std::nullopt},
        {"Messages Apps", "messagesSideBar", "Messages Applications and Sticker Packs",
         productTypes({"application.messages", "app-extension.messages", "app-extension.messages-sticker-pack"}),
         std::nullopt},
    };
    const Row others[] = {
        {"Frameworks", "frameworksSideBar", "Frameworks and XCFrameworks",
         productTypes({"framework", "framework.static", "xcframework"}), std::nullopt},
        {"Libraries", "librariesSideBar", "Static and Dynamic Libraries",
         productTypes({"library.dynamic", "library.static"}), std::nullopt},
        {"Testing Bundles", "testingSideBar", "Unit Testing Bundles, UI Testing Bundles",
         productTypes({"bundle.unit-test", "bundle.ui-testing", "bundle.ocunit-test"}), std::nullopt},
        {"Extensions", "extensionsSideBar", "App Extensions, tvOS Extensions, Xcode Extensions, Intents Services",
         productTypes({"app-extension", "tv-app-extension", "xcode-extension", "app-extension.intents-service"}),
         std::nullopt},
        {"Command Line Tools", "cmdSideBar", "Command Line Tools", productTypes({"tool"}), std::nullopt},
        {"XPC Services", "xpcSideBar", "XPC Services", productTypes({"xpc-service"}), std::nullopt},
        {"Instruments Packages", "InstrumentPackagesSideBar", "Instruments Packages",
         productTypes({"instruments-package"}), std::nullopt},
    };

    std::vector<FilterElement> section;
    section.push_back(FilterElement::header("Types"));
    // Applications matches the application type on any platform; the children under it narrow it
    // by platform.
    const std::shared_ptr<const Filter> applicationsFilter = makeFilter(applications);
    std::vector<FilterElement> children;
    for (const Row& row : platforms)
        children.emplace_back(makeFilter(row), std::vector<FilterElement>{});
    section.emplace_back(applicationsFilter, std::move(children));
    for (const Row& row : others)
        section.emplace_back(makeFilter(row), std::vector<FilterElement>{});
    return section;
}

std::vector<FilterElement> FiltersBuilder::tagFilters() const {
    // Having no fetch function and having no tags give the same result: an empty section without a
    // header.
    const std::vector<Tag*> tags = fetchTags_ ? fetchTags_() : std::vector<Tag*>{};
    std::vector<FilterElement> section;
    if (tags.empty())
        return section;
    section.push_back(FilterElement::header("Personal Tags"));
    for (Tag* tag : tags) {
        // An unnamed tag gets an empty title. The predicate compares the tag key with this very
        // tag object.
        auto filter = std::make_shared<const Filter>(tag->name().value_or(""), std::nullopt, std::nullopt,
                                                     persistence::key("tag") == tag);
        // The colour is parsed from the tag's stored hex text, or from an empty string when the
        // tag has none.
        section.emplace_back(std::move(filter), tag, Color::fromHex(tag->color().value_or("")));
    }
    return section;
}

std::vector<FilterElement> FiltersBuilder::allFilters() const {
    std::vector<FilterElement> all = commonFilters();
    const std::vector<FilterElement> types = typeFilters();
    const std::vector<FilterElement> tags = tagFilters();
    all.insert(all.end(), types.begin(), types.end());
    all.insert(all.end(), tags.begin(), tags.end());
    return all;
}

} // namespace orvanta::sidebar
