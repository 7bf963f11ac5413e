// Tests of the records' derived properties: platform lists in their order, product identifiers and
// the relative path, read directly and by key.
#include "index/model/testing/records_fixture.h"
#include "index/support/text.h"

namespace {

using namespace orvanta;
using Words = std::vector<std::string>;

// Each test gets a fresh store in its own temporary folder and one background context; make and
// child insert into that context without saving, so every derived value here is read from unsaved
// records.
class Derived : public orvanta::testing::RecordsFixture {};

// Builds the list value that a by-key read of a list-valued derived property returns. An empty
// vector gives the empty list used for the kinds without platforms.
persistence::Value words(const Words& w) {
    persistence::Value::List list;
    for (const std::string& s : w)
        list.emplace_back(s);
    return persistence::Value(std::move(list));
}

TEST_F(Derived, APlatformListFollowsTheDeploymentAttributesInAFixedOrder) {
    struct Case {
        std::optional<std::string> iOS, macOS, tvOS, watchOS;
        bool catalyst;
        Words platforms;
    };
    // The expected list always keeps the order iOS, macOS, tvOS, watchOS, whatever is set. An
    // empty deployment text still names its platform, and Catalyst adds macOS after iOS. With
    // macOS already set, Catalyst adds nothing more.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, {}},
        {"14.0", "11.0", "14.0", "7.0", false, {"iOS", "macOS", "tvOS", "watchOS"}},
        {"", std::nullopt, std::nullopt, std::nullopt, false, {"iOS"}},
        {"14.0", std::nullopt, std::nullopt, std::nullopt, true, {"iOS", "macOS"}},
        {std::nullopt, "10.15", std::nullopt, std::nullopt, true, {"macOS"}},
        {std::nullopt, std::nullopt, std::nullopt, "6.0", false, {"watchOS"}},
    };
    for (const Case& c : cases) {
        Target* t = make<Target>();
        t->setIOSDeployment(c.iOS);
        t->setMacOSDeployment(c.macOS);
        t->setTvOSDeployment(c.tvOS);
        t->setWatchOSDeployment(c.watchOS);
        t->setSupportsCatalyst(c.catalyst);
        // The project gets the same attributes, its Catalyst flag through the store's spelling
        // setSupportsCatalys, so its own list must match the target's.
        Project* p = make<Project>();
        p->setIOSDeployment(c.iOS);
        p->setMacOSDeployment(c.macOS);
        p->setTvOSDeployment(c.tvOS);
        p->setWatchOSDeployment(c.watchOS);
        p->setSupportsCatalys(c.catalyst);
        EXPECT_EQ(t->platformsList(), c.platforms);
        EXPECT_EQ(p->projectPlatforms(), c.platforms);
        // A project without targets lists its own.
        EXPECT_EQ(p->platformsList(), c.platforms);
        EXPECT_EQ(t->isPlatformsEmpty(), c.platforms.empty());
    }
}

TEST_F(Derived, AProjectListsItsTargetsPlatformsInImportOrderThenItsOwn) {
    Project* p = make<Project>();
    p->setWatchOSDeployment("7.0");
    p->setIOSDeployment("14.0");
    Target* second = child<Target>(2);
    second->setMacOSDeployment("11.0");
    Target* first = child<Target>(1);
    first->setIOSDeployment("14.0");
    p->addTargetsObject(second);
    p->addTargetsObject(first);
    // The targets are added second-first, but the list follows insertionDate. First (1001 s) gives
    // iOS and second (1002 s) gives macOS. The project's own iOS is then dropped as a repeat, and
    // watchOS comes last even though it was set before iOS.
    EXPECT_EQ(p->platformsList(), (Words{"iOS", "macOS", "watchOS"}));
    EXPECT_EQ(p->aggregatedPlatforms(), "iOS, macOS, watchOS");
    EXPECT_FALSE(p->isPlatformsEmpty());
    // Readable by key, and usable in a predicate over the computed list.
    EXPECT_EQ(p->value("platformsList"), words({"iOS", "macOS", "watchOS"}));
    EXPECT_EQ(p->value("aggregatedPlatforms"), persistence::Value("iOS, macOS, watchOS"));
    EXPECT_EQ(p->value("isPlatformsEmpty"), persistence::Value(false));
    EXPECT_EQ(first->value("platformsList"), words({"iOS"}));
    // The in predicate is evaluated against the list computed at that moment, so macOS from a
    // target matches while tvOS, set nowhere, does not.
    EXPECT_TRUE(persistence::constant("macOS").in(persistence::key("platformsList")).evaluate(*p));
    EXPECT_FALSE(persistence::constant("tvOS").in(persistence::key("platformsList")).evaluate(*p));
}

