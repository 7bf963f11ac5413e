// Tests of the random identifiers: UUID text form, uniqueness across threads, the alphabet.
#include "platform/uuid/uuid.h"

#include <gtest/gtest.h>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(UUID, HasVersion4UpperCaseTextForm) {
    const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    for (int i = 0; i < 200; ++i) {
        const std::string text = uuid::uuidString();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
    }
}

TEST(UUID, IsUniqueAcrossThreads) {
    std::set<std::string> seen;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each thread gathers its own texts without the lock and takes the mutex once to merge
        // them, so generation runs concurrently and any duplicate, within one thread or across
        // threads, makes the set smaller.
        threads.emplace_back([&] {
            std::vector<std::string> mine;
            for (int i = 0; i < 2000; ++i)
                mine.push_back(uuid::uuidString());
            std::lock_guard lock(mutex);
            seen.insert(mine.begin(), mine.end());
        });
    }
    for (auto& t : threads)
        t.join();
    // Eight threads of 2000 texts each give 16000, so a single collision anywhere leaves fewer.
    EXPECT_EQ(seen.size(), 16000u);
}

TEST(RandomAlphanumeric, DrawsFromTheWholeAlphabet) {
    // A zero length gives an empty text, without drawing from the generator.
    EXPECT_EQ(uuid::randomAlphanumeric(0), "");
    const std::string text = uuid::randomAlphanumeric(20000);
    ASSERT_EQ(text.size(), 20000u);
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::set<char> used(text.begin(), text.end());
    for (char c : used)
        EXPECT_NE(alphabet.find(c), std::string::npos) << c;
    EXPECT_EQ(used.size(), alphabet.size()); // 20000 draws miss a character with probability ~1e-139
}

} // namespace
