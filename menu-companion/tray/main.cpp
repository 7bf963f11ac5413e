// Traybell: the tray companion. It lists favourites, recent items and tags from Orvanta's store
// and opens them; it writes nothing but its own copy of the root-folder bookmark.
#include "app/companion/companion_presence.h"
#include "index/identifiers.h"
#include "index/preferences.h"
#include "menu-companion/tray/status_item.h"
#include "menu-companion/tray/termination.h"
#include "platform/defaults/defaults.h"
#include "platform/log/log.h"
#include "platform/widgets/messages.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// At login the panel that hosts tray icons may come up after the companion.
constexpr auto kTrayWait = std::chrono::seconds(10);
constexpr auto kTrayPoll = std::chrono::milliseconds(250);

// What the menu reads, made at launch: a store that cannot be read is said at once, not only once
// a tray shows up.
struct Reader {
    orvanta::storeclient::ProjectsStorage storage;
    orvanta::storeclient::SecurityScopedAccess secureAccess;
    orvanta::traybell::ProjectsMenuContoller controller{storage, secureAccess,
                                                        orvanta::SharedPreferences::shared().preferences()};
};

} // namespace

int main(int argc, char** argv) {
    // Orvanta's request to open the menu must not end the process before its handler is set.
    std::signal(SIGUSR1, SIG_IGN);
    // Before anything reads a preference: the process's own domain holds its bookmark copy.
    defaults::setStandardDomainName(std::string(orvanta::kTraybellBundleIdentifier));
    // One companion per profile (its preferences and store); Orvanta finds and controls its own
    // profile's by this claim, and never touches another profile's.
    const orvanta::CompanionPresence presence;
    if (const std::optional<pid_t> other = presence.otherHolder()) {
        std::fprintf(stderr, "traybell: Traybell already runs in this profile (process %d); quitting.\n",
                     static_cast<int>(*other));
        return 0;
    }
    if (!presence.isHeld())
        std::fprintf(stderr, "traybell: Orvanta will not find this Traybell: %s\n",
                     systemlog::escapingControlCharacters(presence.failure()).c_str());
    widgets::printQtMessagesEscaped();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Traybell"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Orvanta stops its companion with SIGTERM, also while it still waits for the tray.
    if (!orvanta::traybell::quitOnTerminationSignal())
        std::fprintf(stderr, "traybell: cannot watch for the termination signal; it will end the process at once.\n");

    Reader reader;

    // The tray is looked for inside the event loop, so that a termination request is answered
    // while waiting as well.
    std::unique_ptr<orvanta::traybell::StatusItem> companion;
    const auto deadline = std::chrono::steady_clock::now() + kTrayWait;
    QTimer poll;
    poll.setInterval(kTrayPoll);
    const auto lookForTray = [&] {
        if (companion || !poll.isActive())
            return;
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            poll.stop();
            companion = std::make_unique<orvanta::traybell::StatusItem>(reader.controller);
            companion->setupStatusItem();
            orvanta::traybell::onMenuRequest([&companion] { companion->showMenu(); });
        } else if (std::chrono::steady_clock::now() >= deadline) {
            poll.stop();
            std::fprintf(stderr, "traybell: no system tray is available on this desktop; quitting.\n");
            QCoreApplication::exit(1);
        }
    };
    QObject::connect(&poll, &QTimer::timeout, &application, lookForTray);
    poll.start();
    QTimer::singleShot(0, &application, lookForTray);
    const int status = QApplication::exec();
    orvanta::traybell::onMenuRequest({});
    companion.reset();
    return status;
}
