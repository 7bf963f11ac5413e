// Tests of the App Store lookup client against a loopback server, and of the answer's decoding.
#include "other-apps/store_applications_loader.h"
#include "platform/net/testing/loopback_server.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

using kithbay::LookupResult;
using kithbay::StoreApplicationsLoader;
using net::testing::LoopbackServer;
using namespace std::chrono_literals;

// A two-entry answer used by several tests. The first entry carries `ipadScreenshotUrls` plus the
// extra keys `price` and `kind`, which no test reads, and decoding still succeeds with them
// present. The second entry has no `ipadScreenshotUrls` and an empty `screenshotUrls`.
const char* const kTwoApplications = R"({
  "resultCount": 2,
  "results": [
    {"trackName": "Tally", "artworkUrl512": "https://img.example/tally.png", "primaryGenreName": "Productivity",
     "screenshotUrls": ["https://img.example/t1.png", "https://img.example/t2.png"],
     "ipadScreenshotUrls": ["https://img.example/tp1.png"],
     "trackViewUrl": "https://store.example/app/tally", "bundleId": "com.example.tally",
     "price": 0, "kind": "mac-software"},
    {"trackName": "Quill", "artworkUrl512": "https://img.example/quill.png", "primaryGenreName": "Developer Tools",
     "screenshotUrls": [], "trackViewUrl": "https://store.example/app/quill", "bundleId": "com.example.quill"}
  ]
})";

// What one lookup produced. `result` is the first completion's argument, `calls` is how many
// completions arrived in total, and `onCallerThread` says whether that first completion ran on the
// thread that called `lookUp`.
struct Lookup {
    StoreApplicationsLoader::Result result;
    int calls = 0;
    bool onCallerThread = false;
};

// Runs one lookup on a session of its own and destroys the session afterwards, which joins its
// thread: after that no completion can come, so `calls` is final.
Lookup lookUp(const std::string& address, const std::vector<std::string>& identifiers,
              std::chrono::milliseconds timeout = 5000ms) {
    Lookup lookup;
    std::promise<void> done;
    // `calls` is atomic because the completion may run on another thread. Only the first call
    // stores the result and fulfils the promise, since a second `set_value` on the same promise
    // would throw.
    std::atomic<int> calls{0};
    const auto caller = std::this_thread::get_id();
    {
        net::URLSession session;
        // The loader is configured with the service address, the time-out and a pointer to this
        // block's session, so every request of this lookup goes through a session the block owns.
        StoreApplicationsLoader loader({address, timeout, &session});
        loader.loadApplications(identifiers, [&](StoreApplicationsLoader::Result result) {
            if (calls.fetch_add(1) == 0) {
                lookup.result = std::move(result);
                lookup.onCallerThread = std::this_thread::get_id() == caller;
                done.set_value();
            }
        });
        // The wait is capped at 10 s, longer than the 5 s default time-out, so a completion that
        // never comes fails the test instead of hanging it.
        EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready) << "the lookup never completed";
    }
    // Read only after the block has closed, so a late second completion would still be counted
    // here.
    lookup.calls = calls.load();
    return lookup;
}

// Splits a form body at each '&' and each pair at its first '='. Nothing is percent-decoded, so
// values are compared in their encoded form. Example: "entity=macSoftware&bundleId=a%2Cb" gives
// {bundleId: "a%2Cb", entity: "macSoftware"}. A repeated key keeps its last value.
std::map<std::string, std::string> formPairs(const std::string& body) {
    std::map<std::string, std::string> pairs;
    std::size_t start = 0;
    // `<=` lets the text after the last '&' be read; an empty body or a trailing '&' therefore
    // yields a pair with an empty key.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        // A pair with no '=' maps its whole text to an empty value, because `substr(0, npos)`
        // takes all of it.
        pairs[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
        start = end + 1;
    }
    return pairs;
}

// Reports a failed lookup as a test failure but still returns a vector, so the caller's size
// checks can run. The empty vector is static so the returned reference outlives the call.
const std::vector<LookupResult::StoreApplication>& applicationsOf(const Lookup& lookup) {
    static const std::vector<LookupResult::StoreApplication> none;
    if (const auto* error = std::get_if<StoreApplicationsLoader::Error>(&lookup.result)) {
        ADD_FAILURE() << "lookup failed: " << StoreApplicationsLoader::describe(*error);
        return none;
    }
    // Index 0 of the result variant holds the decoded applications.
    return std::get<0>(lookup.result);
}

