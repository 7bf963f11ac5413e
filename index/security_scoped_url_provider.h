// The keeper of the granted root folder: its bookmarks in the standard defaults and the group
// suite, and access to the folder while it is the root.
#pragma once

#include "platform/defaults/defaults.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/path.h"

#include <memory>
#include <optional>

namespace orvanta {

/// Keeps one folder, read and written.
class ResourceURLProvider {
public:
    virtual ~ResourceURLProvider() = default;
    virtual std::optional<files::Path> url() = 0;
    virtual void setURL(std::optional<files::Path> url) = 0;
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
    /// resolved first. None when nothing is stored or it no longer resolves.
    std::optional<files::Path> url() override;
    /// Replaces the folder, taken by its real path (links resolved): stops access to the old one and removes
    /// both bookmarks, then stores both bookmarks of the new one and starts access to it. Queued; returns at
    /// once.
    void setURL(std::optional<files::Path> url) override;

private:
    // On internalQueue_:
    std::optional<files::Path> readURL();
    std::optional<files::Path> resolveStoredBookmark();
    void storeSharedBookmark(const files::Path& folder);
    void replaceURL(const std::optional<files::Path>& folder);

    std::shared_ptr<dispatch::Queue> internalQueue_;
    defaults::UserDefaults& userDefaults_;
    std::shared_ptr<defaults::UserDefaults> sharedUserDefaults_;
    std::optional<files::Path> url_;
};

} // namespace orvanta
