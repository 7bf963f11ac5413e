// A tiny HTTP server on 127.0.0.1 for tests: records each request and answers with recorded bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace net::testing {

class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        /// The value of the first header with this name (any case), if there is one.
        std::optional<std::string> header(std::string_view name) const;
    };

    /// The whole answer to send (status line, headers and body, as bytes), or nothing: then the
    /// connection is held open without an answer until the server stops.
    using Responder = std::function<std::optional<std::string>(const Request&)>;

    /// Listens on 127.0.0.1 at a port the kernel picks.
    explicit LoopbackServer(Responder responder);
    /// Answers every request with the same bytes.
    explicit LoopbackServer(std::string answer);
    /// Answers every request with `head` (status line and headers, ended by an empty line), then
    /// sends `piece` again and again, one every `interval`: a body that never ends, until the client
    /// goes away or the server stops.
    LoopbackServer(std::string head, std::string piece, std::chrono::milliseconds interval);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    /// "http://127.0.0.1:PORT" followed by `path`.
    std::string address(std::string_view path = "/") const;
    std::vector<Request> requests() const;

    /// An HTTP/1.1 answer with a Content-Length, or without any body when `body` is absent.
    static std::string answer(int status, std::string_view reason, std::optional<std::string_view> body,
                              std::string_view contentType = "application/json");
    /// A port on 127.0.0.1 where nothing listens (a connection there is refused).
    static std::uint16_t closedPort();

private:
    void run();
    void serve(int connection);

    Responder responder_;
    std::optional<std::string> endlessPiece_;
    std::chrono::milliseconds pieceInterval_{0};
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<int> heldOpen_;
    std::thread thread_;
};

} // namespace net::testing