// Identifiers are joined with a comma that is sent encoded as %2C. An empty list still sends
// `bundleId` with an empty value. '/', '?', '~' and '_' pass through unencoded, while a space
// becomes %20 and 'é' becomes its two UTF-8 bytes.
TEST(StoreApplicationsLoader, SendsOneFormPostOfTheEntityAndTheJoinedIdentifiers) {
    struct Case {
        std::vector<std::string> identifiers;
        std::string bundleId;
    };
    const Case cases[] = {
        {{"com.example.tally", "org.some-thing.Quill2"}, "com.example.tally%2Corg.some-thing.Quill2"},
        {{}, ""},
        {{"a b&c=d:é#[]@!$'()*+;", "/?~_"},
         "a%20b%26c%3Dd%3A%C3%A9%23%5B%5D%40%21%24%27%28%29%2A%2B%3B%2C/?~_"},
    };
    for (const Case& c : cases) {
        // A fresh server for each case, so `requests()` holds only this case's request.
        LoopbackServer server(LoopbackServer::answer(200, "OK", R"({"resultCount":0,"results":[]})"));
        const Lookup lookup = lookUp(server.address("/lookup"), c.identifiers);
        EXPECT_TRUE(applicationsOf(lookup).empty());
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/lookup");
        // The two pairs may come in either order.
        const auto pairs = formPairs(requests[0].body);
        // Exactly two pairs: nothing besides `entity` and `bundleId` is sent.
        EXPECT_EQ(pairs.size(), 2u) << requests[0].body;
        EXPECT_EQ(pairs.at("entity"), "macSoftware");
        EXPECT_EQ(pairs.at("bundleId"), c.bundleId);
    }
}

TEST(StoreApplicationsLoader, DefaultsToTheStoresHttpsLookupServiceAndOneMinute) {
    const StoreApplicationsLoader loader;
    EXPECT_EQ(loader.configuration().serviceAddress, "https://itunes.apple.com/lookup");
    EXPECT_EQ(loader.configuration().timeout, 60s);
}

// Checks a single completion, delivered off the caller's thread. Quill's missing
// `ipadScreenshotUrls` decodes as an empty optional, not as an empty list.
TEST(StoreApplicationsLoader, HandsTheDecodedApplicationsToTheCompletionOnABackgroundThread) {
    LoopbackServer server(LoopbackServer::answer(200, "OK", kTwoApplications));
    const Lookup lookup = lookUp(server.address("/lookup"), {"com.example.tally", "com.example.quill"});
    EXPECT_EQ(lookup.calls, 1);
    EXPECT_FALSE(lookup.onCallerThread);
    const auto& apps = applicationsOf(lookup);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].title, "Tally");
    EXPECT_EQ(apps[0].imageURL, "https://img.example/tally.png");
    EXPECT_EQ(apps[0].primaryGenreName, "Productivity");
    EXPECT_EQ(apps[0].screenshotUrls.size(), 2u);
    EXPECT_EQ(apps[0].ipadScreenshotUrls, std::vector<std::string>{"https://img.example/tp1.png"});
    EXPECT_EQ(apps[0].storeURL, "https://store.example/app/tally");
    EXPECT_EQ(apps[0].bundleId, "com.example.tally");
    EXPECT_EQ(apps[1].title, "Quill");
    EXPECT_FALSE(apps[1].ipadScreenshotUrls);
    EXPECT_TRUE(apps[1].screenshotUrls.empty());
}

// The HTTP status is not checked: a 503 whose body decodes still yields the two applications.
TEST(StoreApplicationsLoader, AnErrorStatusWhoseBodyDecodesIsASuccess) {
    LoopbackServer server(LoopbackServer::answer(503, "Service Unavailable", kTwoApplications));
    EXPECT_EQ(applicationsOf(lookUp(server.address("/lookup"), {"x"})).size(), 2u);
}

