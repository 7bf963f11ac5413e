// Bookmark data as a small property list, identity through statx, the inode's generation number
// and the file system's fsid, and the access counts.
#include "platform/bookmark/bookmark.h"

#include "platform/plist/reader.h"
#include "platform/plist/writer.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace bookmark {

namespace {

// The generation number of the item that `st` describes, opened by its path; none where the file
// system gives none or the item cannot be opened. Only a folder or a regular file is opened, and
// without blocking: a FIFO or a device that took the path meanwhile is not waited on.
std::optional<std::int64_t> generationOf(const std::string& path, const struct statx& st) {
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (S_ISDIR(st.stx_mode))
        flags |= O_DIRECTORY;
    else if (!S_ISREG(st.stx_mode))
        return std::nullopt;
    const int descriptor = ::open(path.c_str(), flags);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<std::int64_t> generation;
    struct stat opened {};
    unsigned int value = 0; // the file systems answer with 32 bits
    // The number must be that of the item looked at, not of one that took its path since.
    if (::fstat(descriptor, &opened) == 0 && opened.st_ino == st.stx_ino &&
        opened.st_dev == ::makedev(st.stx_dev_major, st.stx_dev_minor) &&
        ::ioctl(descriptor, FS_IOC_GETVERSION, &value) == 0)
        generation = static_cast<std::int64_t>(value);
    ::close(descriptor);
    return generation;
}

// The identity of the file system that `path` lies on; none where statfs fails or the file system
// gives none of its own.
std::optional<std::int64_t> fileSystemOf(const std::string& path, const struct statx& st) {
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return std::nullopt;
    const std::uint64_t fsid = static_cast<std::uint32_t>(fs.f_fsid.__val[0]) |
                               std::uint64_t{static_cast<std::uint32_t>(fs.f_fsid.__val[1])} << 32;
    return fileSystemIdentity(fsid, st.stx_dev_major, st.stx_dev_minor);
}

std::string doesNotExist(const std::string& path) {
    return "The file \u201c" + path + "\u201d doesn\u2019t exist.";
}

std::mutex& accessMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::map<std::string, int>& accessCounts() {
    static auto* counts = new std::map<std::string, int>;
    return *counts;
}

} // namespace

std::optional<std::int64_t> fileSystemIdentity(std::uint64_t fsid, unsigned deviceMajor,
                                               unsigned deviceMinor) {
    // The kernel's encoding of a device number (huge_encode_dev), which file systems without an
    // identity of their own hand out as their fsid: it tells no more than the device number, and
    // the same disk on another device would seem another file system.
    const std::uint64_t device =
        (deviceMinor & 0xffu) | std::uint64_t{deviceMajor} << 8 | std::uint64_t{deviceMinor & ~0xffu} << 12;
    if (fsid == 0 || fsid == device)
        return std::nullopt;
    return static_cast<std::int64_t>(fsid);
}

