// Opening a folder for listing without making it look recently used; shared by the listings and the walk.
#pragma once

namespace files {

/// Opens the folder `path` (relative to the descriptor `parent`, or AT_FDCWD) read-only, adding
/// `extraFlags`. O_NOATIME first, so that listing leaves the folder's last-access time, which stands
/// for its last use; the kernel allows it only on one's own files (or with the privilege) and
/// refuses it with EPERM elsewhere, where the folder is opened as any other listing would. An
/// interrupted open is retried. Returns the descriptor, or -1 with errno set.
int openFolderKeepingAccessTime(int parent, const char* path, int extraFlags = 0);

} // namespace files
