// Tests of the sidebar's filters: the fixed rows as they stand (titles, images, tool tips,
// structure), the tag rows, and every filter fetched over items of every kind in a store.
#include "app/sidebar/filters.h"
#include "app/ui/images.h"
#include "index/model/testing/records_fixture.h"

#include <map>
#include <set>

namespace {

using namespace orvanta;
using namespace orvanta::sidebar;

// Flattened in outline order, children right after their parent.
std::vector<const FilterElement*> flatten(const std::vector<FilterElement>& elements) {
    // Depth first, each parent before its children. The pointers point into `elements` and its
    // children, so they stay valid only while that vector lives.
    std::vector<const FilterElement*> all;
    for (const FilterElement& e : elements) {
        all.push_back(&e);
        for (const FilterElement* child : flatten(e.children()))
            all.push_back(child);
    }
    return all;
}

// A tag source that yields no tags, so the outline ends with the fixed rows and tagFilters is
// empty.
FiltersBuilder withoutTags() {
    return FiltersBuilder([] { return std::vector<Tag*>{}; });
}

// Checks each flattened row in order against the table: 17 rows, of which 12 are roots (3 common
// and 9 type rows) and 5 are the children of "Applications".
TEST(SidebarFilters, TheFixedRowsStandAsTheSidebarShowsThem) {
    struct Expected {
        const char* title;
        const char* cell;
        std::optional<std::string> image;
        std::optional<std::string> tooltip;
        int depth;
    };
    // Only `header` is used, to tell headers apart; `row` is kept but unused, hence the void cast
    // at the end.
    const std::string header = "FilterHeaderTableCellView", row = "FilterTableCellView";
    const std::vector<Expected> expected = {
        {"", "FilterHeaderTableCellView", std::nullopt, std::nullopt, 0},
        {"All", "FilterTableCellView", "allSideBar", std::nullopt, 0},
        {"Favorites", "FilterTableCellView", "favoritesSideBar", std::nullopt, 0},
        {"Types", "FilterHeaderTableCellView", std::nullopt, std::nullopt, 0},
        {"Applications", "FilterTableCellView", "appsSideBar", "Applications", 0},
        {"iOS", "FilterTableCellView", "sidebariOS", "iOS Applications", 1},
        {"macOS", "FilterTableCellView", "sidebarmacOS", "macOS Applications", 1},
        {"tvOS", "FilterTableCellView", "sidebartvOS", "tvOS Applications", 1},
        {"watchOS", "FilterTableCellView", "watchSideBarIcon",
         "Watch Applications, WatchKit Extensions, Watch App Containers", 1},
        {"Messages Apps", "FilterTableCellView", "messagesSideBar", "Messages Applications and Sticker Packs", 1},
        {"Frameworks", "FilterTableCellView", "frameworksSideBar", "Frameworks and XCFrameworks", 0},
        {"Libraries", "FilterTableCellView", "librariesSideBar", "Static and Dynamic Libraries", 0},
        {"Testing Bundles", "FilterTableCellView", "testingSideBar", "Unit Testing Bundles, UI Testing Bundles", 0},
        {"Extensions", "FilterTableCellView", "extensionsSideBar",
         "App Extensions, tvOS Extensions, Xcode Extensions, Intents Services", 0},
        {"Command Line Tools", "FilterTableCellView", "cmdSideBar", "Command Line Tools", 0},
        {"XPC Services", "FilterTableCellView", "xpcSideBar", "XPC Services", 0},
        {"Instruments Packages", "FilterTableCellView", "InstrumentPackagesSideBar", "Instruments Packages", 0},
    };
    const std::vector<FilterElement> roots = withoutTags().allFilters();
    const std::vector<const FilterElement*> rows = flatten(roots);
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_EQ(roots.size(), expected.size() - 5) << "only the five children sit below the root";
    EXPECT_EQ(withoutTags().commonFilters().size(), 3u);
    EXPECT_EQ(withoutTags().typeFilters().size(), 9u);
    EXPECT_TRUE(withoutTags().tagFilters().empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FilterElement& e = *rows[i];
        const Expected& x = expected[i];
        SCOPED_TRACE(x.title);
        EXPECT_EQ(e.title(), x.title);
        EXPECT_EQ(e.cellIdentifier(), x.cell);
        EXPECT_EQ(e.tooltip(), x.tooltip);
        // Every header must be non-interactive and have no filter and a null image. Every other
        // row must be interactive and have a filter.
        const bool isHeader = x.cell == header;
        EXPECT_EQ(e.isUserInteractive(), !isHeader);
        EXPECT_FALSE(e.isTagFilter());
        EXPECT_EQ(e.tag(), nullptr);
        EXPECT_EQ(e.color(), std::nullopt);
        EXPECT_EQ(e.children().size(), std::string(x.title) == "Applications" ? 5u : 0u);
        if (isHeader) {
            EXPECT_EQ(e.filter(), nullptr);
            EXPECT_TRUE(e.image().isNull());
            continue;
        }
        ASSERT_NE(e.filter(), nullptr);
        EXPECT_EQ(e.filter()->title(), x.title);
        EXPECT_EQ(e.filter()->iconName(), x.image);
        EXPECT_EQ(e.filter()->tooltip(), x.tooltip);
        // Every named image must resolve in the test environment; a missing one would leave the
        // row without an icon.
        EXPECT_FALSE(e.image().isNull()) << "the image is drawn";
        // "All" is the only fixed row without a predicate, so it restricts nothing.
        EXPECT_EQ(e.filter()->predicate().has_value(), std::string(x.title) != "All");
    }
    (void)row;
}

// types[0] is the "Types" header and types[1] is "Applications", so children()[0] is "iOS". Its
// predicate is the two-argument form: a conjunction of the product-type disjunction, then the
// platform test.
TEST(SidebarFilters, PredicatesAreBuiltAsTheirFormatsRead) {
    using persistence::Operator;
    using Kind = persistence::Predicate::Kind;
    const std::vector<FilterElement> types = withoutTags().typeFilters();
    const FilterElement& iOS = types[1].children()[0];
    const persistence::Predicate::Node& both = iOS.filter()->predicate()->node();
    ASSERT_EQ(both.kind, Kind::conjunction);
    ASSERT_EQ(both.operands.size(), 2u);
    const auto& types_ = both.operands[0].node();
    ASSERT_EQ(types_.kind, Kind::disjunction);
    // A single product type still sits inside a one-operand disjunction.
    ASSERT_EQ(types_.operands.size(), 1u);
    const auto& term = types_.operands[0].node();
    EXPECT_EQ(term.lhs.keyPathText(), "aggregatedSearchTerm");
    EXPECT_EQ(term.op, Operator::contains);
    EXPECT_TRUE(term.caseInsensitive);
    EXPECT_EQ(term.rhs.constant(), persistence::Value("com.apple.product-type.application"));
    const auto& platform = both.operands[1].node();
    // The platform is the constant on the left, tested as a member of the item's platformsList.
    EXPECT_EQ(platform.op, Operator::in);
    EXPECT_EQ(platform.lhs.constant(), persistence::Value("iOS"));
    EXPECT_EQ(platform.rhs.keyPathText(), "platformsList");

    // The watch row lists its five identifiers in order, prefix and all.
    const auto& watch = types[1].children()[3].filter()->predicate()->node();
    ASSERT_EQ(watch.kind, Kind::disjunction);
    std::vector<std::string> identifiers;
    for (const auto& p : watch.operands)
        identifiers.push_back(*p.node().rhs.constant().text());
    EXPECT_EQ(identifiers, (std::vector<std::string>{"com.apple.product-type.application.watchapp",
                                                     "com.apple.product-type.application.watchapp2",
                                                     "com.apple.product-type.watchkit-extension",
                                                     "com.apple.product-type.watchkit2-extension",
                                                     "com.apple.product-type.application.watchapp2-container"}));
}

// Each search term is product-type identifiers run together. The iOS app's term holds the
// application, framework and unit-test identifiers, so it matches "Applications", "Frameworks" and
// "Testing Bundles".
class FiltersOverStore : public orvanta::testing::RecordsFixture {
protected:
    // Items of every kind, named by what they hold; saved so that fetches go through the store.
    void SetUp() override {
        RecordsFixture::SetUp();
        const std::string p = "com.apple.product-type.";
        Project* iosApp = project("iOS app", p + "application" + p + "framework" + p + "bundle.unit-test");
        iosApp->setIOSDeployment("15.0");
        iosApp->setIsInFavorites(true);
        Project* macApp = project("macOS app", p + "application");
        macApp->setMacOSDeployment("12.0");
        Project* watch = project("watch app", p + "application.watchapp2" + p + "watchkit2-extension");
        watch->setWatchOSDeployment("8.0");
        Project* stickers = project("stickers", p + "app-extension.messages-sticker-pack");
        stickers->setIOSDeployment("15.0");
        project("mac tool", p + "tool" + p + "library.dynamic")->setMacOSDeployment("12.0");
        project("static framework", p + "framework.static");
        Workspace* workspace = context_->insert<Workspace>();
        workspace->setTitle("workspace");
        // The workspace copies the iOS app's term and holds that project. The expectations list it
        // under the same type rows and under "iOS".
        workspace->setAggregatedSearchTerm(*iosApp->aggregatedSearchTerm());
        workspace->addProjectsObject(iosApp);
        Playground* playground = context_->insert<Playground>();
        playground->setTitle("playground");
        playground->setIsInFavorites(true);
        playground->setIOSDeployment("15.0"); // a playground still has no platforms
        SwiftPackage* package = context_->insert<SwiftPackage>();
        package->setTitle("package");

        // The insertion dates 2, 3, 4 and 1 make the fetch order Earlier, Red, unnamed, Later. The
        // colours are a valid hex string, none, hex without '#', and an unreadable string.
        Tag* red = tag("Red", "#FF0000", 2);
        Tag* unnamed = tag(std::nullopt, std::nullopt, 3);
        tag("Later", "00FF00", 4);
        tag("Earlier", "bogus", 1);
        playground->setTag(red);
        stickers->setTag(red);
        package->setTag(unnamed);
        // Saved first, and then a fresh context is opened, so the fetches read what the store
        // holds and not the unsaved objects of context_.
        context_->save();
        view_ = container_->newBackgroundContext();
    }
    void TearDown() override {
        view_.reset();
        RecordsFixture::TearDown();
    }
    Project* project(const std::string& title, const std::string& term) {
        Project* made = context_->insert<Project>();
        made->setTitle(title);
        made->setAggregatedSearchTerm(term);
        return made;
    }
    Tag* tag(std::optional<std::string> name, std::optional<std::string> color, int order) {
        Tag* made = context_->insert<Tag>();
        made->setName(std::move(name));
        made->setColor(std::move(color));
        made->setInsertionDate(persistence::Date(std::chrono::seconds(order)));
        return made;
    }
    std::vector<Tag*> fetchTags() {
        persistence::TypedFetchRequest<Tag> request;
        request.sortDescriptors = {{"insertionDate", true}};
        return view_->fetch(request);
    }
    // Untitled items are recorded as the empty string.
    std::set<std::string> titles(const std::string& entity, const std::optional<persistence::Predicate>& predicate) {
        persistence::FetchRequest request;
        request.entityName = entity;
        request.predicate = predicate;
        std::set<std::string> found;
        for (persistence::ManagedObject* o : view_->fetch(request))
            found.insert(static_cast<XcodeEntity*>(o)->title().value_or(""));
        return found;
    }

