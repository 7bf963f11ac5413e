// The git checkout an item lies in, and the branch its "HEAD" names.
#pragma once

#include <optional>
#include <string>

namespace orvanta {

/// An item that may lie in a git checkout. Nothing is cached: each call asks the file system.
class SourceContrallable {
public:
    virtual ~SourceContrallable() = default;
    /// The path of the item's ".git", or none.
    virtual std::optional<std::string> gitDirectory() const = 0;
    /// `branchNameIn` of the git directory; none without one.
    std::optional<std::string> branchName() const;
};

/// The folder joined with ".git" when something of that name (a folder, or the file a worktree
/// has) is there; otherwise none.
std::optional<std::string> existingGitDirectory(const std::string& folder);

/// The ".git" of the folder holding the item at `path`, else of that folder's parent.
std::optional<std::string> gitDirectoryAround(const std::string& path);

/// The text of "HEAD" in the git directory, trimmed of white space and line ends at both ends and
/// without any "ref: refs/heads/": the branch name, or for a detached head the commit it holds.
/// None when the file cannot be read as text (a worktree's ".git" file has no "HEAD" beside it).
std::optional<std::string> branchNameIn(const std::string& gitDirectory);

} // namespace orvanta
