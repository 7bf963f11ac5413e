// Tests of the App Store step: the identifiers an import sends, the lookup against a loopback
// server, the cache in memory and in its file, and the chain that joins them.
#include "index/appstore/projects_app_store_controller.h"
#include "index/preferences.h"
#include "platform/fs/testing/unreadable_files.h"
#include "platform/net/testing/loopback_server.h"
#include "platform/notifications/center.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace orvanta;
using kithbay::LookupResult;
using net::testing::LoopbackServer;
namespace fs = std::filesystem;
using Response = ProjectsStorageResponse;

// The image and genre are fixed because the cache keeps neither; only the id, page and title
// matter to these tests.
LookupResult::StoreApplication application(std::string bundleId, std::string url, std::string title) {
    LookupResult::StoreApplication a;
    a.bundleId = std::move(bundleId);
    a.storeURL = std::move(url);
    a.title = std::move(title);
    a.imageURL = "https://img.example/i.png";
    a.primaryGenreName = "Developer Tools";
    return a;
}

// A 200 answer whose body is the encoded lookup result, with its count set to match the list, for
// the loopback server to serve.
std::string answerWith(const std::vector<LookupResult::StoreApplication>& applications) {
    LookupResult result;
    result.applicationsCount = static_cast<std::int64_t>(applications.size());
    result.applications = applications;
    return LoopbackServer::answer(200, "OK", result.encode());
}

// A stored project with its own identifier and its targets' identifiers, any of which may be
// absent.
Response::Project project(std::optional<std::string> own, std::vector<std::optional<std::string>> targets) {
    std::vector<Response::Project::Target> t;
    for (auto& id : targets)
        t.push_back({std::move(id)});
    return Response::Project(std::move(own), std::move(t));
}

// The chain's steps run on the main queue, so the test thread must pump it until the promise
// settles; if it never does, the test fails.
template <class T> T waitFor(const promise::Promise<T>& p) {
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return p.isResolved(); })) << "the promise never settled";
    return p.fulfilledValue().value();
}

class AppStore : public ::testing::Test {
protected:
    // Each test gets its own data folder, named by process and test and set as XDG_DATA_HOME, so
    // the group container and the cache file start fresh. The observer counts every
    // kLocalPreferencesChanged post.
    void SetUp() override {
        dispatch::setMainThread();
        dir_ = fs::temp_directory_path() / ("appstore-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run with the same pid and test name left behind.
        fs::remove_all(dir_);
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
        observation_ = notifications::Observation(
            notifications::Center::defaultCenter(),
            notifications::Center::defaultCenter().addObserver(std::string(kLocalPreferencesChanged), nullptr,
                                                               nullptr, [this](const auto&) { ++posted_; }));
    }
    // Draining the main queue first lets pending chain steps finish before their folder is
    // removed.
    void TearDown() override {
        dispatch::runMainQueueUntilIdle();
        fs::remove_all(dir_);
    }

    static files::Path cacheFile() { return *ProjectsStoreInfo::cacheFileURL(); }
    // An empty block run synchronously on the serial working queue returns only after every write
    // queued before it has finished.
    static void finishWrites(ProjectsStoreInfo& store) {
        store.workingQueue().sync([] {});
    }

    // Builds a controller whose lookup goes to the given address with a 5-second timeout, over the
    // given store rather than the shared one.
    ProjectsAppStoreController controller(ProjectsStoreInfo& store, const std::string& address) {
        kithbay::StoreApplicationsLoader::Configuration configuration;
        configuration.serviceAddress = address;
        configuration.timeout = std::chrono::milliseconds(5000);
        return ProjectsAppStoreController(ProjectsLookup(kithbay::StoreApplicationsLoader(configuration)),
                                          store);
    }

    fs::path dir_;
    int posted_ = 0;
    notifications::Observation observation_;
};

// Traced: the first project gives widget, then app, with its duplicate app dropped and its absent
// target skipped. The second adds tool, since its widget is already there. The third adds the
// empty string, because a present identifier is kept even when empty. The upper-case fourth is
// distinct, since no case folding happens here. Workspaces, playgrounds and packages add nothing.
TEST_F(AppStore, SendsEachProjectsTargetsThenItsOwnIdentifierOnce) {
    Response response;
    response.projects = {
        project("com.example.app", {"com.example.app.widget", std::nullopt, "com.example.app"}),
        project(std::nullopt, {"com.example.tool", "com.example.app.widget"}), project("", {}),
        project("COM.EXAMPLE.APP", {})};
    response.workspaces.resize(2);
    response.playgrounds.resize(1);
    response.packages.resize(3);
    const std::vector<std::string> expected{"com.example.app.widget", "com.example.app", "com.example.tool",
                                            "", "COM.EXAMPLE.APP"};
    EXPECT_EQ(waitFor(ProjectsLookup().bundleIdentifiers(response)), expected);
    EXPECT_TRUE(waitFor(ProjectsLookup().bundleIdentifiers(Response())).empty());
}

// The path is the XDG data folder followed by the group container layout; asking for the path also
// creates its folder.
TEST_F(AppStore, TheCacheFileLivesInTheGroupContainer) {
    EXPECT_EQ(cacheFile().string(), (dir_ / "orvanta/Group Containers/group.com.dunmorrow.Orvanta/Library/"
                                            "Application Support/AppStoreInfo/appstore_info.data")
                                        .string());
    EXPECT_TRUE(cacheFile().parent().isDirectory());
}

// Of the five applications, the http and file pages are dropped. The two quill spellings share the
// key com.example.quill, so the later one wins, which leaves two entries.
TEST_F(AppStore, AnUpdateKeysByLowerCaseKeepsOnlyHttpsPagesAndWritesTheFile) {
    ProjectsStoreInfo store;
    EXPECT_TRUE(store.storeURLsMap().empty());
    const auto map = waitFor(store.update({
        application("com.example.Tally", "https://apps.example/tally", "Tally"),
        application("com.example.plain", "http://apps.example/plain", "Plain"),
        application("com.example.file", "file:///etc/passwd", "File"),
        application("com.example.quill", "https://apps.example/quill-old", "Quill Old"),
        application("COM.example.QUILL", "https://apps.example/quill", "Quill"),
    }));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("com.example.tally"),
              (AppStoreInfo{"com.example.Tally", "https://apps.example/tally", "Tally"}));
    EXPECT_EQ(map.at("com.example.quill"),
              (AppStoreInfo{"COM.example.QUILL", "https://apps.example/quill", "Quill"}));
    EXPECT_EQ(store.appStoreInfo("COM.EXAMPLE.TALLY")->title, "Tally");
    EXPECT_FALSE(store.appStoreInfo("com.example.plain"));