    std::unique_ptr<persistence::ManagedObjectContext> view_;
};

// For each filter row and each list entity, the fetch must give exactly the filter's items that
// are of that kind.
TEST_F(FiltersOverStore, EveryFilterFetchesOnEveryListAndGivesItsItems) {
    using Titles = std::set<std::string>;
    const Titles everything = {"iOS app", "macOS app", "watch app", "stickers", "mac tool",
                               "static framework", "workspace", "playground", "package"};
    const std::map<std::string, Titles> expected = {
        {"All", everything},
        {"Favorites", {"iOS app", "playground"}},
        {"Applications", {"iOS app", "macOS app", "watch app", "workspace"}},
        {"iOS", {"iOS app", "workspace"}},
        {"macOS", {"macOS app"}},
        {"tvOS", {}},
        {"watchOS", {"watch app"}},
        {"Messages Apps", {"stickers"}},
        {"Frameworks", {"iOS app", "workspace", "static framework"}},
        {"Libraries", {"mac tool"}},
        {"Testing Bundles", {"iOS app", "workspace"}},
        {"Extensions", {"stickers"}},
        {"Command Line Tools", {"mac tool"}},
        {"XPC Services", {}},
        {"Instruments Packages", {}},
        {"Red", {"playground", "stickers"}},
        {"", {"package"}},
        {"Later", {}},
        {"Earlier", {}},
    };
    // Each list sees the items of its kind among those of "All Items".
    const std::map<std::string, Titles> kinds = {
        {"XcodeEntity", everything},
        {"Project", {"iOS app", "macOS app", "watch app", "stickers", "mac tool", "static framework"}},
        {"Workspace", {"workspace"}},
        {"Playground", {"playground"}},
        {"SwiftPackage", {"package"}},
    };
    const FiltersBuilder builder([this] { return fetchTags(); });
    const std::vector<FilterElement> roots = builder.allFilters();
    int filtersTried = 0;
    for (const FilterElement* e : flatten(roots)) {
        if (!e->filter())
            continue;
        ++filtersTried;
        // at() throws for a row title missing from the map, so an unexpected row fails the test.
        // The unnamed tag's row has the empty title, which keys "package".
        const Titles& all = expected.at(e->title());
        for (const auto& [entity, ofKind] : kinds) {
            SCOPED_TRACE(e->title() + " on " + entity);
            Titles want;
            // The intersection needs sorted ranges, which std::set guarantees. For example,
            // "Frameworks" on "Project" gives iOS app and static framework.
            std::set_intersection(all.begin(), all.end(), ofKind.begin(), ofKind.end(),
                                  std::inserter(want, want.begin()));
            Titles got;
            // Every predicate must be fetchable on every entity, not just on Project.
            ASSERT_NO_THROW(got = titles(entity, e->filter()->predicate()));
            EXPECT_EQ(got, want);
        }
    }
    // 15 fixed filters (every non-header row) plus the 4 tag rows.
    EXPECT_EQ(filtersTried, 15 + 4);
}

TEST_F(FiltersOverStore, TagRowsFollowTheHeaderOldestFirstInTheirColours) {
    const FiltersBuilder builder([this] { return fetchTags(); });
    const std::vector<FilterElement> tags = builder.tagFilters();
    // The header and then one row per stored tag.
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[0].title(), "Personal Tags");
    EXPECT_EQ(tags[0].cellIdentifier(), "FilterHeaderTableCellView");
    EXPECT_FALSE(tags[0].isUserInteractive());

