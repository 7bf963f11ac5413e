// Data tasks of the URL session: one curl multi handle driven by the session's own thread.
#include "platform/net/url_session.h"

#include <curl/curl.h>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace net {

namespace {

// libcurl's global set-up is not safe to race; every session goes through here first.
void initialiseCurlOnce() {
    // call_once makes sessions created at the same moment wait for a single curl_global_init.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Any result not listed here becomes unknown.
URLError::Code codeFor(CURLcode result) {
    switch (result) {
    case CURLE_URL_MALFORMAT:
        return URLError::Code::badURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError::Code::unsupportedURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError::Code::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLError::Code::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::Code::timedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return URLError::Code::networkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return URLError::Code::secureConnectionFailed;
    default:
        return URLError::Code::unknown;
    }
}

// Statuses whose answers carry no content, whatever the headers say.
bool carriesNoContent(long status) {
    // 1xx, 204 No Content and 304 Not Modified have no body, so finish hands over nullopt for them
    // even if bytes arrived.
    return status < 200 || status == 204 || status == 304;
}

// Owns one task from dataTask until its completion. Its address is given to curl as write data and
// as the private pointer, so it lives behind a unique_ptr and never moves while curl holds it.
struct Transfer {
    URLRequest request;
    DataTaskCompletion completion;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    /// Set when the body went past the request's maximum and the transfer was stopped.
    bool tooLarge = false;
    // curl writes its detailed message here; the zero start makes an empty first byte mean that no
    // message was written.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Runs when the owning unique_ptr is dropped; the worker removes the easy handle from the
    // multi handle before that happens.
    ~Transfer() {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// curl hands over the body after undoing its content coding, so the bound holds for the bytes kept.
size_t appendBody(char* bytes, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Subtracting from the bound instead of adding to the size cannot overflow, and because
    // body.size() never exceeds the bound the difference never wraps. For example, with a bound of
    // 1000 and 990 bytes held, 11 new bytes exceed the room of 10 and fail.
    if (length > t.request.maximumBodySize - t.body.size()) {
        t.tooLarge = true;
        return CURL_WRITEFUNC_ERROR; // any count but `length` stops the transfer
    }
    t.body.append(bytes, length);
    return length;
}

// Returns false when the handle could not be made; the caller then fails the task.
bool configure(Transfer& t) {
    t.easy = curl_easy_init();
    if (!t.easy)
        return false;
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
    // Only http and https are allowed, for the first URL and for redirects alike; any other scheme
    // fails with CURLE_UNSUPPORTED_PROTOCOL, which becomes unsupportedURL.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
    // Keeps curl from using signals for its time-outs, which matters when curl runs on a thread
    // other than the main one.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // An empty string makes curl offer every content coding it supports and decode the answer
    // itself, so appendBody sees decoded bytes.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    const long timeout = static_cast<long>(t.request.timeoutInterval.count());
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout);
    // The same limit covers the connect phase and the whole transfer, both counted from the start.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    // curl would otherwise hold back a larger body for a "100 Continue" that few servers send.
    t.headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    const std::string& method = t.request.httpMethod;
    // HEAD asks for no body, POST uses curl's post mode, and any other method except GET is sent
    // by name.
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
    } else if (method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (method != "GET" && method != "HEAD") {
        // The body is sent with an explicit size, so zero bytes inside it are kept; curl reads it
        // from request.httpBody without copying, and that buffer lives in the Transfer until the
        // transfer is finished.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.httpBody.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.httpBody.data());
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    return true;
}

// A completion that throws must not take the session's thread down with it.
void complete(Transfer& t, std::optional<std::string> data, std::optional<HTTPURLResponse> response,
              std::optional<URLError> error) {
    try {
        t.completion(std::move(data), std::move(response), std::move(error));
    } catch (...) {
    }
}

void finish(Transfer& t, CURLcode result) {
    // Checked first, because a stopped write also makes curl report a write error, which codeFor
    // would turn into unknown.
    if (t.tooLarge) {
        complete(t, std::nullopt, std::nullopt,
                 URLError{URLError::Code::dataLengthExceedsMaximum,
                          "The body of the answer is longer than " +
                              std::to_string(t.request.maximumBodySize) + " bytes."});
        return;
    }
    if (result != CURLE_OK) {
        // Prefers curl's detailed message and falls back to the generic text for the result code.
        std::string description = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
        complete(t, std::nullopt, std::nullopt, URLError{codeFor(result), std::move(description)});
        return;
    }
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    std::optional<std::string> data;
    // Every other status delivers its body, 4xx and 5xx included; a HEAD request never gets one.
    if (!carriesNoContent(status) && t.request.httpMethod != "HEAD")
        data = std::move(t.body);
    complete(t, std::move(data), HTTPURLResponse{status}, std::nullopt);
}

} // namespace

class URLSession::Impl {
public:
    // multi_ is declared before worker_, so the multi handle exists before run starts on the new
    // thread.
    Impl() : multi_(curl_multi_init()), worker_([this] { run(); }) {}

    // stopping_ is set under the mutex, and curl_multi_wakeup breaks the worker out of
    // curl_multi_poll so join does not wait out a full second. Transfers still pending or active
    // are destroyed without their completions being called.
    ~Impl() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        worker_.join();
        for (auto& [easy, transfer] : active_)
            curl_multi_remove_handle(multi_, easy);
        // Clearing destroys each Transfer, which cleans up its easy handle now that the handle is
        // out of the multi handle.
        active_.clear();
        curl_multi_cleanup(multi_);
    }

    // May be called from any thread; the wakeup makes the worker pick up the transfer at once
    // instead of after its poll.
    void add(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    }

private:
    void run() {
        for (;;) {
            // Pending transfers are swapped out under the lock, so configuring and starting them
            // happens without holding it.
            std::vector<std::unique_ptr<Transfer>> arrived;
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
                arrived.swap(pending_);
            }
            for (auto& t : arrived) {
                // A transfer that cannot start completes at once with unknown, and is destroyed at
                // the end of this pass.
                if (!configure(*t) || curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
                    complete(*t, std::nullopt, std::nullopt,
                             URLError{URLError::Code::unknown, "The transfer could not be started."});
                    continue;
                }
                CURL* easy = t->easy;
                // Keyed by the easy handle, because curl's done messages identify a transfer that
                // way.
                active_.emplace(easy, std::move(t));
            }
            int running = 0;
            // Advances every active transfer as far as it can go without blocking.
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                CURL* easy = message->easy_handle;
                const CURLcode result = message->data.result;
                // Removed from the multi handle before being extracted; the extracted node is
                // destroyed after finish, taking the Transfer and its easy handle with it.
                curl_multi_remove_handle(multi_, easy);
                auto node = active_.extract(easy);
                if (!node.empty())
                    finish(*node.mapped(), result);
            }
            // Woken for curl's own next deadline too, so a time-out ends its transfer on time.
            long wait = 1000;
            // curl_multi_timeout gives -1 when it has no deadline; that, and any wait over 1 s,
            // becomes 1 s. For example, with 300 ms left on a time-out the worker sleeps at most
            // 300 ms.
            if (curl_multi_timeout(multi_, &wait) != CURLM_OK || wait < 0 || wait > 1000)
                wait = 1000;
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait), nullptr);
        }
    }

    CURLM* multi_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Transfer>> pending_;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active_; // the worker's alone
    std::thread worker_;
};

URLSession::URLSession() {
    // Runs the global set-up before Impl creates the multi handle and starts its thread.
    initialiseCurlOnce();
    impl_ = std::make_unique<Impl>();
}

URLSession::~URLSession() = default;

URLSession& URLSession::shared() {
    // A function-local static: built once on first use, even when several threads call at the same
    // time, and destroyed at exit.
    static URLSession session;
    return session;
}

// Returns at once; the completion is called later, once, on the session's worker thread, unless
// the session is destroyed first.
void URLSession::dataTask(URLRequest request, DataTaskCompletion completion) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    impl_->add(std::move(transfer));
}

} // namespace net
