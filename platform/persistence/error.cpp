// Every message of the persistence layer, side by side.
#include "platform/persistence/error.h"

namespace persistence {

// The SQLite text becomes the message as it is, and the result code is kept for sqliteCode(), so
// callers can tell SQLite failures apart by code rather than by text.
Error Error::sqlite(int resultCode, std::string_view sqliteMessage) {
    return Error(ErrorCode::sqlite, std::string(sqliteMessage), resultCode);
}

// For example, conflict("Note", 7) gives "Could not save: the Note record 7 was changed or deleted
// by another save since it was read."
Error Error::conflict(std::string_view entity, long long key) {
    return Error(ErrorCode::conflict, "Could not save: the " + std::string(entity) + " record " +
                                          std::to_string(key) +
                                          " was changed or deleted by another save since it was read.");
}

// This uses ErrorCode::conflict like conflict(), so callers handle a deleted link target the same
// way as a record changed under them.
Error Error::danglingReference() {
    return Error(ErrorCode::conflict, "Could not save: a record it links to was deleted by another save.");
}

Error Error::storeNotLoaded() {
    return Error(ErrorCode::storeNotLoaded, "The store is not loaded.");
}

Error Error::modelMismatch(std::string_view storeModel, std::string_view model) {
    // An empty storeModel picks the first message: the file is treated as some other application's
    // database, not as an older store of this model.
    if (storeModel.empty())
        return Error(ErrorCode::modelMismatch,
                     "The file holds a database of another application, not a store of the model \"" +
                         std::string(model) + "\".");
    return Error(ErrorCode::modelMismatch,
                 "The store was made by another version of the model \"" + std::string(storeModel) + "\".");
}

Error Error::emptyStore(std::string_view model) {
    return Error(ErrorCode::modelMismatch,
                 "The file holds no store of the model \"" + std::string(model) + "\" yet.");
}

// This keeps the code and SQLite code of `reason` and puts the path in front of its text. The
// constructor set reason_ to the whole message, so it is set again here to reason's text alone,
// which lets reason() leave out the path.
Error Error::storeOpen(std::string_view path, const Error& reason) {
    Error error(reason.code(), "The store at " + std::string(path) + " could not be opened: " + reason.what(),
                reason.sqliteCode());
    error.reason_ = reason.what();
    return error;
}

Error Error::notRegularFile(std::string_view file, std::string_view kind) {
    return Error(ErrorCode::notRegularFile,
                 std::string(file) + " is " + std::string(kind) + ", not a regular file.");
}

Error Error::logWithoutIndex(std::string_view log, std::string_view index, std::string_view why,
                             int sqliteCode) {
    // This is reported as ErrorCode::sqlite and keeps SQLite's code, although the text is written
    // here and not taken from SQLite.
    return Error(ErrorCode::sqlite,
                 "its last saves are in its log \"" + std::string(log) +
                     "\", which cannot be read without \"" + std::string(index) +
                     "\" beside it; that file is missing and cannot be made there (" + std::string(why) +
                     ").",
                 sqliteCode);
}

// `why` follows the entity name after a space. For example, "is not an attribute" gives "The key
// path "x" of the entity Note is not an attribute."
Error Error::invalidKeyPath(std::string_view keyPath, std::string_view entity, std::string_view why) {
    return Error(ErrorCode::invalidKeyPath, "The key path \"" + std::string(keyPath) + "\" of the entity " +
                                                std::string(entity) + " " + std::string(why) + ".");
}

Error Error::unknownEntity(std::string_view entity) {
    return Error(ErrorCode::unknownEntity, "The model has no entity named \"" + std::string(entity) + "\".");
}

} // namespace persistence
