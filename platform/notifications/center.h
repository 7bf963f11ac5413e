// The in-process notification centre: post a name with a sender and user information; observers
// register by name and sender, and are called on the posting thread or on a queue of theirs.
#pragma once

#include "platform/dispatch/queue.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace notifications {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    /// The sender, compared by address only; null for none.
    const void* object = nullptr;
    UserInfo userInfo;
};

class Center {
public:
    using Block = std::function<void(const Notification&)>;
    /// Identifies one registration; 0 is never handed out.
    using Token = std::uint64_t;

    Center() = default;
    Center(const Center&) = delete;
    Center& operator=(const Center&) = delete;

    /// The process's default centre.
    static Center& defaultCenter();

    /// Registers a block for notifications of `name` (empty: every name) from `object` (null:
    /// every sender). Without a queue the block runs on the posting thread before `post`
    /// returns; with one it is submitted there asynchronously. A block removed before it runs is
    /// not called.
    Token addObserver(std::string name, const void* object, dispatch::Queue* queue, Block block);
    void removeObserver(Token token);

    void post(Notification notification);
    void post(std::string name, const void* object = nullptr, UserInfo userInfo = {}) {
        post(Notification{std::move(name), object, std::move(userInfo)});
    }

private:
    struct Observer {
        Token token;
        std::string name;
        const void* object;
        std::shared_ptr<dispatch::Queue> queue;
        std::shared_ptr<const Block> block;
    };

    // Shared with queued deliveries, which may outlive the centre.
    struct Registry {
        std::mutex mutex;
        std::vector<Observer> observers;
        Token next = 1;
        bool contains(Token token);
    };

    std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
};

/// Removes its registration when it is destroyed: the usual way for an object to observe for as
/// long as it lives.
class Observation {
public:
    Observation() = default;
    Observation(Center& center, Center::Token token) : center_(&center), token_(token) {}
    Observation(Observation&& other) noexcept : center_(other.center_), token_(other.token_) {
        other.center_ = nullptr;
    }
    Observation& operator=(Observation&& other) noexcept {
        if (this != &other) {
            reset();
            center_ = other.center_;
            token_ = other.token_;
            other.center_ = nullptr;
        }
        return *this;
    }
    ~Observation() { reset(); }

    void reset() {
        if (center_)
            center_->removeObserver(token_);
        center_ = nullptr;
    }

private:
    Center* center_ = nullptr;
    Center::Token token_ = 0;
};

} // namespace notifications
