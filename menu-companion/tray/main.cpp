// Traybell: the tray companion. It lists favourites, recent items and tags from Orvanta's store
// and opens them; it writes nothing but its own copy of the root-folder bookmark.
#include "index/identifiers.h"
#include "index/preferences.h"
#include "index/support/xcode_launcher.h"
#include "menu-companion/stand_ins/stand_ins.h"
#include "menu-companion/tray/status_item.h"
#include "platform/defaults/defaults.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QThread>

#include <chrono>
#include <cstdio>

namespace {

// At login the panel that hosts tray icons may come up after the companion.
constexpr auto kTrayWait = std::chrono::seconds(10);
constexpr auto kTrayPoll = std::chrono::milliseconds(250);

bool waitForSystemTray() {
    const auto deadline = std::chrono::steady_clock::now() + kTrayWait;
    while (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(static_cast<unsigned long>(kTrayPoll.count()));
        QCoreApplication::processEvents();
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything reads a preference: the process's own domain holds its bookmark copy.
    defaults::setStandardDomainName(std::string(orvanta::kTraybellBundleIdentifier));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Traybell"));
    QApplication::setQuitOnLastWindowClosed(false);

    if (!waitForSystemTray()) {
        std::fprintf(stderr, "traybell: no system tray is available on this desktop; quitting.\n");
        return 1;
    }

    orvanta::storeclient::ProjectsStorage storage;
    orvanta::storeclient::SecurityScopedAccess secureAccess;
    orvanta::traybell::DesktopActions desktop;
    desktop.openInXcode = [](const files::Path& path) { (void)orvanta::openInXcodeOrFallback(path); };
    desktop.reveal = [](const files::Path& path) { orvanta::standins::revealInFileManager(path.string()); };
    desktop.launchMainApp = [] { orvanta::standins::launchApplication(orvanta::kOrvantaBundleIdentifier); };
    orvanta::traybell::ProjectsMenuContoller controller(
        storage, secureAccess, orvanta::SharedPreferences::shared().preferences(), std::move(desktop));
    orvanta::traybell::StatusItem statusItem(controller);
    statusItem.setupStatusItem();
    return QApplication::exec();
}
