// Waking the dispatch main queue through the Qt event loop.
#include "platform/widgets/main_queue.h"

#include "platform/dispatch/queue.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

namespace widgets {

namespace {

const QString kPumpName = QStringLiteral("widgets.mainQueuePump");

class Pump;

// What the wake-up shares with the pump: the hook runs on any thread and may outlive the pump, so it
// reaches the pump only through this, under its lock.
struct Target {
    std::mutex mutex;
    Pump* pump = nullptr;
    // Set while a drain is already posted: a burst of submissions costs one event.
    std::atomic<bool> posted{false};
};

// The blocks cross to the GUI thread inside the dispatch main queue, under its lock, where a thread
// checker sees the hand-over; Qt carries only the wake-up, a queued call of `drain` by its meta
// method, whose event Qt makes and frees itself. A posted functor would be made on the posting
// thread and freed by whichever thread lets go of it last, through a count inside Qt that a checker
// cannot see: freed there after the GUI thread ran it, it looks raced.
class Pump final : public QObject {
    Q_OBJECT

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

    /// Queues one drain on the GUI thread; from any thread while the pump lives.
    void post() {
        static const QMetaMethod drainMethod =
            staticMetaObject.method(staticMetaObject.indexOfMethod("drain()"));
        drainMethod.invoke(this, Qt::QueuedConnection);
    }

    Q_INVOKABLE void drain() {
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
            target->pump->post();
    });
    // Work that came before the hook was there.
    pump->post();
}

} // namespace widgets

#include "main_queue.moc"
