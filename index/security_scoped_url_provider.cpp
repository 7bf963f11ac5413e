// Resolving, refreshing and replacing the root folder's bookmarks on the provider's queue.
#include "index/security_scoped_url_provider.h"

#include "index/identifiers.h"
#include "index/preferences.h"
#include "platform/bookmark/bookmark.h"

namespace orvanta {

std::optional<LostFolder> lostFolder(const plist::Data& bookmarkData) {
    try {
        const bookmark::Resolved resolved =
            bookmark::resolveBookmarkData(bookmarkData, bookmark::kResolveWithSecurityScope);
        if (resolved.isReplaced)
            return LostFolder{LostFolder::Why::replaced, resolved.path};
        return std::nullopt;
    } catch (const bookmark::BookmarkError&) {
    }
    try {
        return LostFolder{LostFolder::Why::gone, bookmark::bookmarkedPath(bookmarkData)};
    } catch (const bookmark::BookmarkError&) {
        return std::nullopt;
    }
}

SecurityScopedURLProvider::SecurityScopedURLProvider()
    : SecurityScopedURLProvider(defaults::UserDefaults::standard(),
                                defaults::UserDefaults::suite(kApplicationGroupIdentifier)) {}

SecurityScopedURLProvider::SecurityScopedURLProvider(
    defaults::UserDefaults& userDefaults, std::shared_ptr<defaults::UserDefaults> sharedUserDefaults)
    : internalQueue_(dispatch::Queue::makeSerial("SecurityScopedURLProvider.queue")),
      userDefaults_(userDefaults), sharedUserDefaults_(std::move(sharedUserDefaults)) {
    const std::optional<files::Path> folder = internalQueue_->sync([this] { return readURL(); });
    if (!folder)
        return;
    // Rewritten at every launch, also when it is up to date, from the bookmark the folder was resolved
    // from, so that it keeps what cannot be read of the folder now. A failure stores nothing, silently.
    internalQueue_->sync(
        [this, &folder] { storeSharedBookmark(*folder, userDefaults_.dataForKey(keys::bookmark)); });
}

SecurityScopedURLProvider::~SecurityScopedURLProvider() {
    internalQueue_->sync([] {});
}

std::optional<files::Path> SecurityScopedURLProvider::url() {
    return internalQueue_->sync([this] { return readURL(); });
}

void SecurityScopedURLProvider::setURL(std::optional<files::Path> url) {
    // Granted by its real path: the bookmarks, the access and the index then name one folder by
    // one text, however it was reached.
    if (url)
        url = url->resolvingLinks();
    internalQueue_->async([this, url = std::move(url)] { replaceURL(url); });
}

std::optional<LostFolder> SecurityScopedURLProvider::lostFolder() {
    return internalQueue_->sync([this]() -> std::optional<LostFolder> {
        const std::optional<plist::Data> data = userDefaults_.dataForKey(keys::bookmark);
        return data ? orvanta::lostFolder(*data) : std::nullopt;
    });
}

std::optional<files::Path> SecurityScopedURLProvider::readURL() {
    if (url_)
        return url_;
    try {
        url_ = resolveStoredBookmark();
    } catch (const std::exception&) {
        url_ = std::nullopt;
    }
    if (url_)
        (void)bookmark::startAccessingSecurityScopedResource(*url_);
    return url_;
}

std::optional<files::Path> SecurityScopedURLProvider::resolveStoredBookmark() {
    const std::optional<plist::Data> data = userDefaults_.dataForKey(keys::bookmark);
    if (!data)
        return std::nullopt;
    const bookmark::Resolved resolved =
        bookmark::resolveBookmarkData(*data, bookmark::kResolveWithSecurityScope);
    // Another folder at the granted one's path (a disk not mounted, a folder made anew) is not the
    // folder granted: indexing it would prune every record. The bookmark is kept, not refreshed, so
    // that the granted folder is found again once it is back.
    if (resolved.isReplaced)
        return std::nullopt;
    // Refreshed keeping what cannot be read now (a folder that cannot be opened gives no generation
    // number): a bookmark without it would take a folder later made anew on its inode for this one.
    if (resolved.isStale) {
        userDefaults_.set(keys::bookmark, bookmark::refreshBookmarkData(*data, bookmark::kWithSecurityScope));
        const plist::Data minimal = bookmark::refreshBookmarkData(*data, bookmark::kMinimalBookmark);
        if (sharedUserDefaults_)
            sharedUserDefaults_->set(keys::sharedBookmark, minimal);
    }
    return resolved.path;
}

void SecurityScopedURLProvider::storeSharedBookmark(const files::Path& folder,
                                                    const std::optional<plist::Data>& bookmarkData) {
    try {
        const plist::Data minimal =
            bookmarkData ? bookmark::refreshBookmarkData(*bookmarkData, bookmark::kMinimalBookmark)
                         : bookmark::createBookmarkData(folder, bookmark::kMinimalBookmark);
        if (sharedUserDefaults_)
            sharedUserDefaults_->set(keys::sharedBookmark, minimal);
    } catch (const bookmark::BookmarkError&) {
    }
}

void SecurityScopedURLProvider::replaceURL(const std::optional<files::Path>& folder) {
    if (url_) {
        bookmark::stopAccessingSecurityScopedResource(*url_);
        userDefaults_.removeObject(keys::bookmark);
        if (sharedUserDefaults_)
            sharedUserDefaults_->removeObject(keys::sharedBookmark);
        url_ = std::nullopt;
    }
    if (!folder)
        return;
    // A bookmark that cannot be made leaves its key without the folder; the folder is still used
    // until the process ends.
    try {
        userDefaults_.set(keys::bookmark,
                          bookmark::createBookmarkData(*folder, bookmark::kWithSecurityScope));
    } catch (const bookmark::BookmarkError&) {
    }
    storeSharedBookmark(*folder);
    (void)bookmark::startAccessingSecurityScopedResource(*folder);
    url_ = folder;
}

} // namespace orvanta
