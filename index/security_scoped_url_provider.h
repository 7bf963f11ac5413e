// The keeper of the granted root folder: its bookmarks in the standard defaults and the group
// suite, and access to the folder while it is the root.
#pragma once

#include "platform/defaults/defaults.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/path.h"
#include "platform/plist/value.h"

#include <memory>
#include <optional>

namespace orvanta {

/// A granted folder that can no longer be used: gone from its path, or replaced there by another
/// folder (one deleted and made anew, or a disk no longer mounted over the path).
struct LostFolder {
    enum class Why { gone, replaced };
    Why why;
    files::Path path;
    friend bool operator==(const LostFolder&, const LostFolder&) = default;
};

/// What became of the folder that bookmark data records, when it can no longer be used; none while
/// it is still the folder bookmarked (also when only its file system's device number changed) and
/// for data that is no bookmark.
std::optional<LostFolder> lostFolder(const plist::Data& bookmarkData);

/// Keeps one folder, read and written.
class ResourceURLProvider {
public:
    virtual ~ResourceURLProvider() = default;
    virtual std::optional<files::Path> url() = 0;
    virtual void setURL(std::optional<files::Path> url) = 0;
    /// The folder last granted, looked at now, when it can no longer be used; none while it can,
    /// and for a keeper that keeps no grant.
    virtual std::optional<LostFolder> lostFolder() { return std::nullopt; }
};

/// Keeps the root folder as a security-scoped bookmark under "com.dunmorrow.sandbox.bookmark" in
/// the standard defaults and a minimal one under "com.dunmorrow.sandbox.bookmark.shared" in the
/// group suite, for the companions. All of its state lives on its serial queue: reads wait for
/// it, writes are queued, so a read after a write from the same thread sees the written folder.
class SecurityScopedURLProvider final : public ResourceURLProvider {
public:
    /// Over the standard defaults and the application group's suite.
    SecurityScopedURLProvider();
    /// Over the given defaults; a null suite stands for a suite that cannot be opened. Resolves
    /// the stored bookmark (starting access to its folder) and rewrites the shared one.
    SecurityScopedURLProvider(defaults::UserDefaults& userDefaults,
                              std::shared_ptr<defaults::UserDefaults> sharedUserDefaults);
    /// Waits for the queued writes.
    ~SecurityScopedURLProvider() override;
    SecurityScopedURLProvider(const SecurityScopedURLProvider&) = delete;
    SecurityScopedURLProvider& operator=(const SecurityScopedURLProvider&) = delete;

    /// The folder to which access is started; when there is none yet, the stored bookmark is
    /// resolved first. None when nothing is stored, it no longer resolves, or the folder at its path
    /// is not the one granted (`lostFolder()` tells which): the bookmarks then stay as they are,
    /// so that the folder is found again once it is back.
    std::optional<files::Path> url() override;
    /// Replaces the folder, taken by its real path (links resolved): stops access to the old one and removes
    /// both bookmarks, then stores both bookmarks of the new one and starts access to it. Queued; returns at
    /// once.
    void setURL(std::optional<files::Path> url) override;
    /// What the stored bookmark says of the granted folder now.
    std::optional<LostFolder> lostFolder() override;

private:
    // On internalQueue_:
    std::optional<files::Path> readURL();
    std::optional<files::Path> resolveStoredBookmark();
    // Made from the folder's stored bookmark data when given (keeping what cannot be read now).
    void storeSharedBookmark(const files::Path& folder,
                             const std::optional<plist::Data>& bookmarkData = std::nullopt);
    void replaceURL(const std::optional<files::Path>& folder);

    std::shared_ptr<dispatch::Queue> internalQueue_;
    defaults::UserDefaults& userDefaults_;
    std::shared_ptr<defaults::UserDefaults> sharedUserDefaults_;
    std::optional<files::Path> url_;
};

} // namespace orvanta
