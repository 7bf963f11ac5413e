// A stand-in for the desktop calls of companion control in tests: it answers from what the test set
// up, records every call that changes something, and plays the copies' part (a copy asked to quit
// ends, enabling starts one when none runs).
#pragma once

#include "app/companion/menu_controller.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orvanta::testing {

class RecordingCompanionPlatform final : public CompanionPlatform {
public:
    /// "disable", "enable", "terminate <id>", "wait <id> <id>…", "show <id>" and "start", in order.
    std::vector<std::string> requests;

    /// The copies that run now.
    std::vector<ProcessID> running;
    /// The information installed beside the companion; none: not installed or unreadable.
    std::optional<plist::Dictionary> information;
    /// Whether a copy asked to quit does.
    bool quitsWhenAsked = true;
    /// The number the next started copy gets.
    ProcessID nextProcess = 500;
    /// Whether a copy that runs gets the request to open its menu (it may have just ended).
    bool receivesShow = true;

    bool setLoginItemEnabled(bool enabled) override {
        requests.emplace_back(enabled ? "enable" : "disable");
        if (enabled && running.empty())
            running.push_back(nextProcess++);
        return true;
    }
    std::vector<ProcessID> runningCompanions() const override { return running; }
    bool terminate(ProcessID process) override {
        requests.push_back("terminate " + std::to_string(process));
        if (quitsWhenAsked)
            std::erase(running, process);
        return true;
    }
    bool showMenu(ProcessID process) override {
        requests.push_back("show " + std::to_string(process));
        return receivesShow && std::find(running.begin(), running.end(), process) != running.end();
    }
    bool start() override {
        requests.emplace_back("start");
        running.push_back(nextProcess++);
        return true;
    }
    bool waitUntilExited(const std::vector<ProcessID>& processes) override {
        std::string line = "wait";
        for (const ProcessID p : processes)
            line += " " + std::to_string(p);
        requests.push_back(line);
        return std::none_of(processes.begin(), processes.end(), [this](ProcessID p) {
            return std::find(running.begin(), running.end(), p) != running.end();
        });
    }
    std::optional<plist::Dictionary> companionInformation() const override { return information; }
};

} // namespace orvanta::testing