    // The file is written later on the working queue, so the test waits before reading it. Keys
    // come out in map order, with every "/" escaped.
    finishWrites(store);
    EXPECT_EQ(
        cacheFile().read(),
        R"({"com.example.quill":{"bundleIdentifier":"COM.example.QUILL","url":"https:\/\/apps.example\/quill",)"
        R"("title":"Quill"},"com.example.tally":{"bundleIdentifier":"com.example.Tally",)"
        R"("url":"https:\/\/apps.example\/tally","title":"Tally"}})");
    // Nothing of the write is left beside the file.
    EXPECT_EQ(cacheFile().parent().children(), std::vector<files::Path>{cacheFile()});

    // A fresh instance reads the file back into the same map.
    ProjectsStoreInfo reread;
    EXPECT_EQ(reread.storeURLsMap(), map);
}

// A hard link keeps the old file reachable under a second name. A rename puts a new file under the
// cache name and leaves the link holding the old bytes, while a write in place would change both.
TEST_F(AppStore, TheFileIsReplacedWholeByRenameNotRewrittenInPlace) {
    ProjectsStoreInfo store;
    waitFor(store.update({application("a", "https://apps.example/a", "A")}));
    finishWrites(store);
    // A second name for the old file: a write in place would change what it holds.
    const fs::path keep = dir_ / "old-cache";
    fs::create_hard_link(cacheFile().native(), keep);
    const std::string before = cacheFile().read();
    waitFor(store.update({application("b", "https://apps.example/b", "B")}));
    finishWrites(store);
    EXPECT_EQ(files::Path(keep).read(), before);
    EXPECT_NE(cacheFile().read(), before);
    EXPECT_EQ(ProjectsStoreInfo().storeURLsMap().count("b"), 1u);
}

TEST_F(AppStore, ABrokenOrMissingCacheStartsEmpty) {
    // Each text is written to the cache file and read by a fresh instance. A missing title, a
    // title that is not text, an entry that is not an object or a root that is not an object
    // empties the whole map, not just that entry.
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},
        {"not json", 0},
        {"[]", 0},
        {R"({"a":{"bundleIdentifier":"a","url":"https://x/a"}})", 0},
        {R"({"a":{"bundleIdentifier":"a","url":"https://x/a","title":5}})", 0},
        {R"({"a":"b"})", 0},
        {R"({})", 0},
        // Extra members are ignored; keys are taken as they are stored.
        {R"({"A":{"bundleIdentifier":"a","url":"https:\/\/x\/a","title":"T","more":1}})", 1},
        // Entries whose page is not https are left out; the rest stay.
        {R"j({"a":{"bundleIdentifier":"a","url":"javascript:alert(1)","title":"T"},)j"
         R"j("b":{"bundleIdentifier":"b","url":"https://x/b","title":"U"}})j",
         1},
    };
    for (const auto& [text, size] : cases) {
        SCOPED_TRACE(text);
        cacheFile().write(std::string_view(text));
        EXPECT_EQ(ProjectsStoreInfo().storeURLsMap().size(), size);
    }
    cacheFile().remove();
    // With no file at all the map is empty too.
    EXPECT_TRUE(ProjectsStoreInfo().storeURLsMap().empty());
}

