// The errors of the persistence layer; every message is made in error.cpp.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace persistence {

enum class ErrorCode {
    /// SQLite reported a failure; the message is SQLite's own.
    sqlite,
    /// Another save changed or deleted a record since this context read it; nothing was saved.
    conflict,
    /// The container's store failed to load (or was never loaded).
    storeNotLoaded,
    /// The file is an SQLite database made for another data model.
    modelMismatch,
    /// A fetch request or predicate names a key path the entity does not have, or uses it wrongly.
    invalidKeyPath,
    /// A fetch request names an entity the model does not have.
    unknownEntity,
    /// The store's file, or one SQLite keeps beside it, is no regular file (a FIFO, a device, a
    /// folder): it is not opened, so nothing waits on it or writes into it.
    notRegularFile,
};

/// A failure of the store, a fetch or a save. `what()` is the description that callers log.
class Error : public std::runtime_error {
public:
    Error(ErrorCode code, const std::string& message, int sqliteCode = 0)
        : std::runtime_error(message), code_(code), sqliteCode_(sqliteCode), reason_(message) {}

    ErrorCode code() const { return code_; }
    /// SQLite's extended result code for ErrorCode::sqlite, else 0.
    int sqliteCode() const { return sqliteCode_; }
    /// Why, without the store's path: for a store that could not be opened, what follows its
    /// path in `what()`; else `what()`.
    const std::string& reason() const { return reason_; }

    static Error sqlite(int resultCode, std::string_view sqliteMessage);
    static Error conflict(std::string_view entity, long long key);
    static Error danglingReference();
    static Error storeNotLoaded();
    static Error modelMismatch(std::string_view storeModel, std::string_view model);
    /// An empty database opened for reading only, which is not made into a store.
    static Error emptyStore(std::string_view model);
    static Error storeOpen(std::string_view path, const Error& reason);
    /// `file` ("it", or a file beside the store by its name) is `kind` ("a named pipe (FIFO)", …).
    static Error notRegularFile(std::string_view file, std::string_view kind);
    /// A store read for reading only whose log ("-wal") holds saves that cannot be read: its index
    /// ("-shm") is missing and cannot be made, for `why`. Keeps SQLite's code.
    static Error logWithoutIndex(std::string_view log, std::string_view index, std::string_view why,
                                 int sqliteCode);
    static Error invalidKeyPath(std::string_view keyPath, std::string_view entity, std::string_view why);
    static Error unknownEntity(std::string_view entity);

private:
    ErrorCode code_;
    int sqliteCode_;
    std::string reason_;
};

} // namespace persistence
