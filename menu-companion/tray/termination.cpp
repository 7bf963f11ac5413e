// The self-pipe: the handler does the one thing a signal handler may safely do, a write; the
// event loop reads the byte and quits.
#include "menu-companion/tray/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orvanta::traybell {

namespace {

int wakeUp[2] = {-1, -1};

void onTermination(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing is lost by dropping this one.
    (void)!::write(wakeUp[1], &byte, 1);
    errno = saved;
}

} // namespace

bool quitOnTerminationSignal() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || wakeUp[0] != -1)
        return false;
    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeUp[0] = wakeUp[1] = -1;
        return false;
    }
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char bytes[16];
        while (::read(wakeUp[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });

    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are restarted, so the rest of the program never sees EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace orvanta::traybell
