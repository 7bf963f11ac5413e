// A stand-in for the companion control in tests: it records every call, in order, and does nothing.
#pragma once

#include "app/companion/menu_controller.h"

#include <string>
#include <vector>

namespace orvanta::testing {

class RecordingMenuController final : public MenuController {
public:
    /// "launchTraybell", "stopTraybell", "mainAppWillTerminate" or "showTraybell", one per call.
    std::vector<std::string> calls;

    void launchTraybell() override { calls.emplace_back("launchTraybell"); }
    void stopTraybell() override { calls.emplace_back("stopTraybell"); }
    void mainAppWillTerminate() override { calls.emplace_back("mainAppWillTerminate"); }
    void showTraybell() override { calls.emplace_back("showTraybell"); }
};

/// Hands out a recording controller instead of the shared one; adopters in tests derive from it
/// or forward to it.
class RecordingMenuControllerInjectable : public MenuControllerInjectable {
public:
    MenuController& menuController() const override { return recording; }
    mutable RecordingMenuController recording;
};

} // namespace orvanta::testing
