// A parallel walk of a folder tree that reads each folder once and reports entries by their directory type.
#pragma once

#include "platform/fs/path.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

enum class EntryKind : std::uint8_t { directory, regular, symlink, other };

/// One entry of a folder, as the walk hands it to its visitor. The views and the descriptor are
/// valid only during the call.
struct TreeEntry {
    /// Open descriptor of the folder that holds the entry, for `statx` and other *at calls.
    int folderDescriptor;
    /// The folder's path: the root as given, then "/" and a name per level.
    std::string_view folder;
    std::string_view name;
    /// From the directory entry itself; the entry is looked at only when the file system does
    /// not record types there. A symbolic link is reported as a link, never followed.
    EntryKind kind;
    /// The calling worker, below the walk's thread count: lets a visitor keep results per worker
    /// without a lock.
    std::size_t worker;
};

/// A folder below the root that the walk could not open or read to its end, with the error.
struct UnreadableFolder {
    std::string path;
    int error = 0;
    friend bool operator==(const UnreadableFolder&, const UnreadableFolder&) = default;
};

struct TreeWalkResult {
    std::size_t folders = 0;
    std::size_t entries = 0;
    /// Folders below the root that could not be opened or read (no permission, removed or moved
    /// away during the walk, no descriptor left, a path too long to open); they are passed over,
    /// and what lies in them is unknown, not gone. In no particular order.
    std::vector<UnreadableFolder> unreadableFolders;
};

/// The number of workers a walk with `threads` == 0 uses: the machine's cores.
std::size_t defaultWalkThreads();

/// Walks every folder under `root` on `threads` workers (0: `defaultWalkThreads()`; the calling
/// thread is one of them) and calls `visit` once for every entry but "." and "..". For a
/// directory, `visit` returns whether to walk into it. `visit` runs on several threads at once.
/// Throws std::system_error naming the root when the root cannot be opened as a folder or read
/// (missing, not a folder, no permission to list or to search it). An exception thrown by `visit` stops the walk and is
/// rethrown once the workers have stopped.
TreeWalkResult walkTree(const Path& root, const std::function<bool(const TreeEntry&)>& visit,
                        std::size_t threads = 0);

namespace testing {
/// Called with each folder's path just before the walk opens it (the root excepted), on the
/// walking thread; null for none. Lets a test move or remove a folder while the tree is walked.
void setBeforeOpeningFolder(void (*hook)(const std::string& path));
} // namespace testing

} // namespace files
