// Waking the dispatch main queue through the Qt event loop.
#include "platform/widgets/main_queue.h"

#include "platform/dispatch/queue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

namespace widgets {

namespace {

const QString kPumpName = QStringLiteral("widgets.mainQueuePump");

// What the wake-up shares with the pump: the hook runs on any thread and may outlive the pump, so it
// reaches the pump only through this, under its lock.
struct Target {
    std::mutex mutex;
    QObject* pump = nullptr;
    // Set while a drain is already posted: a burst of submissions costs one event.
    std::atomic<bool> posted{false};
};

class Pump final : public QObject {
public:
    Pump(QCoreApplication* application, std::shared_ptr<Target> target)
        : QObject(application), target_(std::move(target)) {
        std::lock_guard lock(target_->mutex);
        target_->pump = this;
        setObjectName(kPumpName);
    }

    ~Pump() override {
        {
            std::lock_guard lock(target_->mutex);
            target_->pump = nullptr;
        }
        dispatch::setMainQueueWakeup({});
    }

    void drain() {
        // Cleared first: work submitted while the batch runs posts the next drain.
        target_->posted.store(false);
        dispatch::drainMainQueue();
    }

private:
    std::shared_ptr<Target> target_;
};

} // namespace

void runMainQueueInEventLoop(QCoreApplication* application) {
    // Once per application: a second pump would only post twice.
    if (application == nullptr || application->findChild<QObject*>(kPumpName, Qt::FindDirectChildrenOnly))
        return;
    auto target = std::make_shared<Target>();
    auto* pump = new Pump(application, target);
    dispatch::setMainThread();
    dispatch::setMainQueueWakeup([target] {
        if (target->posted.exchange(true))
            return;
        std::lock_guard lock(target->mutex);
        if (target->pump != nullptr)
            QMetaObject::invokeMethod(
                target->pump, [pump = static_cast<Pump*>(target->pump)] { pump->drain(); }, Qt::QueuedConnection);
    });
    // Work that came before the hook was there.
    QMetaObject::invokeMethod(pump, [pump] { pump->drain(); }, Qt::QueuedConnection);
}

} // namespace widgets
