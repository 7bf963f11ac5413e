// Tests of the URL session against the loopback server: bodies, absent bodies, failures, threads.
#include "platform/net/testing/loopback_server.h"
#include "platform/net/url_session.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using net::testing::LoopbackServer;
using namespace std::chrono_literals;

struct Outcome {
    std::optional<std::string> data;
    std::optional<net::HTTPURLResponse> response;
    std::optional<net::URLError> error;
    std::thread::id thread;
};

// Runs one task on a session of its own; destroying the session afterwards joins its thread, so
// `calls` counts every completion there will ever be.
Outcome run(net::URLRequest request, int* calls = nullptr) {
    std::promise<Outcome> promise;
    auto future = promise.get_future();
    std::atomic<int> count{0};
    {
        net::URLSession session;
        session.dataTask(std::move(request), [&](auto data, auto response, auto error) {
            if (count.fetch_add(1) == 0)
                promise.set_value(
                    Outcome{std::move(data), response, std::move(error), std::this_thread::get_id()});
        });
        if (future.wait_for(10s) != std::future_status::ready)
            ADD_FAILURE() << "no completion";
    }
    if (calls)
        *calls = count.load();
    return future.wait_for(0s) == std::future_status::ready ? future.get() : Outcome{};
}

TEST(URLSession, PostsTheBodyAsGivenAndCompletesOnItsOwnThread) {
    LoopbackServer server(LoopbackServer::answer(200, "OK", R"({"ok":true})"));
    net::URLRequest request{server.address("/lookup"), "POST", "a=1&b=%2C", 5000ms};
    int calls = 0;
    const Outcome outcome = run(request, &calls);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(outcome.thread, std::this_thread::get_id());
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.data);
    EXPECT_EQ(*outcome.data, R"({"ok":true})");
    EXPECT_EQ(outcome.response->statusCode, 200);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/lookup");
    EXPECT_EQ(requests[0].body, "a=1&b=%2C");
    EXPECT_FALSE(requests[0].header("Expect"));
}

TEST(URLSession, BodyIsAbsentOnlyWhenTheStatusCarriesNoContent) {
    struct Case {
        std::string answer;
        std::optional<std::string> data;
        long status;
    };
    const Case cases[] = {
        {LoopbackServer::answer(204, "No Content", std::nullopt), std::nullopt, 204},
        {LoopbackServer::answer(200, "OK", ""), std::string(), 200},
        {LoopbackServer::answer(404, "Not Found", "missing", "text/plain"), std::string("missing"), 404},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.answer);
        const Outcome outcome = run({server.address(), "GET", "", 5000ms});
        ASSERT_FALSE(outcome.error) << outcome.error->description;
        EXPECT_EQ(outcome.data, c.data) << c.answer;
        EXPECT_EQ(outcome.response->statusCode, c.status);
    }
}

TEST(URLSession, FailuresCompleteOnceWithTheirCode) {
    LoopbackServer silent([](const LoopbackServer::Request&) { return std::optional<std::string>(); });
    LoopbackServer hangsUp([](const LoopbackServer::Request&) { return std::optional<std::string>(""); });
    struct Case {
        std::string url;
        net::URLError::Code code;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/",
         net::URLError::Code::cannotConnectToHost},
        {silent.address(), net::URLError::Code::timedOut},
        {hangsUp.address(), net::URLError::Code::networkConnectionLost},
        {"file:///etc/hostname", net::URLError::Code::unsupportedURL},
    };
    for (const Case& c : cases) {
        int calls = 0;
        const auto started = std::chrono::steady_clock::now();
        // Only the server that never answers waits out the (short) time-out.
        const auto timeout = c.code == net::URLError::Code::timedOut ? 300ms : 5000ms;
        const Outcome outcome = run({c.url, "POST", "x=1", timeout}, &calls);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.url;
        EXPECT_EQ(calls, 1) << c.url;
        ASSERT_TRUE(outcome.error) << c.url;
        EXPECT_EQ(outcome.error->code, c.code) << c.url << ": " << outcome.error->description;
        EXPECT_FALSE(outcome.error->description.empty());
        EXPECT_FALSE(outcome.data);
    }
}

TEST(URLSession, ManyTasksRunConcurrentlyAndEachCompletesOnce) {
    LoopbackServer server([](const LoopbackServer::Request& r) {
        return std::optional<std::string>(LoopbackServer::answer(200, "OK", r.body));
    });
    constexpr int kTasks = 24;
    std::vector<std::atomic<int>> calls(kTasks);
    std::vector<std::string> bodies(kTasks);
    std::atomic<int> done{0};
    {
        net::URLSession session;
        for (int i = 0; i < kTasks; ++i)
            session.dataTask({server.address(), "POST", "n=" + std::to_string(i), 5000ms},
                             [&, i](auto data, auto, auto) {
                                 calls[i].fetch_add(1);
                                 bodies[i] = data.value_or("?");
                                 done.fetch_add(1);
                             });
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (done.load() < kTasks && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
    }
    for (int i = 0; i < kTasks; ++i) {
        EXPECT_EQ(calls[i].load(), 1) << i;
        EXPECT_EQ(bodies[i], "n=" + std::to_string(i));
    }
}

} // namespace