TEST(StoreApplicationsLoader, EachFailureReachesTheCompletionOnceAsItsOwnError) {
    using Error = StoreApplicationsLoader::Error;
    // No body at all maps to the loader's own `emptyData`, whereas the zero-byte body on the next
    // server reaches the JSON decoder and fails there.
    LoopbackServer noBody(LoopbackServer::answer(204, "No Content", std::nullopt));
    LoopbackServer zeroBytes(LoopbackServer::answer(200, "OK", ""));
    LoopbackServer notJson(LoopbackServer::answer(200, "OK", "<html>busy</html>", "text/html"));
    LoopbackServer missingKey(LoopbackServer::answer(
        200, "OK",
        R"({"resultCount":1,"results":[{"artworkUrl512":"a","primaryGenreName":"g","screenshotUrls":[],)"
        R"("trackViewUrl":"https://s","bundleId":"b"}]})"));
    // A handler returning an empty optional never answers, so the client can only end by its
    // time-out.
    LoopbackServer notAnswering([](const LoopbackServer::Request&) { return std::optional<std::string>(); });
    // `closedPort` supplies the port the test uses for a refused connection, expected to fail with
    // `cannotConnectToHost`.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/lookup";

    // Builds a checker for one expected decoding message. An `ASSERT_TRUE` inside the returned
    // lambda returns only from that lambda, so a wrong error kind stops this case's check alone.
    const auto decoding = [](std::string message) {
        return [message](const Error& e) {
            const auto* d = std::get_if<coding::DecodingError>(&e);
            ASSERT_TRUE(d) << StoreApplicationsLoader::describe(e);
            EXPECT_STREQ(d->what(), message.c_str());
        };
    };
    const auto transport = [](net::URLError::Code code) {
        return [code](const Error& e) {
            const auto* u = std::get_if<net::URLError>(&e);
            ASSERT_TRUE(u) << StoreApplicationsLoader::describe(e);
            EXPECT_EQ(u->code, code) << u->description;
        };
    };
    struct Case {
        std::string name;
        std::string address;
        std::function<void(const Error&)> check;
    };
    const Case cases[] = {
        {"no body", noBody.address("/lookup"),
         [](const Error& e) {
             const auto* loaderError = std::get_if<StoreApplicationsLoader::LoaderError>(&e);
             ASSERT_TRUE(loaderError) << StoreApplicationsLoader::describe(e);
             EXPECT_EQ(*loaderError, StoreApplicationsLoader::LoaderError::emptyData);
             EXPECT_EQ(StoreApplicationsLoader::describe(e), "emptyData: the answer arrived without a body.");
         }},
        {"zero-byte body", zeroBytes.address("/lookup"),
         decoding("dataCorrupted at <root>: The given data was not valid JSON.")},
        {"not JSON", notJson.address("/lookup"),
         decoding("dataCorrupted at <root>: The given data was not valid JSON.")},
        {"missing key", missingKey.address("/lookup"),
         decoding("keyNotFound at results.Index 0: No value associated with key \"trackName\".")},
        {"refused", refused, transport(net::URLError::Code::cannotConnectToHost)},
        {"time-out", notAnswering.address("/lookup"), transport(net::URLError::Code::timedOut)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the server that never answers waits out the (short) time-out.
        const Lookup lookup = lookUp(c.address, {"com.example.tally"}, c.name == "time-out" ? 300ms : 5000ms);
        // Each kind of failure must arrive exactly once, and never on the caller's thread.
        EXPECT_EQ(lookup.calls, 1);
        EXPECT_FALSE(lookup.onCallerThread);
        const auto* error = std::get_if<StoreApplicationsLoader::Error>(&lookup.result);
        ASSERT_TRUE(error) << "succeeded";
        c.check(*error);
    }
}

TEST(StoreApplicationsLoader, LookupsRunConcurrentlyOnTheSharedSession) {
    LoopbackServer server(LoopbackServer::answer(200, "OK", kTwoApplications));
    // A null session pointer, which this test's name calls the shared session. All eight lookups
    // are started on one loader before any is awaited.
    const StoreApplicationsLoader loader({server.address("/lookup"), 5000ms, nullptr});
    constexpr int kLookups = 8;
    std::atomic<int> successes{0};
    std::atomic<int> completions{0};
    for (int i = 0; i < kLookups; ++i)
        loader.loadApplications({"id" + std::to_string(i)}, [&](StoreApplicationsLoader::Result r) {
            if (r.index() == 0)
                successes.fetch_add(1);
            completions.fetch_add(1);
        });
    // With no promise to wait on, completions are polled every 5 ms until all arrive or 10 s pass.
    // The loader stays alive until the test ends.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (completions.load() < kLookups && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(successes.load(), kLookups);
    // One request reached the server per lookup.
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kLookups));
}

// ---- decoding and encoding of the answer

std::string expectDecodingError(std::string_view json) {
    // Returns the decoder's message, or "decoded" when nothing was thrown. Any other exception
    // propagates and fails the calling test.
    try {
        LookupResult::decode(json);
    } catch (const coding::DecodingError& e) {
        return e.what();
    }
    return "decoded";
}

TEST(LookupResult, DecodingErrorsNameTheKeyAndItsPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "keyNotFound at <root>: No value associated with key \"results\"."},
        {R"({"results":[]})", "keyNotFound at <root>: No value associated with key \"resultCount\"."},
        {"[]",
         "typeMismatch at <root>: Expected to decode Dictionary<String, Any> but found an array instead."},
        {R"({"resultCount":"1","results":[]})",
         "typeMismatch at resultCount: Expected to decode Int but found a string instead."},
        {R"({"resultCount":1.5,"results":[]})",
         "dataCorrupted at resultCount: Parsed JSON number <1.5> does not fit in Int."},
        {R"({"resultCount":1,"results":[{"trackName":null}]})",
         "typeMismatch at results.Index 0.trackName: Expected to decode String but found null instead."},
        {R"({"resultCount":1,"results":[{"trackName":"t","artworkUrl512":"a","primaryGenreName":"g",)"
         R"("screenshotUrls":["s",3],"trackViewUrl":"u","bundleId":"b"}]})",
         "typeMismatch at results.Index 0.screenshotUrls.Index 1: Expected to decode String but found a "
         "number instead."},
        {R"({"resultCount":1,"results":[{"trackName":"t","artworkUrl512":"a","primaryGenreName":"g",)"
         R"("screenshotUrls":[],"ipadScreenshotUrls":"x","trackViewUrl":"u","bundleId":"b"}]})",
         "typeMismatch at results.Index 0.ipadScreenshotUrls: Expected to decode Array<Any> but found a "
         "string "
         "instead."},
        {"", "dataCorrupted at <root>: The given data was not valid JSON."},
    };
    for (const auto& [json, message] : cases)
        EXPECT_EQ(expectDecodingError(json), message) << json;
}

