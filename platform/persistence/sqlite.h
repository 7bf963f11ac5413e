// RAII handles over SQLite: a connection with its prepared statements, statement use, transactions.
#pragma once

#include "platform/persistence/value.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace persistence::sqlite {

/// Throws persistence::Error with SQLite's message for a result code that is not a success
/// (SQLITE_OK, SQLITE_ROW, SQLITE_DONE). The one place result codes become errors.
void check(sqlite3* db, int resultCode);

class Connection;
class Use;

/// One prepared statement. Values are bound by 1-based index; text is copied into SQLite.
class Statement {
public:
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindNull(int index);
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view text);
    /// Binds text without copying it: it must stay unchanged until the statement is reset.
    void bindStatic(int index, std::string_view text);
    /// Binds a value as the store keeps it: none as NULL, flags as 0/1, dates as nanoseconds,
    /// identifiers as their key. Lists cannot be bound. A text is not copied: the value must stay
    /// unchanged until the statement is reset.
    void bind(int index, const Value& value);

    /// Runs to the next row; false when the statement is done.
    bool step();
    /// Runs a statement that returns no rows.
    void run();
    /// Makes the statement ready to run again and clears its bindings.
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    /// Valid until the next step or reset.
    std::string_view text(int column) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    friend class Use;
    friend class Connection;
    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
    bool inUse_ = false;
};

/// A statement in use: resets the statement when it goes, so that a read never keeps a snapshot open.
class Use {
public:
    explicit Use(Statement& statement) : statement_(&statement) { statement_->inUse_ = true; }
    explicit Use(std::unique_ptr<Statement> owned) : statement_(owned.get()), owned_(std::move(owned)) {}
    ~Use() {
        if (statement_ == nullptr)
            return;
        statement_->reset();
        statement_->inUse_ = false;
    }
    Use(Use&& other) noexcept : statement_(other.statement_), owned_(std::move(other.owned_)) {
        other.statement_ = nullptr;
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    Statement* operator->() const { return statement_; }
    Statement& operator*() const { return *statement_; }

private:
    Statement* statement_;
    std::unique_ptr<Statement> owned_;
};

/// One open database connection. Statements asked for by text are prepared once and kept.
class Connection {
public:
    /// `immutable` reads the file alone, as it is, taking no lock and creating no file beside it
    /// (no "-wal", no "-shm"): for a file that no one writes while the connection reads.
    enum class Mode { readWrite, readOnly, immutable };

    /// Opens (creating a missing file in readWrite mode). Throws persistence::Error.
    Connection(const std::string& path, Mode mode, std::chrono::milliseconds busyTimeout);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Runs one or more statements that take no parameters.
    void execute(std::string_view sql);
    /// The prepared statement for this text, ready to bind: prepared once and kept, up to a bound
    /// on the number kept (texts beyond it are prepared for this one use).
    Use prepared(std::string_view sql);

    /// Rows changed by the last insert, update or delete.
    int changes() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements_;
};

/// A transaction that rolls back when it goes unless it was committed.
class Transaction {
public:
    enum class Kind { deferred, immediate };
    Transaction(Connection& connection, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

} // namespace persistence::sqlite