TEST_F(Derived, AWorkspaceListsItsProjectsPlatformsOrElseItsOwn) {
    Workspace* w = make<Workspace>();
    EXPECT_TRUE(w->platformsList().empty());
    EXPECT_TRUE(w->isPlatformsEmpty());
    EXPECT_EQ(w->aggregatedPlatforms(), "");
    // An empty deployment text is enough to name the platform, so the workspace now lists tvOS.
    w->setTvOSDeployment("");
    EXPECT_EQ(w->platformsList(), Words{"tvOS"});

    Project* a = make<Project>();
    a->setMacOSDeployment("11.0");
    Project* b = make<Project>();
    b->setIOSDeployment("14.0");
    b->setMacOSDeployment("11.0");
    w->addProjectsObject(a);
    w->addProjectsObject(b);
    // With projects present, their platforms in add order replace the workspace's own. Project a
    // gives macOS, b adds iOS and repeats macOS, and tvOS is left out. projectPlatforms still
    // reads the workspace's own list.
    EXPECT_EQ(w->platformsList(), (Words{"macOS", "iOS"}));
    EXPECT_EQ(w->value("aggregatedPlatforms"), persistence::Value("macOS, iOS"));
    EXPECT_EQ(w->value("projectPlatforms"), words({"tvOS"}));
}

TEST_F(Derived, EveryKindReadsThePlatformKeysEmptyWhereItHasNone) {
    // A playground or a package carries deployment attributes of its base but no platforms.
    Playground* playground = make<Playground>();
    // The playground's iOS deployment is set, yet both kinds must read an empty list, an empty
    // joined text and true, so one filter over XcodeEntity treats them as having no platforms.
    playground->setIOSDeployment("14.0");
    SwiftPackage* package = make<SwiftPackage>();
    Project* project = make<Project>();
    project->setIOSDeployment("14.0");
    for (const XcodeEntity* e : std::initializer_list<const XcodeEntity*>{playground, package}) {
        EXPECT_EQ(e->value("platformsList"), words({})) << e->entity().name();
        EXPECT_EQ(e->value("aggregatedPlatforms"), persistence::Value(""));
        EXPECT_EQ(e->value("isPlatformsEmpty"), persistence::Value(true));
        EXPECT_FALSE(persistence::constant("iOS").in(persistence::key("platformsList")).evaluate(*e));
    }
    // Through the base class a project still gives its own list.
    const XcodeEntity& asEntity = *project;
    EXPECT_EQ(asEntity.platformsList(), Words{"iOS"});
    EXPECT_EQ(project->value("platformsList"), words({"iOS"}));
}

TEST_F(Derived, ProductIdentifiersComeFromTheTargetsInOrderThenTheProjectEachOnce) {
    Project* p = make<Project>();
    p->setProductBundleIdentifier("com.example.app");
    // Added as widget, tests, app but ordered by insertion date as app (1), widget (2), tests (3).
    // Tests has no identifier and is skipped, and the project's own com.example.app repeats app's,
    // so two identifiers remain.
    Target* widget = child<Target>(2);
    widget->setProductBundleIdentifier("com.example.app.widget");
    Target* app = child<Target>(1);
    app->setProductBundleIdentifier("com.example.app");
    Target* tests = child<Target>(3);
    p->addTargetsObject(widget);
    p->addTargetsObject(tests);
    p->addTargetsObject(app);
    EXPECT_EQ(p->aggregatedProductIdentifiers(), (Words{"com.example.app", "com.example.app.widget"}));
    EXPECT_EQ(p->value("aggregatedProductIdentifiers"), words({"com.example.app", "com.example.app.widget"}));
}

TEST_F(Derived, TheRelativePathIsTheHoldingFolderWithTheHomeAsTilde) {
    Playground* g = make<Playground>();
    EXPECT_EQ(g->relativePath(), "");
    g->setPath("/srv/code/Sketch.playground");
    EXPECT_EQ(g->relativePath(), "/srv/code");
    EXPECT_EQ(g->value("relativePath"), persistence::Value("/srv/code"));
    // The home case runs only when a real home folder is known; a path under it reads with ~ in
    // place of that folder.
    if (const auto& home = realHomeDirectoryURL()) {
        g->setPath(home->string() + "/Developer/Sketch.playground");
        EXPECT_EQ(g->relativePath(), "~/Developer");
    }
}

} // namespace
