// RAII handles over SQLite.
#include "platform/persistence/sqlite.h"

#include "platform/persistence/error.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace persistence::sqlite {

void check(sqlite3* db, int resultCode) {
    const int primary = resultCode & 0xff;
    if (primary == SQLITE_OK || primary == SQLITE_ROW || primary == SQLITE_DONE)
        return;
    // The connection's message names the cause more closely than the code's generic text, but only
    // while it belongs to this failure.
    const char* message = db != nullptr && (sqlite3_extended_errcode(db) & 0xff) == primary
                              ? sqlite3_errmsg(db)
                              : sqlite3_errstr(resultCode);
    throw Error::sqlite(db != nullptr ? sqlite3_extended_errcode(db) : resultCode, message);
}

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
    check(connection_.handle(),
          sqlite3_prepare_v3(connection_.handle(), sql.data(), static_cast<int>(sql.size()),
                             SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr));
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bindNull(int index) {
    check(connection_.handle(), sqlite3_bind_null(stmt_, index));
}

void Statement::bind(int index, std::int64_t value) {
    check(connection_.handle(), sqlite3_bind_int64(stmt_, index, value));
}

void Statement::bind(int index, double value) {
    check(connection_.handle(), sqlite3_bind_double(stmt_, index, value));
}

void Statement::bind(int index, std::string_view text) {
    check(connection_.handle(),
          sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bindStatic(int index, std::string_view text) {
    check(connection_.handle(),
          sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

void Statement::bind(int index, const Value& value) {
    struct Binder {
        Statement& s;
        int i;
        void operator()(std::monostate) { s.bindNull(i); }
        void operator()(bool v) { s.bind(i, std::int64_t{v ? 1 : 0}); }
        void operator()(std::int64_t v) { s.bind(i, v); }
        void operator()(double v) { s.bind(i, v); }
        void operator()(const std::string& v) { s.bindStatic(i, v); }
        void operator()(Date v) { s.bind(i, std::int64_t{v.time_since_epoch().count()}); }
        void operator()(ObjectID v) { s.bind(i, v.key()); }
        void operator()(const Value::List&) { s.bindNull(i); }
    };
    std::visit(Binder{*this, index}, value.data);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    check(connection_.handle(), rc);
    return false;
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string_view Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (data == nullptr)
        return {};
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

namespace {

// A file name as a URI ("file:" and the path with every byte that could read as URI syntax
// escaped), so that any name opens the file it names.
std::string fileURI(const std::string& path, std::string_view query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(kHex[byte >> 4]);
            uri.push_back(kHex[byte & 15]);
        }
    }
    uri.push_back('?');
    uri.append(query);
    return uri;
}

// SQLite opens its files (the database, its "-wal", "-shm" and "-journal") with a plain open(2),
// which waits for a writer when the name is a FIFO, for good and deaf to signals whose handlers
// restart it. However a FIFO got there, and whenever, no open of ours may wait: every file is
// opened without blocking, a FIFO or socket is refused as no file to keep a store in, and only a
// regular file goes back to blocking reads and writes.
int openWithoutWaiting(const char* path, int flags, int mode) {
    const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    if (S_ISREG(st.st_mode) && (flags & O_NONBLOCK) == 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Once, before the first connection opens a file.
void openFilesWithoutWaiting() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The Unix file systems of SQLite share one table of system calls.
        if (sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
            vfs != nullptr && vfs->iVersion >= 3 && vfs->xSetSystemCall)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting));
    });
}

} // namespace

Connection::Connection(const std::string& path, Mode mode, std::chrono::milliseconds busyTimeout) {
    openFilesWithoutWaiting();
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    std::string name = path;
    switch (mode) {
    case Mode::readWrite:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::readOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::immutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = fileURI(path, "immutable=1");
        break;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error::sqlite(rc, message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout.count()));
}

Connection::~Connection() {
    statements_.clear();
    sqlite3_close_v2(db_);
}

void Connection::execute(std::string_view sql) {
    const std::string text(sql);
    check(db_, sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr));
}

Use Connection::prepared(std::string_view sql) {
    // Fetches build their texts from predicates, so the kinds of text are many but few are common.
    constexpr std::size_t kept = 512;
    auto found = statements_.find(sql);
    if (found != statements_.end() && found->second->inUse_)
        return Use(std::make_unique<Statement>(*this, sql));
    if (found == statements_.end()) {
        if (statements_.size() >= kept)
            return Use(std::make_unique<Statement>(*this, sql));
        found = statements_.emplace(std::string(sql), std::make_unique<Statement>(*this, sql)).first;
    }
    return Use(*found->second);
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
    connection_.prepared(kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN")->run();
}

Transaction::~Transaction() {
    if (open_)
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    connection_.prepared("COMMIT")->run();
    open_ = false;
}

} // namespace persistence::sqlite
