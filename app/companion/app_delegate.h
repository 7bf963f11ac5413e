// Orvanta's application delegate: the companion's delayed start after launch and its stop at quit,
// and quitting when the last window closes.
#pragma once

#include "app/companion/menu_controller.h"

#include <QObject>

#include <chrono>

class QGuiApplication;

namespace orvanta {

class AppDelegate : public QObject, public MenuControllerInjectable {
public:
    /// How long after launch the companion is started.
    static constexpr std::chrono::seconds kCompanionStartDelay{1};

    explicit AppDelegate(QObject* parent = nullptr) : QObject(parent) {}

    /// Makes the application quit when its last window closes and call
    /// `applicationWillTerminate()` as it quits.
    void attach(QGuiApplication& application);

    /// Schedules `launchTraybell()` on the main queue `kCompanionStartDelay` from now and returns.
    void applicationDidFinishLaunching();
    /// Tells the companion control that Orvanta quits; only the first call does anything.
    void applicationWillTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

private:
    bool terminated_ = false;
};

} // namespace orvanta
