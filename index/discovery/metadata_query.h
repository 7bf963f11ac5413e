// Discovery of the indexed items: the metadata query over the granted folder and its found-item records.
#pragma once

#include "index/preferences.h"
#include "platform/fs/path.h"
#include "platform/promise/promise.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

using Date = std::chrono::system_clock::time_point;

/// One found item.
struct File {
    std::string path;
    /// The item's own content type (not its type tree), e.g. "com.apple.xcode.project".
    std::optional<std::string> contentType;
    /// The file system's birth time; none where the file system does not record one.
    std::optional<Date> creationDate;
    /// The last change of the item's content (its mtime).
    std::optional<Date> modificationDate;
    /// The last access (its atime), the nearest the file system keeps to "last opened".
    std::optional<Date> lastUsedDate;

    friend bool operator==(const File&, const File&) = default;
};

/// An entry of the folder that a run passed over or could not read, with why.
struct PassedOver {
    /// The entry's path; bytes that are not UTF-8 are shown as "\xNN".
    std::string path;
    /// Why, as a sentence fragment ("Permission denied", "the name is not UTF-8").
    std::string reason;
    friend bool operator==(const PassedOver&, const PassedOver&) = default;
};

/// What one run of the query saw: the found items, and what it could not see.
struct Discovery {
    std::vector<File> files;
    /// Folders the walk could not read (no permission, moved away while it walked, no descriptor
    /// left) and found items it could not look at, sorted by path: what they hold is unknown, not
    /// gone, so the store keeps its records under them.
    std::vector<PassedOver> unreadable;
    /// Entries passed over on purpose, sorted by path: names that are not UTF-8, paths too long
    /// to open. Nothing under them was ever stored.
    std::vector<PassedOver> skipped;
};

/// Finds project bundles, workspaces, playgrounds and package manifests. The query text keeps the
/// metadata-query language of the platform it was written for; it is evaluated against every
/// entry of a walk of the granted folder, the one folder the application may read. Reads the
/// demo-mode preference through `PreferencesInjectable`.
class MetadataQuery : public PreferencesInjectable {
public:
    class Error : public std::exception {
    public:
        enum Case { queryCouldNotBeCreated, queryCouldNotBeExecuted };
        Error(Case value) : value_(value) {}
        /// A query that could not be executed because the folder it runs over cannot be read:
        /// `reason` is the system's text for why ("Permission denied").
        Error(Case value, const std::string& folder, const std::string& reason);
        Case value() const { return value_; }
        /// The case's name; for a folder that cannot be read, a sentence with the folder and why:
        /// "The folder "PATH" cannot be read: REASON.".
        const char* what() const noexcept override;
        /// Errors of one case are equal, whatever folder they name.
        friend bool operator==(const Error& a, const Error& b) { return a.value_ == b.value_; }

    private:
        Case value_;
        std::string sentence_;
    };

    /// The query for the four kinds of item (263 bytes, no line feed at the end).
    static const std::string defaultSearchString;
    /// The one search scope: the local computer.
    static const std::string localComputerScope;

    /// `resourcesFolder`: the application's resources, whose "Example Projects" demo mode adds.
    MetadataQuery(std::string searchString, std::vector<std::string> searchScopes,
                  std::vector<std::string> searchSorting, std::optional<files::Path> resourcesFolder = {});

    const std::string& searchString() const { return searchString_; }
    const std::vector<std::string>& searchScopes() const { return searchScopes_; }
    const std::vector<std::string>& searchSorting() const { return searchSorting_; }

    /// One run of `run(root)` on the global concurrent queue; the promise is fulfilled or
    /// rejected (with an Error) from there. The query must outlive the run.
    promise::Promise<std::vector<File>> execute(files::Path root) const;
    /// `execute`, with what the run could not see.
    promise::Promise<Discovery> discover(files::Path root) const;

    /// Runs the query over the folder `root` on `threads` walkers (0: the machine's cores) and
    /// gives the matching items, sorted by path, then in demo mode the demo examples. Hidden
    /// entries are passed over and links are not followed; folders below the root that cannot be
    /// read are passed over.
    /// Throws Error(queryCouldNotBeCreated) when the query text is not understood, and
    /// Error(queryCouldNotBeExecuted), naming the root and why, when the root is missing, is not a
    /// folder or cannot be read: an empty result would tell the import that every item is gone.
    std::vector<File> run(const files::Path& root, std::size_t threads = 0) const;
    /// `run`, with the folders it could not read and the entries it passed over.
    Discovery discover(const files::Path& root, std::size_t threads) const;

    /// The demo-mode records: for every entry E of "Example Projects" in the resources folder
    /// (hidden ones too, in listing order), "…/Example Projects/E/E.xcodeproj" as a project
    /// with all three dates `now`, whether or not it exists. Nothing when the folder cannot be listed.
    static std::vector<File> demoExamples(const files::Path& resourcesFolder, Date now);

private:
    std::string searchString_;
    std::vector<std::string> searchScopes_;
    std::vector<std::string> searchSorting_;
    std::optional<files::Path> resourcesFolder_;
};

} // namespace orvanta

template <> struct std::hash<orvanta::MetadataQuery::Error> {
    std::size_t operator()(const orvanta::MetadataQuery::Error& e) const noexcept {
        return std::hash<int>()(static_cast<int>(e.value()));
    }
};
