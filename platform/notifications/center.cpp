// The notification centre's registry and delivery.
#include "platform/notifications/center.h"

#include <algorithm>

namespace notifications {

// The function-local static is initialised once, even when first calls race, and the centre it
// points to is never deleted.
Center& Center::defaultCenter() {
    static auto* center = new Center; // observers may still post while statics are destroyed
    return *center;
}

Center::Token Center::addObserver(std::string name, const void* object, dispatch::Queue* queue, Block block) {
    std::lock_guard lock(registry_->mutex);
    // Tokens come from a counter that is read and bumped under the lock, so they start at 1 and no
    // two registrations share one.
    const Token token = registry_->next++;
    // The queue is kept through shared_from_this, so it outlives a delivery queued on it. The
    // block is shared, so the copies taken by post and by queued work all call one function.
    registry_->observers.push_back(Observer{token, std::move(name), object,
                                            queue ? queue->shared_from_this() : nullptr,
                                            std::make_shared<const Block>(std::move(block))});
    return token;
}

void Center::removeObserver(Token token) {
    std::lock_guard lock(registry_->mutex);
    // An unknown token erases nothing. A removed token also fails the contains check that every
    // delivery makes just before calling.
    std::erase_if(registry_->observers, [token](const Observer& o) { return o.token == token; });
}

bool Center::Registry::contains(Token token) {
    std::lock_guard lock(mutex);
    return std::any_of(observers.begin(), observers.end(),
                       [token](const Observer& o) { return o.token == token; });
}

void Center::post(Notification notification) {
    std::vector<Observer> matching;
    {
        std::lock_guard lock(registry_->mutex);
        // Matching is done on a copy taken under the lock. An empty name matches every name and a
        // null object every sender, so an observer of ("", null) gets each post.
        for (const Observer& o : registry_->observers)
            if ((o.name.empty() || o.name == notification.name) &&
                (!o.object || o.object == notification.object))
                matching.push_back(o);
    }
    if (matching.empty())
        return;
    // Blocks run without the lock, so they may add and remove observers and post themselves.
    const auto shared = std::make_shared<const Notification>(std::move(notification));
    for (const Observer& o : matching) {
        if (!o.queue) {
            // An earlier block of this same post may have removed this observer, so the registry
            // is asked again right before the call.
            if (registry_->contains(o.token))
                (*o.block)(*shared);
            continue;
        }
        // The registry is held weakly: if the centre is gone by the time the queue runs this,
        // nothing is called.
        o.queue->async(
            [registry = std::weak_ptr<Registry>(registry_), token = o.token, block = o.block, shared] {
                const auto alive = registry.lock();
                if (alive && alive->contains(token))
                    (*block)(*shared);
            });
    }
}

} // namespace notifications
