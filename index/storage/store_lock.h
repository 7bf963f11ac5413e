// The one-writer lock of an index store, the real path it is taken on, and whether the store can be
// written at all.
#pragma once

#include "index/storage/projects_storage.h"

#include <chrono>
#include <functional>
#include <optional>

namespace orvanta {

/// The real path of a store file, so that every spelling of one store names it by one text: the
/// links of the file itself (also a link to a store not made yet) and of the folders that lead to
/// it are resolved. A path whose folders are not all there yet is given as the deepest of them that
/// is there, resolved, and the names after it: the path the store will have once they are made.
files::Path realStoreFile(const files::Path& path);

/// The store file as a run will use it, settled once: the folders of `path` that are missing are
/// made as the path names them (a linked folder on the way is followed), then its real path
/// (`realStoreFile`). Nothing is made for a path that is refused: a name that names a folder
/// (ending in "/", "." or "..") throws StorageError::folderName before any folder is made; no folder
/// is made outside the named path: throws StorageError::unreachable when a name on the way is no
/// folder (or a link to nothing), a folder cannot be made or entered, or the store file is a link
/// into a folder that does not exist. A store file, or one kept beside it, that is there but is no
/// regular file (a FIFO, a folder, a device) throws StorageError with the reason that opening it
/// would give.
files::Path settleStoreFile(const files::Path& path);

/// Whether two paths name one store file: the same file (device and inode) when both are there;
/// when neither is, the same name in the same folder, or the same path once the folders that lead
/// to them are made.
bool isSameStoreFile(const files::Path& a, const files::Path& b);

/// Why a store file cannot be written, the file itself or the folder that keeps its files, or
/// nothing. SQLite would open a read-only file for reading, leave its "-wal" and "-shm" beside
/// it and fail only at the save of a whole run; in a read-only folder it names the database
/// instead of the folder.
std::optional<StorageError> unwritableStore(const files::Path& storeFile);

/// The advisory lock of a store's one writer, held while it lives: flock(2) on "<store>.lock",
/// which holds between processes and between two open files of one process alike, and is let go
/// when the process ends however it ends. The file stays, empty; removing it could let two
/// writers lock two different files of one name. Readers never take it.
class StoreWriterLock {
public:
    /// Takes the lock of the store at `store`, which should be its real path (`realStoreFile`):
    /// the lock of another spelling is another lock. When another writer holds it, calls `waiting`
    /// once, on this thread, and waits up to `patience` for it, then throws StorageError::busy.
    /// Throws StorageError::lockFile when the lock file cannot be opened.
    StoreWriterLock(files::Path store, std::chrono::milliseconds patience,
                    const std::function<void()>& waiting = {});
    ~StoreWriterLock();
    StoreWriterLock(const StoreWriterLock&) = delete;
    StoreWriterLock& operator=(const StoreWriterLock&) = delete;

    /// Whether this is the lock of the store at `store`, however either is spelled: its lock file is
    /// this lock's file (device and inode).
    bool isOf(const files::Path& store) const;

private:
    files::Path store_;
    int descriptor_ = -1;
};

} // namespace orvanta
