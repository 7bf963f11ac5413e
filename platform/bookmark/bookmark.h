// Bookmarks of files and folders: data that records a path and the identity of what is there, so
// that a folder replaced since is noticed; and security-scoped access to a bookmarked folder.
#pragma once

#include "platform/fs/path.h"
#include "platform/plist/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace bookmark {

/// Creation options, with the platform's values.
enum CreationOptions : unsigned {
    kMinimalBookmark = 512,
    kWithSecurityScope = 2048,
};
/// Resolution options, with the platform's values.
enum ResolutionOptions : unsigned {
    kResolveWithSecurityScope = 1024,
};

/// A bookmark that cannot be made or resolved; `what()` says why.
class BookmarkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What tells a file or folder from another one later made at its path.
struct Identity {
    std::int64_t device = 0;
    std::int64_t inode = 0;
    /// Nanoseconds; 0 where the file system keeps no birth times.
    std::int64_t birth = 0;
    /// The inode's generation number, given anew each time the file system hands out an inode
    /// (ext2/3/4, XFS, Btrfs): it tells a new folder that was given the old one's inode number
    /// where no birth time does. None where the file system gives none (tmpfs), where the item
    /// cannot be opened (no permission), and in bookmarks made before it was kept.
    std::optional<std::int64_t> generation;
    /// The identity of the file system the item lies on (statfs's `f_fsid`), which ext2/3/4 and
    /// Btrfs derive from the volume's UUID: it holds across remounts and device numbers, and tells
    /// another disk mounted at the path whose root has the same inode, birth time and generation
    /// number (ext2 roots are all inode 2, generation 0, without birth time). None where the file
    /// system gives no identity of its own (see `fileSystemIdentity`) and in bookmarks made before
    /// it was kept.
    std::optional<std::int64_t> fileSystem;
    friend bool operator==(const Identity&, const Identity&) = default;
};

/// The identity of a file system from statfs's `f_fsid` (its halves as `val[0] | val[1] << 32`) and
/// the numbers of the device it lies on: none for a zero `f_fsid`, and for one that is only the
/// device number (XFS, FAT, the kernel's pseudo file systems), which changes with the device.
std::optional<std::int64_t> fileSystemIdentity(std::uint64_t fsid, unsigned deviceMajor,
                                               unsigned deviceMinor);

/// The identity of what is at `path` now, links followed; none when nothing is there. Only a
/// folder or a regular file is opened for its generation number, never a FIFO or a device.
std::optional<Identity> identityOf(const std::string& path);

/// The bookmark data of an existing file or folder (made absolute first): its path and its
/// identity, with the options. Throws BookmarkError when nothing is there: "The file “<path>”
/// doesn’t exist.".
plist::Data createBookmarkData(const files::Path& path, unsigned options);

struct Resolved {
    files::Path path;
    /// True when the bookmark no longer records the item at the path as it is now: the caller
    /// should make a new bookmark. Alone (`isReplaced` false) it means the same item on a file
    /// system that was given another device number (remounted).
    bool isStale = false;
    /// True when the item at the path is another one than the one bookmarked (another inode, or
    /// another birth time, generation number or file system where both are known): the bookmarked
    /// one was deleted and made anew, or a file system was unmounted from over the path or another
    /// one mounted there. Such a bookmark is also stale. A file system with neither birth times nor
    /// generation numbers that hands the same inode to the new item leaves it untold.
    bool isReplaced = false;
};

/// How the identity a bookmark recorded (`then`) compares with the one at its path `now`, as
/// `Resolved` says. Stale also when `now` knows a birth time, generation number or file system's
/// identity that `then` lacks, so that an older bookmark is made again with it; one that is not
/// known now changes nothing.
struct IdentityChange {
    bool isStale = false;
    bool isReplaced = false;
    friend bool operator==(const IdentityChange&, const IdentityChange&) = default;
};
IdentityChange compareIdentities(const Identity& then, const Identity& now);

/// The most bookmark data holds: a path and a few numbers take well under a KiB.
inline constexpr std::size_t kMaxBookmarkDataSize = std::size_t{64} << 10;

/// Bookmark data made anew, with `options`, for the item at the path that `data` records, as
/// `createBookmarkData` makes it; but a number of its identity that cannot be read now (the
/// generation number of a folder that cannot be opened) keeps the value `data` recorded, so that a
/// refreshed bookmark never loses what tells its item from another one later made at its path. For
/// data that resolved stale and not replaced. Throws as `resolveBookmarkData` does.
plist::Data refreshBookmarkData(const plist::Data& data, unsigned options);

/// Resolves bookmark data made by `createBookmarkData`. Throws BookmarkError for data that is no
/// bookmark ("The bookmark data is not valid."; also data larger than kMaxBookmarkDataSize, which
/// is not parsed at all) and when nothing is at the path any more ("The
/// file “<path>” doesn’t exist."). A bookmarked item that was moved away is not searched for.
Resolved resolveBookmarkData(const plist::Data& data, unsigned options);

/// The path that bookmark data records, without looking at what is there now. Throws
/// BookmarkError for data that is no bookmark ("The bookmark data is not valid.").
files::Path bookmarkedPath(const plist::Data& data);

/// Starts access to a folder for this process: true when it is a folder the process can read and
/// enter. Starts are counted; each successful start needs one stop.
bool startAccessingSecurityScopedResource(const files::Path& path);
/// Ends one successful start; does nothing for a path without one.
void stopAccessingSecurityScopedResource(const files::Path& path);
/// How many successful starts of the path are not yet stopped.
int accessCount(const files::Path& path);

} // namespace bookmark
