// Tests of the SQLite handles: errors with SQLite's message, statements, transactions.
#include "platform/persistence/error.h"
#include "platform/persistence/sqlite.h"

#include <gtest/gtest.h>

namespace {

TEST(SqliteConnection, Placeholder) { SUCCEED(); }

} // namespace
