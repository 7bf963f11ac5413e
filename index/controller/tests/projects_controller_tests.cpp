// The projects controller: the root-folder filter, its states and their notices, the order of a
// run's events, the App Store step's independence, and the forwarded writes.
#include "index/controller/tests/indexing_fixture.h"

#include <atomic>

namespace orvanta {
namespace {

using files::Path;
using testing::TestController;

class ProjectsControllerTest : public testing::IndexingFixture {};

File fileAt(const std::string& path) {
    return File{path, "com.apple.xcode.project", {}, {}, {}};
}

// The mend: the root folder admits items by path component, not by text prefix.
TEST_F(ProjectsControllerTest, TheRootFolderAdmitsItemsByPathComponent) {
    struct Case {
        const char* root;
        const char* path;
        bool admitted;
    };
    const Case cases[] = {
        {"/Users/me/Dev", "/Users/me/Dev/App/App.xcodeproj", true},
        {"/Users/me/Dev", "/Users/me/Developer/App/App.xcodeproj", false},
        {"/Users/me/Dev", "/Users/me/Dev", true},
        {"/Users/me/Dev", "/Users/me/De", false},
        {"/Users/me/Dev/", "/Users/me/Dev/App.xcodeproj", true},
        {"/Users/me/Dev/", "/Users/me/Developer/App.xcodeproj", false},
        {"/Users/me/Dev", "/users/me/dev/App.xcodeproj", false},
        {"/", "/Users/me/App.xcodeproj", true},
    };
    TestController& projects = controller();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.path);
        projects.setRootURL(Path(c.root));
        EXPECT_EQ(projects.isInRootFolder(fileAt(c.path)), c.admitted);
    }
    projects.setRootURL(std::nullopt);
    EXPECT_FALSE(projects.isInRootFolder(fileAt("/Users/me/Dev/App.xcodeproj")));
    // Demo mode admits every item, with or without a root folder.
    projects.setDemoMode(true);
    EXPECT_TRUE(projects.isInRootFolder(fileAt("/elsewhere/App.xcodeproj")));
    projects.setRootURL(Path("/Users/me/Dev"));
    EXPECT_TRUE(projects.isInRootFolder(fileAt("/Users/me/Developer/App.xcodeproj")));
}

TEST_F(ProjectsControllerTest, ReadinessFollowsTheRootFolderAndSettingOneStartsNoRun) {
    ProjectsStorageOptions options;
    options.storeFile = storeFile_;
    auto* provider = new FolderURLProvider(std::nullopt);
    testing::TestController projects(
        std::make_unique<MetadataQuery>(MetadataQuery::defaultSearchString, std::vector<std::string>{},
                                        std::vector<std::string>{}),
        std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), options),
        std::unique_ptr<ResourceURLProvider>(provider), nullptr, root_ / "demo.plist");
    EXPECT_FALSE(projects.isReady());
    EXPECT_FALSE(projects.rootURL().has_value());

    std::vector<std::string> notices;
    projects.keyPathObservers().addObserver(
        "", &projects, nullptr, [&](const notifications::Notification& n) {
            notices.push_back(n.name + "=" +
                              (n.name == "isReady" ? std::to_string(projects.isReady())
                                                   : std::to_string(projects.isUpdating())));
        });
    projects.setRootURL(tree_);
    EXPECT_TRUE(projects.isReady());
    EXPECT_EQ(provider->url(), tree_);
    EXPECT_FALSE(projects.isUpdating());
    projects.setRootURL(tree_);
    projects.setRootURL(std::nullopt);
    EXPECT_FALSE(projects.isReady());
    EXPECT_EQ(provider->url(), std::nullopt);
    EXPECT_EQ(notices, (std::vector<std::string>{"isReady=1", "isReady=0"}));
    dispatch::runMainQueueUntilIdle();
    EXPECT_TRUE(
        projects.storage().persistentContainer().viewContext().fetch(XcodeEntity::fetchRequest()).empty());
}

