// Tests of the SQLite handles: errors keep SQLite's message, statements are prepared once,
// transactions roll back unless committed.
#include "platform/persistence/error.h"
#include "platform/persistence/sqlite.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace persistence;
namespace fs = std::filesystem;

class Sqlite : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("sqlite-test-" + std::to_string(::getpid()) + ".db");
        fs::remove(path_);
        db_ = std::make_unique<sqlite::Connection>(path_.string(), sqlite::Connection::Mode::readWrite,
                                                   std::chrono::milliseconds(100));
        db_->execute("CREATE TABLE t (v)");
    }
    void TearDown() override {
        db_.reset();
        fs::remove(path_);
    }
    std::int64_t count() {
        auto s = db_->prepared("SELECT count(*) FROM t");
        s->step();
        return s->integer(0);
    }
    fs::path path_;
    std::unique_ptr<sqlite::Connection> db_;
};

TEST_F(Sqlite, ErrorsCarrySQLitesOwnMessageAndCode) {
    try {
        db_->prepared("SELEC 1");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::sqlite);
        EXPECT_STREQ(e.what(), "near \"SELEC\": syntax error");
        EXPECT_EQ(e.sqliteCode(), 1);
    }
    try {
        db_->execute("INSERT INTO missing VALUES (1)");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "no such table: missing");
    }
}

TEST_F(Sqlite, StatementsArePreparedOnceAndBindValuesNeverText) {
    const std::string hostile = "x'); DROP TABLE t; --";
    for (int i = 0; i < 3; ++i) {
        auto s = db_->prepared("INSERT INTO t (v) VALUES (?)");
        s->bind(1, std::string_view(hostile));
        s->run();
    }
    sqlite::Statement* first = nullptr;
    {
        auto s = db_->prepared("SELECT v FROM t");
        first = &*s;
        ASSERT_TRUE(s->step());
        EXPECT_EQ(s->text(0), hostile);
        // The same text while the first is in use gets a statement of its own.
        auto nested = db_->prepared("SELECT v FROM t");
        EXPECT_NE(&*nested, first);
    }
    auto again = db_->prepared("SELECT v FROM t");
    EXPECT_EQ(&*again, first);
    EXPECT_EQ(count(), 3);
}

TEST_F(Sqlite, TransactionsRollBackUnlessCommitted) {
    {
        sqlite::Transaction t(*db_, sqlite::Transaction::Kind::immediate);
        db_->execute("INSERT INTO t VALUES (1)");
    }
    EXPECT_EQ(count(), 0);
    {
        sqlite::Transaction t(*db_, sqlite::Transaction::Kind::deferred);
        db_->execute("INSERT INTO t VALUES (1)");
        t.commit();
    }
    EXPECT_EQ(count(), 1);
}

// Whatever checks come before, a FIFO that takes a file's place just before SQLite opens it must
// not hold the opening: an open of a FIFO for reading waits for a writer of the pipe, for good. The
// database and the log SQLite opens beside it are refused as files that cannot be opened.
TEST_F(Sqlite, AFIFOInAFilesPlaceIsRefusedWithoutWaitingOnIt) {
    db_->execute("PRAGMA journal_mode = WAL");
    db_->execute("INSERT INTO t VALUES (1)");
    db_.reset();
    const std::string fifo = path_.string() + ".fifo";
    const std::string log = path_.string() + "-wal";
    struct Case {
        const char* name;
        std::string path; // what the connection opens
        std::string pipe; // the FIFO
        sqlite::Connection::Mode mode;
    };
    const Case cases[] = {
        {"the database, read and written", fifo, fifo, sqlite::Connection::Mode::readWrite},
        {"the database, read only", fifo, fifo, sqlite::Connection::Mode::readOnly},
        {"the database, immutable", fifo, fifo, sqlite::Connection::Mode::immutable},
        {"the log, read only", path_.string(), log, sqlite::Connection::Mode::readOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(c.pipe);
        ASSERT_EQ(::mkfifo(c.pipe.c_str(), 0644), 0);
        std::string failure;
        std::atomic<bool> done = false;
        std::thread opening([&] {
            try {
                sqlite::Connection connection(c.path, c.mode, std::chrono::milliseconds(100));
                auto s = connection.prepared("SELECT count(*) FROM sqlite_master");
                s->step();
            } catch (const Error& e) {
                failure = e.what();
            }
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool waited = !done;
        while (!done) { // lets go of an opening that waits: the pipe's other end opens and closes
            const int end = ::open(c.pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (end >= 0)
                ::close(end);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        opening.join();
        EXPECT_FALSE(waited) << "the opening waited on the FIFO";
        EXPECT_EQ(failure, "unable to open database file");
        struct stat st {};
        EXPECT_TRUE(::stat(c.pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
        fs::remove(c.pipe);
    }
    fs::remove(fifo);
}

} // namespace