// A cache that is a FIFO, a link to a device or past its bound starts empty, at once.
TEST_F(AppStore, ACacheThatIsNoRegularFileOrTooLargeStartsEmpty) {
    // Each unreadable kind is placed at the cache path. The constructor must come back within ten
    // seconds with an empty map, rather than blocking on a FIFO or reading past the limit.
    for (const auto& [name, kind] : files::testing::kUnreadableCases) {
        SCOPED_TRACE(name);
        files::testing::placeUnreadable(cacheFile(), kind, ProjectsStoreInfo::kCacheReadLimit);
        files::testing::finishesWithin(std::chrono::seconds(10), name,
                                       [] { EXPECT_TRUE(ProjectsStoreInfo().storeURLsMap().empty()); });
    }
    cacheFile().remove();
}

// The two projects yield widget and tally, each once. The answer spells the identifier Tally, and
// it is found under the lower-cased key. Exactly one post is expected once the queue is drained.
TEST_F(AppStore, AnImportsIdentifiersAreLookedUpCachedAndAnnounced) {
    LoopbackServer server(
        answerWith({application("com.example.Tally", "https://apps.example/tally", "Tally")}));
    ProjectsStoreInfo store;
    Response response;
    response.projects = {project("com.example.tally", {"com.example.tally.widget", "com.example.tally"}),
                         project("com.example.tally", {})};
    const auto map = waitFor(controller(store, server.address("/lookup")).updateStoreInfo(response));
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(store.appStoreInfo("com.example.tally")->url, "https://apps.example/tally");
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(posted_, 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The identifiers travel in one request as a single list, with the comma that joins them
    // percent-encoded as %2C.
    EXPECT_NE(requests[0].body.find("bundleId=com.example.tally.widget%2Ccom.example.tally"),
              std::string::npos)
        << requests[0].body;
    finishWrites(store);
    EXPECT_EQ(ProjectsStoreInfo().storeURLsMap(), map);
}

// A request is sent even with no identifiers. The empty answer replaces the earlier entry and
// leaves {} in the file.
TEST_F(AppStore, AnIndexWithoutIdentifiersStillLooksUpOnceAndAnEmptyAnswerEmptiesTheCache) {
    LoopbackServer server(answerWith({}));
    ProjectsStoreInfo store;
    waitFor(store.update({application("a", "https://apps.example/a", "A")}));
    const auto map = waitFor(controller(store, server.address("/lookup")).updateStoreInfo(Response()));
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(store.storeURLsMap().empty());
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(posted_, 1);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].body.find("bundleId="), std::string::npos);
    finishWrites(store);
    EXPECT_EQ(cacheFile().read(), "{}");
}

// The first block writes a cache and ends that store; a second store reads it back. A refused
// connection and an answer that is not JSON must each reject the chain, keep the map and the file
// as they were, and post nothing.
TEST_F(AppStore, AFailedLookupKeepsTheCacheAndPostsNothingAlsoAcrossARestart) {
    {
        ProjectsStoreInfo store;
        waitFor(store.update({application("com.example.a", "https://apps.example/a", "A")}));
        finishWrites(store);
    }
    const std::string before = cacheFile().read();
    ProjectsStoreInfo store;
    Response response;
    response.projects = {project("com.example.a", {})};
    // closedPort gives a port where nothing listens, so the connection is refused.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/lookup";
    LoopbackServer broken(LoopbackServer::answer(200, "OK", "not json"));
    for (const std::string& address : {refused, broken.address("/lookup")}) {
        SCOPED_TRACE(address);
        const auto chain = controller(store, address).updateStoreInfo(response);
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return chain.isResolved(); }));
        EXPECT_TRUE(chain.isRejected());
        dispatch::runMainQueueUntilIdle();
        EXPECT_EQ(posted_, 0);
        EXPECT_EQ(store.appStoreInfo("com.example.a")->title, "A");
        finishWrites(store);
        EXPECT_EQ(cacheFile().read(), before);
    }
    EXPECT_EQ(ProjectsStoreInfo().appStoreInfo("com.example.a")->title, "A");
}

// The error's text is the loader's description of the decode failure, which LookupError hands to
// runtime_error.
TEST_F(AppStore, ALookupErrorSaysWhatWentWrong) {
    LoopbackServer broken(LoopbackServer::answer(200, "OK", "not json"));
    kithbay::StoreApplicationsLoader::Configuration configuration;
    configuration.serviceAddress = broken.address("/lookup");
    const auto lookup =
        ProjectsLookup(kithbay::StoreApplicationsLoader(configuration)).loadApplications({"a"});
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return lookup.isResolved(); }));
    // If the rejection were not a LookupError, the exception would leave the test body and fail
    // it.
    try {
        std::rethrow_exception(lookup.rejectionError());
    } catch (const LookupError& e) {
        EXPECT_STREQ(e.what(), "dataCorrupted at <root>: The given data was not valid JSON.");
    }
}

} // namespace
