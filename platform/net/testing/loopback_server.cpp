// The loopback HTTP server of the tests: one thread, one connection at a time, bounded waits.
#include "platform/net/testing/loopback_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace net::testing {

namespace {

// Every wait in the accept loop and in serve is cut into 20 ms polls, so stopping_ is checked at
// least that often and the destructor's join returns within about one poll.
constexpr int kPollMillis = 20;
// A request whose headers and body have not all arrived within 5 s of being accepted is dropped:
// the connection is closed with no answer and no record.
constexpr auto kReadLimit = std::chrono::seconds(5);

// Lowercases byte by byte through unsigned char, so bytes above 127 reach tolower as valid values;
// used wherever header names are matched without regard to case.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Strips spaces and tabs at both ends and a trailing carriage return, so "  text/plain \r" becomes
// "text/plain".
std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

// Binds to port 0 so the kernel picks a free port, then reads the chosen port back with
// getsockname into `port`; if any step fails, it closes the socket and throws.
int openListener(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // bind, listen and getsockname run in this order and stop at the first failure through
    // short-circuit evaluation.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// True only when poll reports the descriptor ready; a timeout and a poll error both give false,
// and callers then just loop again.
bool waitReadable(int fd, int millis) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, millis) > 0;
}

// Loops because send may take fewer bytes than it was given; MSG_NOSIGNAL keeps a peer that has
// closed from raising SIGPIPE. Returns quietly at the first send that fails.
void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

} // namespace

// Compares lowercased copies, so "expect" matches "Expect"; returns the first match in the order
// the headers arrived.
std::optional<std::string> LoopbackServer::Request::header(std::string_view name) const {
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers)
        if (lower(key) == wanted)
            return value;
    return std::nullopt;
}

// listener_ and port_ are set before the thread starts, so run never sees the listener at -1.
LoopbackServer::LoopbackServer(Responder responder) : responder_(std::move(responder)) {
    listener_ = openListener(port_);
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::LoopbackServer(std::string answer)
    : LoopbackServer(
          [answer = std::move(answer)](const Request&) { return std::optional<std::string>(answer); }) {}

// Builds its own responder instead of delegating, because endlessPiece_ and pieceInterval_ must be
// set before the thread starts reading them.
LoopbackServer::LoopbackServer(std::string head, std::string piece, std::chrono::milliseconds interval)
    : responder_([head = std::move(head)](const Request&) { return std::optional<std::string>(head); }),
      endlessPiece_(std::move(piece)), pieceInterval_(interval) {
    listener_ = openListener(port_);
    thread_ = std::thread([this] { run(); });
}

// stopping_ is set before join, so run and any serve in progress leave their 20 ms polls;
// held-open connections and the listener are closed only after the thread is gone, because only
// that thread touches heldOpen_ while it runs.
LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    thread_.join();
    for (const int fd : heldOpen_)
        ::close(fd);
    ::close(listener_);
}

std::string LoopbackServer::address(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Returns a copy taken under the mutex, because serve appends from the server thread.
std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Always adds "Connection: close". For example, answer(200, "OK", "{}") adds Content-Type:
// application/json, Content-Length: 2, the blank line and then the body; without a body, only the
// blank line ends the head.
std::string LoopbackServer::answer(int status, std::string_view reason, std::optional<std::string_view> body,
                                   std::string_view contentType) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    out += "Connection: close\r\n";
    if (body) {
        out += "Content-Type: " + std::string(contentType) + "\r\n";
        out += "Content-Length: " + std::to_string(body->size()) + "\r\n\r\n";
        out += *body;
    } else {
        out += "\r\n";
    }
    return out;
}

// Opens a listener only to learn a free port, then closes it at once so that connections to that
// port are refused.
std::uint16_t LoopbackServer::closedPort() {
    std::uint16_t port = 0;
    ::close(openListener(port));
    return port;
}

