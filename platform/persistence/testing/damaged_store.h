// Test support: a store damaged the way a disk or an interrupted copy damages one, with one page of
// its file (never the first, whose header says what the file is) overwritten with random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace persistence::testing {

/// Folds the store's log into its file, so that the file alone holds every page. Every connection
/// to the store must be closed; the log is gone afterwards, as after its last writer closed.
inline void foldLogIn(const std::filesystem::path& store) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_FALSE(std::filesystem::exists(store.string() + "-wal"));
}

/// The page size the file's header gives.
inline std::size_t pageSize(const std::filesystem::path& store) {
    std::ifstream in(store, std::ios::binary);
    unsigned char header[18] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const std::size_t size = std::size_t{header[16]} << 8 | header[17];
    return size == 1 ? 65536 : size;
}

inline std::size_t pageCount(const std::filesystem::path& store) {
    return static_cast<std::size_t>(std::filesystem::file_size(store)) / pageSize(store);
}

/// The page at the root of the b-tree of a table or index, by its name in the schema; 0 for none.
/// A table of a few rows has that one page.
inline std::size_t rootPage(const std::filesystem::path& store, const std::string& name) {
    sqlite3* db = nullptr;
    std::size_t page = 0;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?", -1, &s, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                page = static_cast<std::size_t>(sqlite3_column_int64(s, 0));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return page;
}

/// Overwrites page `page` (counted from 1, past the first) of the closed store's file with the
/// bytes of a generator seeded with `seed`, after folding its log in.
inline void damagePage(const std::filesystem::path& store, std::size_t page, std::uint32_t seed = 1) {
    ASSERT_GT(page, 1u) << "the first page holds the header";
    foldLogIn(store);
    const std::size_t size = pageSize(store);
    ASSERT_LE(page, pageCount(store));
    std::mt19937 random(seed);
    std::vector<char> noise(size);
    for (char& c : noise)
        c = static_cast<char>(random() & 0xff);
    std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>((page - 1) * size));
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    ASSERT_TRUE(file.good());
}

} // namespace persistence::testing
