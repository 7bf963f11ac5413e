// The App Store cache: a map from lower-cased bundle identifier to its App Store information, kept
// in memory and in the JSON file "appstore_info.data" of the group container.
#pragma once

#include "index/appstore/app_store_info.h"
#include "other-apps/lookup_result.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/path.h"
#include "platform/promise/promise.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

class ProjectsStoreInfo final : public AppStoreInfoProvider {
public:
    using Map = std::map<std::string, AppStoreInfo>;

    /// The one cache of the process, made on first use (thread-safely) and kept for the process.
    static ProjectsStoreInfo& shared();

    /// The most the cache file is read to: some thousand times what any user's entries take.
    static constexpr std::size_t kCacheReadLimit = std::size_t{64} << 20;

    /// Reads the cache file (see `cacheFileURL`); a file that is missing, unreadable (no regular
    /// file, or past `kCacheReadLimit`) or not a JSON object of entries leaves the map empty. Entries whose
    /// store page is not an https address are left out.
    ProjectsStoreInfo();
    ProjectsStoreInfo(const ProjectsStoreInfo&) = delete;
    ProjectsStoreInfo& operator=(const ProjectsStoreInfo&) = delete;

    /// "Library/Application Support/AppStoreInfo/appstore_info.data" in the group container; the
    /// folder is created each time (a failure is printed to standard output). None without a group
    /// container.
    static std::optional<files::Path> cacheFileURL();

    /// Main thread only.
    const Map& storeURLsMap() const { return storeURLsMap_; }
    std::optional<AppStoreInfo> appStoreInfo(std::string_view bundleIdentifier) const override;

    /// Replaces the map with the applications (keyed by lower-cased `bundleId`, a later one
    /// replacing an earlier one; applications whose store page is not an https address are left
    /// out), schedules the file's write on `workingQueue` and fulfils with the new map. Main thread.
    promise::Promise<Map> update(const std::vector<kithbay::LookupResult::StoreApplication>& applications);

    /// "ProjectsStoreInfo.workingQueue": writes the file, in the order of the updates. The file is
    /// written whole to a temporary file beside it and renamed into place; a failed write is dropped.
    dispatch::Queue& workingQueue() const { return *workingQueue_; }

    /// The map as the file holds it: a compact JSON object of entries. Throws when the text is not
    /// such an object.
    static std::string encode(const Map& map);
    static Map decode(std::string_view json);

private:
    Map storeURLsMap_;
    std::shared_ptr<dispatch::Queue> workingQueue_;
};

} // namespace orvanta