    const std::vector<std::string> names = {"Earlier", "Red", "", "Later"};
    // "#FF0000" gives red and "00FF00" gives green. The missing colour and the unreadable one both
    // give black.
    const std::vector<QColor> colours = {Qt::black, Qt::red, Qt::black, Qt::green};
    const std::vector<Tag*> stored = fetchTags();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const FilterElement& row = tags[i + 1];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(row.title(), names[i]);
        EXPECT_EQ(row.cellIdentifier(), "FilterTagTableCellView");
        EXPECT_TRUE(row.isUserInteractive());
        EXPECT_TRUE(row.isTagFilter());
        // Each row must hold the same tag object as a fresh fetch from the same context, in the
        // same order.
        EXPECT_EQ(row.tag(), stored[i]);
        EXPECT_TRUE(row.image().isNull());
        EXPECT_EQ(row.tooltip(), std::nullopt);
        EXPECT_TRUE(row.children().empty());
        ASSERT_TRUE(row.color());
        EXPECT_EQ(ui::qColor(*row.color()), colours[i]);
    }
    const std::vector<FilterElement> all = builder.allFilters();
    // The tag section comes last in the outline; without tags, the outline ends with the last type
    // row.
    EXPECT_EQ(all.back().title(), "Later");
    EXPECT_EQ(withoutTags().allFilters().back().title(), "Instruments Packages");
}

} // namespace
