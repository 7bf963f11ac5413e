// Tests of the URL session against the loopback server: bodies, absent bodies, failures, threads.
#include "platform/net/testing/loopback_server.h"
#include "platform/net/url_session.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <zlib.h>

namespace {

using net::testing::LoopbackServer;
using namespace std::chrono_literals;

// Holds what one completion handed over, plus the thread it ran on, so tests can check that
// completions come from the session's worker and not from the test thread.
struct Outcome {
    std::optional<std::string> data;
    std::optional<net::HTTPURLResponse> response;
    std::optional<net::URLError> error;
    std::thread::id thread;
};

// Runs one task on a session of its own; destroying the session afterwards joins its thread, so
// `calls` counts every completion there will ever be.
Outcome run(net::URLRequest request, int* calls = nullptr) {
    // Only the first completion fulfils the promise; the counter catches any further call.
    std::promise<Outcome> promise;
    auto future = promise.get_future();
    std::atomic<int> count{0};
    {
        net::URLSession session;
        session.dataTask(std::move(request), [&](auto data, auto response, auto error) {
            // fetch_add returns the old value, so only the call that sees 0 sets the promise; a
            // second set_value on the same promise would throw.
            if (count.fetch_add(1) == 0)
                promise.set_value(
                    Outcome{std::move(data), response, std::move(error), std::this_thread::get_id()});
        });
        // Waits up to 30 s inside the session's scope; leaving the scope destroys the session and
        // joins its worker before the count is read.
        if (future.wait_for(30s) != std::future_status::ready)
            ADD_FAILURE() << "no completion";
    }
    if (calls)
        *calls = count.load();
    // wait_for(0s) checks readiness without blocking; a task that never completed gives an empty
    // Outcome, so the caller's assertions fail instead of hanging.
    return future.wait_for(0s) == std::future_status::ready ? future.get() : Outcome{};
}

TEST(URLSession, PostsTheBodyAsGivenAndCompletesOnItsOwnThread) {
    LoopbackServer server(LoopbackServer::answer(200, "OK", R"({"ok":true})"));
    // The body holds a percent-escape, to show that it is sent as given and not re-encoded.
    net::URLRequest request{server.address("/lookup"), "POST", "a=1&b=%2C", 5000ms};
    int calls = 0;
    const Outcome outcome = run(request, &calls);
    EXPECT_EQ(calls, 1);
    // The completion runs on the session's worker thread, not on the caller's.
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
    // The session sends an empty "Expect:" header, which removes that header, so the server must
    // see no Expect at all.
    EXPECT_FALSE(requests[0].header("Expect"));
}

TEST(URLSession, BodyIsAbsentOnlyWhenTheStatusCarriesNoContent) {
    struct Case {
        std::string answer;
        std::optional<std::string> data;
        long status;
    };
    // A 204 gives no data; a 200 with an empty body gives an empty string, not nullopt; a 404
    // still delivers its body, because only statuses below 200, 204 and 304 drop it.
    const Case cases[] = {
        {LoopbackServer::answer(204, "No Content", std::nullopt), std::nullopt, 204},
        {LoopbackServer::answer(200, "OK", ""), std::string(), 200},
        {LoopbackServer::answer(404, "Not Found", "missing", "text/plain"), std::string("missing"), 404},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.answer);
        const Outcome outcome = run({server.address(), "GET", "", 5000ms});
        // An HTTP error status is not a URLError: only transport failures set the error.
        ASSERT_FALSE(outcome.error) << outcome.error->description;
        EXPECT_EQ(outcome.data, c.data) << c.answer;
        EXPECT_EQ(outcome.response->statusCode, c.status);
    }
}

TEST(URLSession, FailuresCompleteOnceWithTheirCode) {
    // Returning nullopt makes the server hold the connection open without answering, so the client
    // can only time out.
    LoopbackServer silent([](const LoopbackServer::Request&) { return std::optional<std::string>(); });
    // An empty reply sends nothing and then closes, so the client receives no answer; codeFor maps
    // curl's nothing-received and receive errors to networkConnectionLost.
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

// Runs 24 tasks on one session. The server echoes each body, so each completion can be matched to
// its task by its "n=i".
TEST(URLSession, ManyTasksRunConcurrentlyAndEachCompletesOnce) {
    LoopbackServer server([](const LoopbackServer::Request& r) {
        return std::optional<std::string>(LoopbackServer::answer(200, "OK", r.body));
    });
    constexpr int kTasks = 24;
    // One counter per task, atomic because completions arrive on the worker thread while the test
    // thread polls done.
    std::vector<std::atomic<int>> calls(kTasks);
    std::vector<std::string> bodies(kTasks);
    std::atomic<int> done{0};
    {
        net::URLSession session;
        for (int i = 0; i < kTasks; ++i)
            session.dataTask({server.address(), "POST", "n=" + std::to_string(i), 5000ms},
                             [&, i](auto data, auto, auto) {
                                 calls[i].fetch_add(1);
                                 // A task that failed leaves "?" here, so the body check below
                                 // fails for it.
                                 bodies[i] = data.value_or("?");
                                 done.fetch_add(1);
                             });
        // Polls instead of using a future because all 24 completions must land; the session's
        // destructor then joins the worker.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (done.load() < kTasks && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
    }
    for (int i = 0; i < kTasks; ++i) {
        EXPECT_EQ(calls[i].load(), 1) << i;
        EXPECT_EQ(bodies[i], "n=" + std::to_string(i));
    }
}

// `size` zero bytes in gzip, compressed as far as zlib goes (about a thousandth of the size).
std::string gzippedZeros(std::size_t size) {
    z_stream stream{};
    // Window bits 15 + 16 ask zlib for a gzip wrapper instead of a zlib stream; memory level 9
    // with best compression keeps the output small.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // Every chunk is fed from one reused 1 MiB buffer of zeros. For example, 96 MiB takes 96
    // passes, while 1000 bytes take a single pass of 1000.
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    // Each pass consumes up to 1 MiB, and the pass that brings left to 0 asks for Z_FINISH; a size
    // of 0 gives one finishing pass with no input.
    for (std::size_t left = size;;) {
        const std::size_t now = std::min(left, zeros.size());
        left -= now;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(now);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result;
        // Drains deflate's output in 64 KiB pieces until a call leaves room in the buffer, which
        // means it has no more output for now.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH) {
            // After Z_FINISH with all output drained, deflate must report the end of the stream.
            EXPECT_EQ(result, Z_STREAM_END);
            break;
        }
    }
    deflateEnd(&stream);
    return out;
}

