// The self-pipe: the handler does the one thing a signal handler may safely do, a write of the
// signal's number; the event loop reads the bytes and acts on them.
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

std::function<void()>& menuRequest() {
    static std::function<void()> handler;
    return handler;
}

void onSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a wake-up; nothing is lost by dropping this one but a second
    // request of the same kind.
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
        bool quit = false;
        bool show = false;
        for (ssize_t count = 0; (count = ::read(wakeUp[0], bytes, sizeof bytes)) > 0;)
            for (ssize_t i = 0; i < count; ++i)
                (bytes[i] == SIGTERM ? quit : show) = true;
        if (quit)
            QCoreApplication::quit();
        else if (show && menuRequest())
            menuRequest()();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are restarted, so the rest of the program never sees EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGUSR1, &action, nullptr) == 0;
}

void onMenuRequest(std::function<void()> handler) {
    menuRequest() = std::move(handler);
}

} // namespace orvanta::traybell