std::optional<Identity> identityOf(const std::string& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    Identity id;
    id.device = static_cast<std::int64_t>(::makedev(st.stx_dev_major, st.stx_dev_minor));
    id.inode = static_cast<std::int64_t>(st.stx_ino);
    // The birth time tells a new folder from an old one that had the same, reused, inode number;
    // where there is none, the generation number does.
    if (st.stx_mask & STATX_BTIME)
        id.birth = static_cast<std::int64_t>(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
    id.generation = generationOf(path, st);
    id.fileSystem = fileSystemOf(path, st);
    return id;
}

IdentityChange compareIdentities(const Identity& then, const Identity& now) {
    // The device number alone does not tell another item: a file system mounted again may be
    // given another one. Nor does a number that one side lacks; one known now and not then is
    // worth a new bookmark.
    const auto differ = [](const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
        return a && b && *a != *b;
    };
    const bool replaced = now.inode != then.inode ||
                          (now.birth != 0 && then.birth != 0 && now.birth != then.birth) ||
                          differ(then.generation, now.generation) || differ(then.fileSystem, now.fileSystem);
    const bool stale = replaced || now.device != then.device || (now.birth != 0 && then.birth == 0) ||
                       (now.generation && !then.generation) || (now.fileSystem && !then.fileSystem);
    return IdentityChange{stale, replaced};
}

namespace {

plist::Data bookmarkData(const std::string& absolute, const Identity& id, unsigned options) {
    // A property-list text holds only UTF-8; a path that is not (a file system may name a folder
    // with any bytes) is kept as its bytes, so that the bookmark still resolves.
    const plist::Value pathValue = files::isValidUTF8(absolute)
                                       ? plist::Value(absolute)
                                       : plist::Value(plist::Data(absolute.begin(), absolute.end()));
    plist::Dictionary record{
        {"path", pathValue},
        {"device", id.device},
        {"inode", id.inode},
        {"birth", id.birth},
        {"options", static_cast<std::int64_t>(options)},
    };
    // Absent where unknown, as in bookmarks made before they were kept.
    if (id.generation)
        record.set("generation", *id.generation);
    if (id.fileSystem)
        record.set("fileSystem", *id.fileSystem);
    const std::string text = plist::writeXML(plist::Value(record));
    return plist::Data(text.begin(), text.end());
}

/// What bookmark data records: the path and the identity of what was there.
struct Record {
    std::string path;
    Identity identity;
};

Record recordOf(const plist::Data& data) {
    const BookmarkError invalid("The bookmark data is not valid.");
    if (data.size() > kMaxBookmarkDataSize)
        throw invalid;
    plist::Value root;
    try {
        root = plist::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    } catch (const plist::ParseError&) {
        throw invalid;
    }
    const plist::Dictionary* record = root.asDictionary();
    if (!record)
        throw invalid;
    auto number = [&](const char* key) -> const plist::Integer* {
        const plist::Value* v = record->find(key);
        return v ? v->asInteger() : nullptr;
    };
    std::string path;
    if (const plist::Value* v = record->find("path"); v && v->isData())
        path.assign(v->asData()->begin(), v->asData()->end());
    else if (v && v->asString())
        path = *v->asString();
    const plist::Integer* device = number("device");
    const plist::Integer* inode = number("inode");
    const plist::Integer* birth = number("birth");
    const plist::Integer* generation = number("generation");
    const plist::Integer* fileSystem = number("fileSystem");
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos || !device || !inode ||
        !birth || (record->contains("generation") && !generation) ||
        (record->contains("fileSystem") && !fileSystem))
        throw invalid;
    Identity identity{device->value, inode->value, birth->value, std::nullopt, std::nullopt};
    if (generation)
        identity.generation = generation->value;
    if (fileSystem)
        identity.fileSystem = fileSystem->value;
    return Record{std::move(path), identity};
}

} // namespace

plist::Data createBookmarkData(const files::Path& path, unsigned options) {
    const std::string absolute = path.absolute().string();
    const auto id = identityOf(absolute);
    if (!id)
        throw BookmarkError(doesNotExist(absolute));
    return bookmarkData(absolute, *id, options);
}

plist::Data refreshBookmarkData(const plist::Data& data, unsigned options) {
    const Record record = recordOf(data);
    std::optional<Identity> now = identityOf(record.path);
    if (!now)
        throw BookmarkError(doesNotExist(record.path));
    // What cannot be read now (a folder that cannot be opened has no generation number to give)
    // is still known from before: dropped, a folder made anew on the same inode would pass for it.
    if (now->birth == 0)
        now->birth = record.identity.birth;
    if (!now->generation)
        now->generation = record.identity.generation;
    if (!now->fileSystem)
        now->fileSystem = record.identity.fileSystem;
    return bookmarkData(record.path, *now, options);
}

Resolved resolveBookmarkData(const plist::Data& data, unsigned /*options*/) {
    const Record record = recordOf(data);
    const auto now = identityOf(record.path);
    if (!now)
        throw BookmarkError(doesNotExist(record.path));
    const IdentityChange change = compareIdentities(record.identity, *now);
    return Resolved{files::Path(record.path), change.isStale, change.isReplaced};
}

files::Path bookmarkedPath(const plist::Data& data) {
    return files::Path(recordOf(data).path);
}

bool startAccessingSecurityScopedResource(const files::Path& path) {
    const std::string text = path.string();
    struct stat st {};
    if (::stat(text.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(text.c_str(), R_OK | X_OK) != 0)
        return false;
    std::lock_guard lock(accessMutex());
    ++accessCounts()[text];
    return true;
}

void stopAccessingSecurityScopedResource(const files::Path& path) {
    std::lock_guard lock(accessMutex());
    auto found = accessCounts().find(path.string());
    if (found == accessCounts().end())
        return;
    if (--found->second == 0)
        accessCounts().erase(found);
}

int accessCount(const files::Path& path) {
    std::lock_guard lock(accessMutex());
    auto found = accessCounts().find(path.string());
    return found == accessCounts().end() ? 0 : found->second;
}

} // namespace bookmark
