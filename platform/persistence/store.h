// The SQLite store behind a container (internal to the persistence layer): tables, rows, saves.
#pragma once

#include "platform/persistence/error.h"
#include "platform/persistence/model.h"
#include "platform/persistence/predicate.h"
#include "platform/persistence/sqlite.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace persistence {

class ManagedObject;

/// Where a container keeps its store and how long it waits for another process's lock.
struct StoreDescription {
    std::string path;
    std::chrono::milliseconds busyTimeout{5000};
    /// Opens an existing store of the model for reading only: a missing file, an empty one or one
    /// of another model fails to load, and nothing is ever created or written (saves fail). A store
    /// with no "-wal" beside it is read from its own file alone, so no "-wal" or "-shm" is made and
    /// its folder need not be writable; with one, the files its writer keeps there are shared, and
    /// a missing "-shm" (its writer stopped, and the file was removed since) is made anew, which
    /// needs a folder the reader may write: elsewhere the reading fails and says so.
    bool readOnly = false;
};

namespace detail {

/// A predicate or sort as SQL over the table alias "t0": the text with its values to bind in order.
struct Sql {
    std::string text;
    std::vector<Value> bindings;
    /// False when the text lets through more than the predicate (or orders less than the sort)
    /// because parts of it can be evaluated only in memory.
    bool exact = true;
};

/// One record as read from its table.
struct Row {
    const EntityDescription* entity = nullptr;
    std::int64_t key = 0;
    std::int64_t version = 0;
    std::vector<Value> values;
    std::vector<std::int64_t> links;
};

/// What one save writes. The objects belong to the saving context, which waits for the result.
struct Changes {
    std::vector<ManagedObject*> inserted;
    std::vector<ManagedObject*> updated;
    std::vector<ManagedObject*> deleted;
    /// Fails the save when a record changed since it was read (otherwise this save's values win).
    bool checkVersions = true;
    /// Values of the store's own to set, key and value (see Store::metadata).
    std::vector<std::pair<std::string, std::string>> metadata;
};

struct Saved {
    /// Parallel to Changes::inserted: the permanent keys.
    std::vector<std::int64_t> keys;
    /// Parallel to Changes::updated: the new versions.
    std::vector<std::int64_t> versions;
};

/// Refuses a store whose file, or one SQLite would open beside it, is there but is not a regular
/// file (through its links): throws Error (ErrorCode::notRegularFile) without the store's path.
void refuseFilesThatAreNotRegular(const std::string& path);

class Store {
public:
    /// Opens the file, creating the tables of a new store. Throws persistence::Error (with the path and
    /// the reason) for a file that is not a database, belongs to another model, or stays locked; such a
    /// file is not written to. A store whose file, or "-wal", "-shm" or "-journal" beside it, is there
    /// but not a regular file is not opened at all (ErrorCode::notRegularFile), and no open of any of
    /// them ever waits (a FIFO).
    Store(const Model& model, const StoreDescription& description);
    ~Store();

    Sql filter(const EntityDescription& entity, const Predicate* predicate) const;
    Sql order(const EntityDescription& entity, const std::vector<SortDescriptor>& sort) const;

    std::vector<Row> fetch(const EntityDescription& entity, const Sql& filter, const Sql& order,
                           std::size_t limit);
    std::optional<Row> row(const EntityDescription& root, std::int64_t key);
    /// The records of these keys that exist, in no particular order.
    std::vector<Row> rows(const EntityDescription& root, const std::vector<std::int64_t>& keys);
    /// The members of a to-many link of one record, in order for an ordered link.
    std::vector<Row> members(const Property& toMany, std::int64_t ownerKey);
    /// Writes everything in one transaction; throws persistence::Error (ErrorCode::conflict when a
    /// record changed or vanished since it was read) and then nothing is written.
    Saved save(const Changes& changes);
    /// A value the store keeps of itself under `key`, as last saved; none when it was never set.
    std::optional<std::string> metadata(std::string_view key);
    /// Whether a key names one of the values the layer keeps for itself (the model and its
    /// fingerprint), which no save may set.
    static bool isReservedMetadataKey(std::string_view key);

private:
    struct Table;
    struct Reader;
    /// Runs `f` with a reading connection; `f` may run more than once (for a read-only store).
    template <class F> auto withReader(F&& f);
    template <class F> auto withReadOnlyReader(F& f);
    std::unique_ptr<sqlite::Connection> openReader(sqlite::Connection::Mode mode) const;
    /// A reading's failure, with the cause named where SQLite's own words leave it out.
    Error explained(const Error& error) const;
    std::vector<Row> readRows(sqlite::Statement& statement, const Table& table);
    const Table& table(const EntityDescription& entity) const;
    std::string selectList(const Table& table, const std::string& alias) const;

    // The one connection that writes, shared with the checkpoints that run after saves.
    struct Writer {
        std::mutex mutex;
        std::unique_ptr<sqlite::Connection> connection;
        bool checkpointPending = false;
    };
    void scheduleCheckpoint();
    sqlite::Connection::Mode connectionMode() const {
        return description_.readOnly ? sqlite::Connection::Mode::readOnly : sqlite::Connection::Mode::readWrite;
    }

    const Model& model_;
    StoreDescription description_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::shared_ptr<Writer> writer_ = std::make_shared<Writer>();
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<sqlite::Connection>> idleReaders_;
};

} // namespace detail
} // namespace persistence
