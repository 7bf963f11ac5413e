// What an import run answers with: per project its bundle identifier and its targets' in import
// order, how many workspaces, playgrounds and Swift packages it wrote, and how many it removed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

class Project;

/// `ProjectsStorage::Response`.
struct ProjectsStorageResponse {
    struct Project {
        struct Target {
            std::optional<std::string> bundleIdentifier;
        };
        std::optional<std::string> bundleIdentifier;
        std::vector<Target> targets;

        Project() = default;
        Project(std::optional<std::string> bundleIdentifier_, std::vector<Target> targets_)
            : bundleIdentifier(std::move(bundleIdentifier_)), targets(std::move(targets_)) {}
        /// Reads the record's bundle identifier and its targets' (`Project::sortedTargets`).
        explicit Project(const orvanta::Project& project);
    };
    // The other kinds carry no fields: the lists count them.
    struct Workspace {};
    struct Playground {};
    struct Package {};

    std::vector<Project> projects;
    std::vector<Workspace> workspaces;
    std::vector<Playground> playgrounds;
    std::vector<Package> packages;

    /// What the run could not read or passed over, each with why; the records under them stay.
    struct Unread {
        std::string path;
        std::string reason;
        friend bool operator==(const Unread&, const Unread&) = default;
    };
    /// Items found that could not be read (opened), in the order they were found.
    std::vector<Unread> unopened;
    /// Folders (and found items) the walk could not read, by path.
    std::vector<Unread> unreadable;
    /// Entries passed over: names that are not UTF-8, paths too long to open; by path.
    std::vector<Unread> skipped;
    /// How many stored items (of the four kinds; their targets and packages not counted) the run
    /// deleted because it did not find them.
    std::size_t removed = 0;
};

} // namespace orvanta
