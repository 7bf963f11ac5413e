// The one store and the save observers that a container's contexts share (internal to the layer).
#pragma once

#include "platform/persistence/context.h"
#include "platform/persistence/error.h"
#include "platform/persistence/store.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace persistence::detail {

class Coordinator {
public:
    explicit Coordinator(std::shared_ptr<const Model> model) : model_(std::move(model)) {}

    const Model& model() const { return *model_; }
    /// Opens the store; throws persistence::Error and stays without a store when it fails.
    void load(const StoreDescription& description) { store_ = std::make_unique<Store>(*model_, description); }
    bool isLoaded() const { return store_ != nullptr; }
    /// Throws persistence::Error (ErrorCode::storeNotLoaded) when there is no store.
    Store& store() {
        if (!store_)
            throw Error::storeNotLoaded();
        return *store_;
    }
    /// A key for a new record, unique among all contexts of this coordinator.
    std::int64_t temporaryKey() { return --nextTemporaryKey_; }

    int addObserver(std::function<void(const std::shared_ptr<const SaveNotification>&)> observer) {
        std::lock_guard lock(mutex_);
        observers_.emplace(++nextToken_, std::move(observer));
        return nextToken_;
    }
    void removeObserver(int token) {
        std::lock_guard lock(mutex_);
        observers_.erase(token);
    }
    /// Tells every observer, on the saving thread.
    void post(const std::shared_ptr<const SaveNotification>& notification) {
        std::map<int, std::function<void(const std::shared_ptr<const SaveNotification>&)>> observers;
        {
            std::lock_guard lock(mutex_);
            observers = observers_;
        }
        for (const auto& [token, observer] : observers)
            observer(notification);
    }

private:
    std::shared_ptr<const Model> model_;
    std::unique_ptr<Store> store_;
    std::atomic<std::int64_t> nextTemporaryKey_{0};
    std::mutex mutex_;
    std::map<int, std::function<void(const std::shared_ptr<const SaveNotification>&)>> observers_;
    int nextToken_ = 0;
};

} // namespace persistence::detail