// Serves one connection at a time: a second client waits in the listen backlog until serve
// returns.
void LoopbackServer::run() {
    while (!stopping_) {
        if (!waitReadable(listener_, kPollMillis))
            continue;
        // A failed accept is ignored and the loop polls again.
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            serve(connection);
    }
}

// Reads one request (headers, then a body of Content-Length bytes) and answers it.
void LoopbackServer::serve(int connection) {
    std::string bytes;
    std::size_t headerEnd = std::string::npos;
    std::size_t contentLength = 0;
    const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
    char buffer[4096];
    for (;;) {
        // Looks for the end of the headers only until it is found; after that, the loop waits only
        // for the body length.
        if (headerEnd == std::string::npos) {
            headerEnd = bytes.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const std::string head = lower(std::string_view(bytes).substr(0, headerEnd));
                // The search starts with "\r\n" so it matches only a header at the start of a
                // line; 17 is the length of "\r\ncontent-length:", so stoul reads the number after
                // it and skips leading spaces.
                const std::size_t at = head.find("\r\ncontent-length:");
                if (at != std::string::npos)
                    contentLength = std::stoul(head.substr(at + 17));
            }
        }
        // Done once the head, its 4-byte blank line and contentLength body bytes are all in. For
        // example, headerEnd 50 and Content-Length 9 need 63 bytes; any bytes past that are
        // ignored.
        if (headerEnd != std::string::npos && bytes.size() >= headerEnd + 4 + contentLength)
            break;
        // Checked before every read, so stopping the server or passing the 5 s limit drops a
        // request that is still partial.
        if (stopping_ || std::chrono::steady_clock::now() > deadline) {
            ::close(connection);
            return;
        }
        if (!waitReadable(connection, kPollMillis))
            continue;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        // Zero means the client closed before the request was whole; the connection is closed and
        // nothing is recorded.
        if (got <= 0) {
            ::close(connection);
            return;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }

    Request request;
    // head excludes the "\r\n\r\n" terminator; its first line is the request line, "METHOD target
    // version".
    std::string_view head = std::string_view(bytes).substr(0, headerEnd);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = std::string(requestLine.substr(0, firstSpace));
    request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    // Header lines start after the request line. Each is split at its first colon, so a value
    // containing colons stays whole; lines without a colon are skipped.
    std::size_t position = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        std::size_t end = head.find("\r\n", position);
        if (end == std::string_view::npos)
            end = head.size();
        const std::string_view line = head.substr(position, end - position);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            request.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        position = end + 2;
    }
    // Takes exactly contentLength bytes after the blank line.
    request.body = bytes.substr(headerEnd + 4, contentLength);

    // The responder is called outside the lock, so requests() is not held up while it runs.
    const std::optional<std::string> reply = responder_(request);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    // With no reply, the connection is parked in heldOpen_ until the destructor, so the client
    // sees neither an answer nor a close.
    if (!reply) {
        heldOpen_.push_back(connection);
        return;
    }
    sendAll(connection, *reply);
    // Only the streaming constructor sets endlessPiece_; for the other constructors, the
    // connection closes right after the reply.
    while (endlessPiece_ && !stopping_) {
        // Sent only when there is room, so that a client that stops reading never holds the server.
        pollfd p{connection, POLLOUT, 0};
        if (::poll(&p, 1, kPollMillis) <= 0)
            continue;
        // Stops when the peer has hung up or errored, or when a send fails; MSG_DONTWAIT keeps
        // send from blocking, so a piece larger than the free room may go out only in part.
        if ((p.revents & (POLLERR | POLLHUP)) != 0 ||
            ::send(connection, endlessPiece_->data(), endlessPiece_->size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
            break;
        // With an interval of 0 ms, pieces go out as fast as the socket takes them.
        std::this_thread::sleep_for(pieceInterval_);
    }
    ::shutdown(connection, SHUT_WR);
    ::close(connection);
}

} // namespace net::testing
