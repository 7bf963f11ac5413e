// The self-pipe: the handler does the one thing a signal handler may safely do, a write of the
// signal's number; the event loop reads the bytes and acts on them. A termination request that
// the loop does not answer in time (the main thread is held up in a call that does not return)
// ends the process from a timer's signal instead.
#include "menu-companion/tray/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace orvanta::traybell {

namespace {

int wakeUp[2] = {-1, -1};

// How long the event loop has to end the process cleanly after a termination request.
constexpr long kGraceNanoseconds = 500'000'000;
timer_t lastChance{};
bool haveLastChance = false;
volatile sig_atomic_t terminationRequested = 0;

void onLastChance(int) {
    // Nothing of the process is left to save: Traybell only reads, and its own preferences are
    // written whole or not at all.
    ::_exit(0);
}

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
    if (signal == SIGTERM && haveLastChance && terminationRequested == 0) {
        terminationRequested = 1;
        itimerspec grace{};
        grace.it_value.tv_nsec = kGraceNanoseconds;
        ::timer_settime(lastChance, 0, &grace, nullptr);
    }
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

    struct sigaction lastResort {};
    lastResort.sa_handler = onLastChance;
    sigemptyset(&lastResort.sa_mask);
    sigevent expiry{};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = SIGALRM;
    haveLastChance = ::sigaction(SIGALRM, &lastResort, nullptr) == 0 &&
                     ::timer_create(CLOCK_MONOTONIC, &expiry, &lastChance) == 0;

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are restarted, so the rest of the program never sees EINTR.
    action.sa_flags = SA_RESTART;
    return haveLastChance && ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGUSR1, &action, nullptr) == 0;
}

void onMenuRequest(std::function<void()> handler) {
    menuRequest() = std::move(handler);
}

} // namespace orvanta::traybell