TEST(LookupResult, CountIsNotComparedAndNullIpadScreenshotsAreNone) {
    // The declared count of 7 with a single entry still decodes, keeping 7. A JSON null for
    // `ipadScreenshotUrls` becomes none, the same as an absent key.
    const LookupResult result = LookupResult::decode(
        R"({"resultCount":7,"results":[{"trackName":"t","artworkUrl512":"a","primaryGenreName":"g",)"
        R"("screenshotUrls":["s"],"ipadScreenshotUrls":null,"trackViewUrl":"u","bundleId":"b"}]})");
    EXPECT_EQ(result.applicationsCount, 7);
    ASSERT_EQ(result.applications.size(), 1u);
    EXPECT_FALSE(result.applications[0].ipadScreenshotUrls);
}

TEST(LookupResult, EncodesWhatItDecodesAndLeavesOutMissingIpadScreenshots) {
    const LookupResult result = LookupResult::decode(kTwoApplications);
    // Decoding the encoded form gives back an equal result.
    EXPECT_EQ(LookupResult::decode(result.encode()), result);
    const std::string quill = result.applications[1].encode();
    // An application without iPad screenshots is encoded with the key left out, not written as
    // null, while its six other keys are all present.
    EXPECT_EQ(quill.find("ipadScreenshotUrls"), std::string::npos);
    EXPECT_NE(
        result.applications[0].encode().find("\"ipadScreenshotUrls\":[\"https://img.example/tp1.png\"]"),
        std::string::npos);
    EXPECT_EQ(LookupResult::StoreApplication::decode(quill), result.applications[1]);
    for (const char* key :
         {"trackName", "artworkUrl512", "primaryGenreName", "screenshotUrls", "trackViewUrl", "bundleId"})
        EXPECT_NE(quill.find(std::string("\"") + key + "\""), std::string::npos) << key;
}

// The cover is the first iPad screenshot when that list exists and is non-empty, otherwise the
// first phone screenshot, otherwise none. An empty iPad list falls back to the phone list just as
// a missing one does.
TEST(StoreApplication, CoverScreenshotPrefersTheFirstIpadScreenshot) {
    using Urls = std::vector<std::string>;
    struct Case {
        Urls phone;
        std::optional<Urls> ipad;
        std::optional<std::string> cover;
    };
    const Case cases[] = {
        {{"p1", "p2"}, Urls{"i1", "i2"}, "i1"}, {{"p1"}, Urls{}, "p1"},
        {{"p1"}, std::nullopt, "p1"},           {{}, Urls{}, std::nullopt},
        {{}, std::nullopt, std::nullopt},       {{}, Urls{"i1"}, "i1"},
    };
    for (const Case& c : cases) {
        LookupResult::StoreApplication app;
        app.screenshotUrls = c.phone;
        app.ipadScreenshotUrls = c.ipad;
        EXPECT_EQ(app.coverScreenshot(), c.cover);
    }
}

} // namespace
