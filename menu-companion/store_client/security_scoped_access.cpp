// Refreshing the process's own bookmark of the shared root folder and starting access to it.
#include "menu-companion/store_client/security_scoped_access.h"

#include "index/identifiers.h"
#include "index/preferences.h"
#include "platform/bookmark/bookmark.h"

namespace orvanta::storeclient {

namespace {

// Resolution without asking the user anything; the staleness of either bookmark is not looked at.
constexpr unsigned kResolveWithoutUI = 0x100;

} // namespace

SecurityScopedAccess::SecurityScopedAccess()
    : SecurityScopedAccess(defaults::UserDefaults::suite(kApplicationGroupIdentifier),
                           defaults::UserDefaults::standard()) {}

SecurityScopedAccess::SecurityScopedAccess(std::shared_ptr<defaults::UserDefaults> sharedPreferences,
                                           defaults::UserDefaults& defaultPreferences)
    : sharedPreferences_(std::move(sharedPreferences)), defaultPreferences_(defaultPreferences) {}

std::optional<files::Path> SecurityScopedAccess::resolveFolder() {
    if (!sharedPreferences_)
        return std::nullopt;
    const std::optional<plist::Data> shared = sharedPreferences_->dataForKey(keys::sharedBookmark);
    if (!shared)
        return std::nullopt;
    files::Path folder;
    try {
        folder = bookmark::resolveBookmarkData(*shared, kResolveWithoutUI).path;
    } catch (const bookmark::BookmarkError&) {
        return std::nullopt;
    }
    try {
        defaultPreferences_.set(keys::bookmark,
                                bookmark::createBookmarkData(folder, bookmark::kWithSecurityScope));
    } catch (const bookmark::BookmarkError&) {
        // The copy of an earlier call, if any, serves.
    }
    const std::optional<plist::Data> own = defaultPreferences_.dataForKey(keys::bookmark);
    if (!own)
        return std::nullopt;
    try {
        return bookmark::resolveBookmarkData(*own, bookmark::kResolveWithSecurityScope).path;
    } catch (const bookmark::BookmarkError&) {
        return std::nullopt;
    }
}

bool SecurityScopedAccess::startAccessing() {
    // Access to the folder this replaces is the caller's to stop.
    activeSecureURL_ = resolveFolder();
    if (!activeSecureURL_)
        return false;
    return bookmark::startAccessingSecurityScopedResource(*activeSecureURL_);
}

} // namespace orvanta::storeclient
