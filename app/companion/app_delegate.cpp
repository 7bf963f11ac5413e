// The companion starts a second after launch, so that it does not compete with the main window's
// first indexing run for the start-up.
#include "app/companion/app_delegate.h"
#include "platform/dispatch/queue.h"

#include <QGuiApplication>

namespace orvanta {

void AppDelegate::attach(QGuiApplication& application) {
    application.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    connect(&application, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

void AppDelegate::applicationDidFinishLaunching() {
    MenuController* controller = &menuController();
    dispatch::Queue::main().asyncAfter(kCompanionStartDelay, [controller] { controller->launchTraybell(); });
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_)
        return;
    terminated_ = true;
    menuController().mainAppWillTerminate();
}

} // namespace orvanta
