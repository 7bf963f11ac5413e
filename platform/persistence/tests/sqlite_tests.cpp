// Tests of the SQLite handles: errors keep SQLite's message, statements are prepared once,
// transactions roll back unless committed.
#include "platform/persistence/error.h"
#include "platform/persistence/sqlite.h"

#include <filesystem>
#include <gtest/gtest.h>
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

} // namespace