// `isUpdating` is true for the whole run and false again when the caller's continuation runs,
// after a success as after a failure; progress comes in its order.
TEST_F(ProjectsControllerTest, TheCallersContinuationSeesTheRunFinished) {
    (tree_ / "App/App.xcodeproj").mkpath();
    (tree_ / "App/App.xcodeproj/project.pbxproj")
        .write(Path(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj/project.pbxproj").read());
    TestController& projects = controller();
    std::vector<std::string> notices;
    projects.keyPathObservers().addObserver(
        ProjectsController::isUpdatingKeyPath, &projects, nullptr,
        [&](const notifications::Notification&) { notices.push_back(projects.isUpdating() ? "on" : "off"); });
    std::mutex mutex;
    std::vector<IndexingProgress::Step> steps;
    projects.setProgressObserver([&](const IndexingProgress& progress) {
        std::lock_guard lock(mutex);
        if (steps.empty() || steps.back() != progress.step)
            steps.push_back(progress.step);
    });

    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing run" : "run");
        if (fails)
            projects.setRootURL(root_ / "missing");
        bool continued = false;
        std::optional<bool> updatingThen;
        projects.update().ensure([&] {
            updatingThen = projects.isUpdating();
            continued = true;
        });
        EXPECT_TRUE(projects.isUpdating());
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return continued; }));
        EXPECT_EQ(updatingThen, false);
    }
    EXPECT_EQ(notices, (std::vector<std::string>{"on", "off", "on", "off"}));
    using Step = IndexingProgress::Step;
    EXPECT_EQ(steps, (std::vector<Step>{Step::found, Step::opening, Step::importing, Step::saving}));
}

// The App Store step is started after the import and never changes the run's outcome.
TEST_F(ProjectsControllerTest, AFailedAppStoreLookupLeavesTheRunFulfilled) {
    (tree_ / "App/App.xcodeproj").mkpath();
    (tree_ / "App/App.xcodeproj/project.pbxproj")
        .write(Path(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj/project.pbxproj").read());
    static ProjectsStoreInfo storeInfo;
    kithbay::StoreApplicationsLoader::Configuration refused;
    refused.serviceAddress = "http://127.0.0.1:1/lookup";
    refused.timeout = std::chrono::milliseconds(2000);
    controller(0, std::make_unique<ProjectsAppStoreController>(
                      ProjectsLookup(kithbay::StoreApplicationsLoader(refused)), storeInfo));
    const testing::RunOutcome outcome = run();
    ASSERT_TRUE(outcome.response) << outcome.error;
    EXPECT_EQ(outcome.response->projects.size(), 1u);
    EXPECT_FALSE(controller_->isUpdating());
}

TEST_F(ProjectsControllerTest, StartingARunWhileOneIsUnderWayStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestController& projects = controller();
            projects.update();
            projects.update();
        },
        "while an indexing run is under way");
}

TEST_F(ProjectsControllerTest, TagsComeOldestFirstAndTheForwardedWritesReachTheStore) {
    (tree_ / "Dev/App/App.xcodeproj").mkpath();
    (tree_ / "Dev/App/App.xcodeproj/project.pbxproj")
        .write(Path(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj/project.pbxproj").read());
    (tree_ / "Dev2/Tool").mkpath();
    (tree_ / "Dev2/Tool/Package.swift").write(std::string("let package = Package(name: \"Tool\")\n"));
    TestController& projects = controller();
    ASSERT_TRUE(run().response);
    for (const char* name : {"Work", "Home", "Opensource"}) {
        bool created = false;
        projects.storage().createTag(name, "#112233").done([&](const persistence::ObjectID&) {
            created = true;
        });
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return created; }));
    }
    const std::vector<Tag*> tags = projects.fetchTags();
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0]->name(), "Work");
    EXPECT_EQ(tags[2]->name(), "Opensource");

    // One after the other: two tasks that change one record at once conflict, as the store's
    // background contexts do.
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    const auto completion = [&](std::exception_ptr error) {
        failure = error;
        done = true;
    };
    projects.saveComment("noted", *item("Dev/App/App.xcodeproj"), completion);
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done.load(); }));
    EXPECT_EQ(promise::describe(failure), "");
    done = false;
    projects.tagFolder((tree_ / "Dev").string(), *tags[1], completion);
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done.load(); }));
    EXPECT_EQ(promise::describe(failure), "");
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(item("Dev/App/App.xcodeproj")->comment(), "noted");
    EXPECT_EQ(item("Dev/App/App.xcodeproj")->tag(), tags[1]);
    EXPECT_EQ(item("Dev2/Tool/Package.swift")->tag(), nullptr) << "\"Dev\" does not take in \"Dev2\"";
}

} // namespace
} // namespace orvanta
