// A URL session over libcurl: data tasks that run on the session's own background thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace net {

/// What one data task asks for. No header field is set by default; the body travels as given.
struct URLRequest {
    std::string url;
    std::string httpMethod = "GET";
    std::string httpBody;
    /// The whole exchange, connecting included, must end within this time.
    std::chrono::milliseconds timeoutInterval{60000};
    /// The most body bytes taken, counted after any content coding is undone (so a small
    /// compressed answer cannot swell past it); a longer body fails the task.
    std::size_t maximumBodySize = std::size_t{64} << 20;
};

/// The part of an HTTP answer that arrived before the body.
struct HTTPURLResponse {
    long statusCode = 0;
};

/// A transfer that ended without an answer.
struct URLError {
    enum class Code {
        badURL,
        unsupportedURL,
        cannotFindHost,
        cannotConnectToHost,
        timedOut,
        networkConnectionLost,
        dataLengthExceedsMaximum,
        secureConnectionFailed,
        unknown
    };
    Code code = Code::unknown;
    std::string description;
};

/// Either an error, or an answer with a body; the body is absent only when the answer's status
/// carries no content (1xx, 204, 304) or the request was a HEAD.
using DataTaskCompletion = std::function<void(
    std::optional<std::string> data, std::optional<HTTPURLResponse> response, std::optional<URLError> error)>;

/// Runs data tasks concurrently on one background thread of its own. Only http and https are
/// fetched, redirects included. A completion runs exactly once, on that thread; a session that is
/// destroyed drops the tasks still running without calling their completions.
class URLSession {
public:
    URLSession();
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    /// The process's session, created on first use.
    static URLSession& shared();

    /// Starts one data task and returns at once; the task cannot be cancelled.
    void dataTask(URLRequest request, DataTaskCompletion completion);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace net
