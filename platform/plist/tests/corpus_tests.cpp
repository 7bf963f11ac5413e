// Reads every real project file and property list of the shared corpus.
#include "platform/fs/testing/folder_fixture.h"
#include "platform/fs/testing/unreadable_files.h"
#include "platform/plist/reader.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The corpus location comes from a macro set at build time, and each test skips when it names no
// folder.
fs::path corpusDir() {
    return fs::path(ORVANTA_CORPUS_DIR);
}

TEST(PlistCorpus, ReadsEveryProjectFile) {
    const fs::path dir = corpusDir() / "pbxproj";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    // Counting files makes an empty folder fail rather than pass with nothing checked.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        // Both ways of reading must give the same bytes. Every project file must be in the text
        // format, with a root dictionary holding a non-empty "objects" dictionary.
        const std::string bytes = plist::readFile(entry.path());
        EXPECT_EQ(plist::readFileBytes(entry.path()).view(), bytes);
        ASSERT_EQ(plist::detectFormat(bytes), plist::Format::Text);
        plist::Value root;
        ASSERT_NO_THROW(root = plist::parse(bytes));
        ASSERT_TRUE(root.isDictionary());
        const plist::Value* objects = root.asDictionary()->find("objects");
        ASSERT_NE(objects, nullptr);
        EXPECT_TRUE(objects->isDictionary());
        EXPECT_FALSE(objects->asDictionary()->empty());
    }
    EXPECT_GT(files, 0u);
}

TEST(PlistCorpus, ReadsEveryPropertyListFile) {
    const fs::path dir = corpusDir();
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    std::size_t files = 0;
    // Searches subfolders and takes only files ending in .plist, in whatever format parse detects.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".plist")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        EXPECT_NO_THROW(plist::parse(plist::readFile(entry.path())));
    }
    EXPECT_GT(files, 0u);
}

TEST(PlistReadFile, ThrowsWithPathForMissingFile) {
    try {
        plist::readFile("/nonexistent/dir/file.plist");
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        // The message names the path, and the code is the errno of the failed open.
        EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/file.plist"), std::string::npos);
        EXPECT_EQ(e.code().value(), ENOENT);
    }
}

// Files whose size the file system does not tell (those of /proc report none) are read to their end,
// and a folder is refused, by both ways of reading.
TEST(PlistReadFile, ReadsFilesOfUnknownSizeAndRefusesFolders) {
    const std::string status = plist::readFile("/proc/self/status");
    EXPECT_NE(status.find("Name:"), std::string::npos);
    EXPECT_NE(plist::readFileBytes("/proc/self/status").view().find("Name:"), std::string_view::npos);
    // The void casts give both arms of the conditional one type. Each way of reading is tried on
    // the root folder and must fail with EISDIR.
    for (const bool bytes : {false, true}) {
        try {
            bytes ? (void)plist::readFileBytes("/") : (void)plist::readFile("/");
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), EISDIR);
        }
    }
}

// A FIFO or a device where a property list should be is refused at once, and a file past the bound
// is refused before anything is kept of it, by both ways of reading.
using PlistReadFileBounds = files::testing::FolderFixture;

TEST_F(PlistReadFileBounds, RefusesWhatIsNoRegularFileOrPastItsBound) {
    const files::Path file = root_ / "project.pbxproj";
    for (const auto& [name, kind] : files::testing::kUnreadableCases) {
        SCOPED_TRACE(name);
        // Each case puts something unreadable at the path with a bound of 4096 bytes. Both reads
        // then run under finishesWithin with a ten-second limit, since opening a FIFO with no
        // writer can block.
        files::testing::placeUnreadable(file, kind, 4096);
        // The init-capture copies the structured binding into the lambda.
        files::testing::finishesWithin(std::chrono::seconds(10), name, [&, kind = kind] {
            for (const bool bytes : {false, true}) {
                try {
                    bytes ? (void)plist::readFileBytes(file.native(), 4096)
                          : (void)plist::readFile(file.native(), 4096);
                    ADD_FAILURE() << "no error";
                } catch (const std::system_error& e) {
                    // Only a file past the bound gives EFBIG; every other unreadable kind gives
                    // EINVAL. Each message starts with the path and ": ".
                    EXPECT_EQ(e.code().value(),
                              kind == files::testing::Unreadable::PastBound ? EFBIG : EINVAL);
                    EXPECT_TRUE(std::string(e.what()).starts_with(file.string() + ": "));
                }
            }
        });
    }
    // A file of exactly 4096 bytes is accepted, so the bound is inclusive.
    file.write(std::string(4096, 'x'));
    EXPECT_EQ(plist::readFile(file.native(), 4096).size(), 4096u);
    EXPECT_EQ(plist::readFileBytes(file.native(), 4096).size(), 4096u);
    // A file of unknown size is still held to the bound while it is read, and its contents pass 16
    // bytes.
    EXPECT_THROW((void)plist::readFileBytes("/proc/self/status", 16), std::system_error);
}

} // namespace
