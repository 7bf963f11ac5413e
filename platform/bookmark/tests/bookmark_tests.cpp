// Tests of bookmarks: round trip, a replaced, remounted or moved folder, bad data, counted access.
#include "platform/bookmark/bookmark.h"
#include "platform/fs/testing/test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using bookmark::BookmarkError;

class Bookmark : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("bookmark-test");
        fs::create_directories(dir_ / "Dev");
    }
    void TearDown() override { fs::remove_all(dir_); }
    files::Path folder() const { return files::Path((dir_ / "Dev").string()); }
    fs::path dir_;
};

template <class F> std::string errorOf(F f) {
    try {
        f();
    } catch (const BookmarkError& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(Bookmark, ResolvesToTheSameFolderAndIsFresh) {
    for (const unsigned options :
         {unsigned{bookmark::kWithSecurityScope}, unsigned{bookmark::kMinimalBookmark}}) {
        const plist::Data data = bookmark::createBookmarkData(folder(), options);
        const bookmark::Resolved r = bookmark::resolveBookmarkData(data, bookmark::kResolveWithSecurityScope);
        EXPECT_EQ(r.path, folder());
        EXPECT_FALSE(r.isStale);
    }
}

TEST_F(Bookmark, AFolderWhoseNameIsNotUTF8ResolvesToItself) {
    // The file system takes any bytes but NUL and "/" in a name; a property-list text takes UTF-8.
    const files::Path odd((dir_ / "D\xE9v\xFF").string());
    fs::create_directory(odd.native());
    const plist::Data data = bookmark::createBookmarkData(odd, bookmark::kMinimalBookmark);
    const bookmark::Resolved r = bookmark::resolveBookmarkData(data, 0);
    EXPECT_EQ(r.path, odd);
    EXPECT_FALSE(r.isStale);
}

TEST_F(Bookmark, AFolderReplacedAtTheSamePathIsToldFromTheOneBookmarked) {
    const plist::Data data = bookmark::createBookmarkData(folder(), bookmark::kWithSecurityScope);
    fs::rename(dir_ / "Dev", dir_ / "Old");
    fs::create_directory(dir_ / "Dev");
    const bookmark::Resolved r = bookmark::resolveBookmarkData(data, bookmark::kResolveWithSecurityScope);
    EXPECT_EQ(r.path, folder());
    EXPECT_TRUE(r.isStale);
    EXPECT_TRUE(r.isReplaced);
    EXPECT_EQ(bookmark::bookmarkedPath(data), folder());
    // A new bookmark of the new folder is fresh again.
    const bookmark::Resolved again =
        bookmark::resolveBookmarkData(bookmark::createBookmarkData(folder(), 0), 0);
    EXPECT_FALSE(again.isStale);
    EXPECT_FALSE(again.isReplaced);
}

// The same folder on a file system mounted again under another device number: its record is out
// of date, but it is the folder bookmarked.
TEST_F(Bookmark, AnotherDeviceNumberAloneMakesTheBookmarkStaleButNotReplaced) {
    const plist::Data data = bookmark::createBookmarkData(folder(), bookmark::kWithSecurityScope);
    std::string text(data.begin(), data.end());
    const std::string key = "<key>device</key>";
    const std::size_t at = text.find("<integer>", text.find(key)) + std::string("<integer>").size();
    const std::size_t end = text.find("</integer>", at);
    text.replace(at, end - at, std::to_string(std::stoll(text.substr(at, end - at)) + 1));
    const bookmark::Resolved r = bookmark::resolveBookmarkData(plist::Data(text.begin(), text.end()), 0);
    EXPECT_EQ(r.path, folder());
    EXPECT_TRUE(r.isStale);
    EXPECT_FALSE(r.isReplaced);
}

TEST_F(Bookmark, AFolderMovedAwayNoLongerResolves) {
    const plist::Data data = bookmark::createBookmarkData(folder(), bookmark::kWithSecurityScope);
    fs::rename(dir_ / "Dev", dir_ / "Moved");
    EXPECT_EQ(bookmark::bookmarkedPath(data), folder());
    EXPECT_EQ(errorOf([&] { bookmark::resolveBookmarkData(data, 0); }),
              "The file \u201c" + folder().string() + "\u201d doesn\u2019t exist.");
    EXPECT_EQ(errorOf([&] { bookmark::createBookmarkData(folder(), 0); }),
              "The file \u201c" + folder().string() + "\u201d doesn\u2019t exist.");
}

TEST_F(Bookmark, DataThatIsNoBookmarkIsRefused) {
    const std::string notBookmarks[] = {
        "",
        "garbage",
        "<plist><array/></plist>",
        "<plist><dict><key>path</key><string>/x</string></dict></plist>",
        "<plist><dict><key>path</key><string>relative</string><key>device</key><integer>1</integer>"
        "<key>inode</key><integer>1</integer><key>birth</key><integer>0</integer></dict></plist>",
        // A path kept as bytes with a NUL in it would name another file than it says.
        "<plist><dict><key>path</key><data>L3RtcAAvZXRj</data><key>device</key><integer>1</integer>"
        "<key>inode</key><integer>1</integer><key>birth</key><integer>0</integer></dict></plist>",
    };
    for (const std::string& text : notBookmarks) {
        const plist::Data data(text.begin(), text.end());
        EXPECT_EQ(errorOf([&] { bookmark::resolveBookmarkData(data, 0); }), "The bookmark data is not valid.")
            << text;
        EXPECT_EQ(errorOf([&] { bookmark::bookmarkedPath(data); }), "The bookmark data is not valid.")
            << text;
    }
}

// Bookmark data is a path and a few numbers; data far larger than any bookmark is refused unparsed,
// even when what it holds would resolve.
TEST_F(Bookmark, DataLargerThanAnyBookmarkIsRefused) {
    plist::Data data = bookmark::createBookmarkData(folder(), 0);
    EXPECT_EQ(bookmark::resolveBookmarkData(data, 0).path, folder());
    data.resize(bookmark::kMaxBookmarkDataSize + 1, ' ');
    EXPECT_EQ(errorOf([&] { bookmark::resolveBookmarkData(data, 0); }), "The bookmark data is not valid.");
}

TEST_F(Bookmark, AccessStartsOnlyOnReadableFoldersAndIsCounted) {
    EXPECT_TRUE(bookmark::startAccessingSecurityScopedResource(folder()));
    EXPECT_TRUE(bookmark::startAccessingSecurityScopedResource(folder()));
    EXPECT_EQ(bookmark::accessCount(folder()), 2);
    bookmark::stopAccessingSecurityScopedResource(folder());
    EXPECT_EQ(bookmark::accessCount(folder()), 1);
    bookmark::stopAccessingSecurityScopedResource(folder());
    bookmark::stopAccessingSecurityScopedResource(folder()); // no start left: nothing happens
    EXPECT_EQ(bookmark::accessCount(folder()), 0);

    files::Path((dir_ / "file").string()).write("x");
    EXPECT_FALSE(bookmark::startAccessingSecurityScopedResource(files::Path((dir_ / "file").string())));
    EXPECT_FALSE(bookmark::startAccessingSecurityScopedResource(files::Path((dir_ / "missing").string())));
    EXPECT_EQ(bookmark::accessCount(files::Path((dir_ / "missing").string())), 0);
}

} // namespace
