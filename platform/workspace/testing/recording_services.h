// A stand-in for the desktop's workspace services in tests: it answers from what the test set up
// and records every request in order. It starts nothing, so no request it accepts fails later.
#pragma once

#include "platform/workspace/workspace.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace workspace::testing {

class RecordingServices final : public Services {
public:
    /// The reasons of refused requests.
    static constexpr const char* kNoOpener = "no opener: \"xdg-open\" was not found in PATH";
    static constexpr const char* kNoFileManager =
        "no file manager answers on the session bus, and its folder "
        "could not be opened: no opener: \"xdg-open\" was not found "
        "in PATH";

    /// One request, written as a line ("open <app> <files…>", "openFile <file> with <name>",
    /// "openFile <file>", "urlForApplication <id>", "openURL <address>", "selectFile <file> in
    /// <root>", "launchApplication <id>", "launchProgram <path> <arguments…>").
    /// Mutable: asking for an application is recorded too, and asking is const.
    mutable std::vector<std::string> requests;

    std::vector<RunningApplication> running;
    /// Applications the system knows, by identifier.
    std::map<std::string, files::Path> known;
    /// Applications that can be opened by name.
    std::set<std::string> named;
    /// Whether a request to open with an application URL or by default is accepted.
    bool acceptsOpen = true;
    bool acceptsDefaultOpen = true;
    bool acceptsURL = true;
    bool acceptsSelect = true;
    /// Applications that can be launched, by identifier.
    std::set<std::string> launchable;
    /// Programs that can be started, by path.
    std::set<std::string> startable;

    std::vector<RunningApplication> runningApplications() const override { return running; }

    std::optional<files::Path> urlForApplication(std::string_view bundleIdentifier) const override {
        requests.push_back("urlForApplication " + std::string(bundleIdentifier));
        const auto found = known.find(std::string(bundleIdentifier));
        return found == known.end() ? std::nullopt : std::optional(found->second);
    }

    Outcome open(const std::vector<files::Path>& files, const files::Path& applicationURL,
                 const OpenConfiguration&, FailedLater = {}) override {
        std::string line = "open " + applicationURL.string();
        for (const files::Path& f : files)
            line += " " + f.string();
        requests.push_back(line);
        return answer(acceptsOpen, "the application refused the files");
    }

    Outcome openFile(const files::Path& file, std::string_view applicationName, FailedLater = {}) override {
        requests.push_back("openFile " + file.string() + " with " + std::string(applicationName));
        return answer(named.count(std::string(applicationName)) != 0,
                      "no program \"" + std::string(applicationName) + "\" was found in PATH");
    }

    Outcome openFile(const files::Path& file, FailedLater = {}) override {
        requests.push_back("openFile " + file.string());
        return answer(acceptsDefaultOpen, kNoOpener);
    }

    Outcome openURL(std::string_view address, FailedLater = {}) override {
        requests.push_back("openURL " + std::string(address));
        return answer(acceptsURL, kNoOpener);
    }

    Outcome selectFile(const files::Path& file, const files::Path& rootedAt, FailedLater = {}) override {
        requests.push_back("selectFile " + file.string() + " in " + rootedAt.string());
        return answer(acceptsSelect, kNoFileManager);
    }

    Launch launchApplication(std::string_view bundleIdentifier) override {
        requests.push_back("launchApplication " + std::string(bundleIdentifier));
        if (launchable.count(std::string(bundleIdentifier)) != 0)
            return {};
        return {"no desktop entry \"" + std::string(bundleIdentifier) + ".desktop\""};
    }

    Launch launchProgram(const files::Path& executable, const std::vector<std::string>& arguments) override {
        std::string line = "launchProgram " + executable.string();
        for (const std::string& a : arguments)
            line += " " + a;
        requests.push_back(line);
        if (startable.count(executable.string()) != 0)
            return {};
        return {"cannot start " + executable.string()};
    }

private:
    static Outcome answer(bool accepted, std::string reason) {
        return accepted ? Outcome{} : Outcome{std::move(reason)};
    }
};

} // namespace workspace::testing