// Built by hand because LoopbackServer::answer writes no Content-Encoding; Content-Length counts
// the compressed bytes.
std::string gzipAnswer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/json\r\n"
           "Content-Encoding: gzip\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The bound holds for the bytes the body gives once decoded: a small compressed answer that swells
// past it fails the task at once, as does a plain one past it or one that never ends; a body within
// the bound arrives whole, decoded.
TEST(URLSession, ABodyPastItsBoundFailsTheTask) {
    // The description finish builds for the default bound; it equals this text only when
    // URLRequest's default maximumBodySize is 67108864.
    const std::string tooLong = "The body of the answer is longer than 67108864 bytes.";
    struct Case {
        const char* name;
        std::unique_ptr<LoopbackServer> server;
        std::size_t maximum;
        std::optional<std::string> data; // none: the task fails as too long
    };
    std::vector<Case> cases;
    // 96 MiB of zeros decode past that default even though the compressed answer is small, so
    // appendBody stops the transfer on the decoded bytes.
    cases.push_back({"a gzip bomb",
                     std::make_unique<LoopbackServer>(gzipAnswer(gzippedZeros(std::size_t{96} << 20))),
                     net::URLRequest{}.maximumBodySize, std::nullopt});
    // Exactly at the bound: appendBody accepts a length equal to the room left, so 1000 decoded
    // bytes pass a bound of 1000.
    cases.push_back({"gzip within the bound",
                     std::make_unique<LoopbackServer>(gzipAnswer(gzippedZeros(1000))), 1000,
                     std::string(1000, '\0')});
    // One byte more fails, which shows the bound applies to decoded bytes and not to the
    // compressed length.
    cases.push_back({"gzip one byte past", std::make_unique<LoopbackServer>(gzipAnswer(gzippedZeros(1001))),
                     1000, std::nullopt});
    cases.push_back(
        {"plain one byte past",
         std::make_unique<LoopbackServer>(LoopbackServer::answer(200, "OK", std::string(1001, 'x'))), 1000,
         std::nullopt});
    // Pieces of 64 KiB with no pause and no Content-Length: this body can end only by passing the
    // bound, long before the 20 s limit.
    cases.push_back({"a body that never ends",
                     std::make_unique<LoopbackServer>("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
                                                      std::string(1 << 16, 'x'), 0ms),
                     net::URLRequest{}.maximumBodySize, std::nullopt});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 20 s leaves room to decode 96 MiB, so any failure here comes from the bound and not from
        // the time-out.
        net::URLRequest request{c.server->address(), "GET", "", 20000ms};
        request.maximumBodySize = c.maximum;
        int calls = 0;
        const Outcome outcome = run(request, &calls);
        EXPECT_EQ(calls, 1);
        if (c.data) {
            ASSERT_FALSE(outcome.error) << outcome.error->description;
            EXPECT_EQ(outcome.data, c.data);
            continue;
        }
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, net::URLError::Code::dataLengthExceedsMaximum)
            << outcome.error->description;
        EXPECT_EQ(outcome.error->description,
                  c.maximum == 1000 ? "The body of the answer is longer than 1000 bytes." : tooLong);
        EXPECT_FALSE(outcome.data);
    }
}

// A body that keeps coming slowly within the bound ends with the time-out, on time.
TEST(URLSession, ABodyThatNeverEndsTimesOutOnTime) {
    // One byte every 20 ms is about 35 bytes in 700 ms, far under the default bound, so only the
    // time-out can end the task.
    LoopbackServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "x", 20ms);
    const auto started = std::chrono::steady_clock::now();
    const Outcome outcome = run({server.address(), "GET", "", 700ms});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, net::URLError::Code::timedOut) << outcome.error->description;
    // curl's total time-out counts from the start of the transfer, so the task cannot end before
    // 700 ms; the worker waking for curl's deadline keeps it under 1500 ms.
    EXPECT_GE(took, 700ms);
    EXPECT_LT(took, 1500ms);
}

} // namespace
