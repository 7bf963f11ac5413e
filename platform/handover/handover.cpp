// The pending works under one lock, drained by a queued call on the application's thread.
#include "platform/handover/handover.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QObject>

#include <deque>
#include <mutex>

namespace handover {

namespace {

class Receiver final : public QObject {
    Q_OBJECT

public:
    /// Queues one drain on the receiver's thread; from any thread.
    void post() {
        static const QMetaMethod drainMethod =
            staticMetaObject.method(staticMetaObject.indexOfMethod("drain()"));
        drainMethod.invoke(this, Qt::QueuedConnection);
    }

    Q_INVOKABLE void drain();
};

std::mutex& pendingMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Guarded by pendingMutex().
std::deque<std::function<void()>>& pending() {
    static auto* works = new std::deque<std::function<void()>>;
    return *works;
}

// Guarded by pendingMutex(); made on first use by whichever thread hands over first, then moved to
// the application's thread, and kept for the process.
Receiver* receiver = nullptr;

void Receiver::drain() {
    // Each wake-up runs all that is pending, so later ones may find nothing; work handed over while
    // these run waits for its own wake-up.
    std::deque<std::function<void()>> due;
    {
        std::lock_guard lock(pendingMutex());
        due.swap(pending());
    }
    for (std::function<void()>& each : due)
        each();
}

} // namespace

bool onApplicationThread(std::function<void()> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return false;
    Receiver* target = nullptr;
    {
        std::lock_guard lock(pendingMutex());
        if (receiver == nullptr) {
            // Without a parent, which would have to live on the application's thread already.
            receiver = new Receiver;
            receiver->moveToThread(application->thread());
        }
        pending().push_back(std::move(work));
        target = receiver;
    }
    target->post();
    return true;
}

} // namespace handover

#include "handover.moc"
