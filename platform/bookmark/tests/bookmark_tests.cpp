// Tests of bookmarks: round trip, a replaced, remounted or moved folder, another disk mounted at its
// path, a refresh that keeps what cannot be read, bad data, counted access.
#include "platform/bookmark/bookmark.h"
#include "platform/fs/testing/folder_fixture.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/plist/reader.h"
#include "platform/plist/writer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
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

/// Bookmark data with one number set to `value`, or taken out (none), as another file system or
/// an older bookmark would have it.
plist::Data withNumber(const plist::Data& data, const std::string& key, std::optional<std::int64_t> value) {
    plist::Value record =
        plist::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (value)
        record.asDictionary()->set(key, *value);
    else
        record.asDictionary()->erase(key);
    const std::string text = plist::writeXML(record);
    return plist::Data(text.begin(), text.end());
}

std::optional<std::int64_t> numberIn(const plist::Data& data, const std::string& key) {
    const plist::Value record =
        plist::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    const plist::Value* value = record.asDictionary()->find(key);
    if (!value || !value->asInteger())
        return std::nullopt;
    return value->asInteger()->value;
}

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

// What tells a folder made anew at the bookmarked one's path, with the same inode number: where the
// file system keeps no birth times (ext2, ext4 with small inodes), only the generation number. What
// tells another disk mounted there, whose root has the same inode, birth time and generation (every
// ext2 root is inode 2, generation 0, without birth time): only the file system's identity.
TEST(BookmarkIdentity, AnotherItemIsToldByAnyNumberBothSidesKnow) {
    using bookmark::Identity;
    using bookmark::IdentityChange;
    constexpr std::int64_t disk = 0x512bf6da0bd07d78;
    constexpr std::int64_t otherDisk = 0x3a0c51e2d4f17b09;
    constexpr std::optional<std::int64_t> none;
    const Identity bookmarked{1, 100, 0, 7, disk};
    struct Case {
        const char* name;
        Identity then;
        Identity now;
        IdentityChange change;
    };
    const Case cases[] = {
        {"the same item", bookmarked, bookmarked, {false, false}},
        {"the same inode, another generation, no birth times",
         bookmarked,
         {1, 100, 0, 8, disk},
         {true, true}},
        {"another inode", bookmarked, {1, 101, 0, 7, disk}, {true, true}},
        {"another birth time", {1, 100, 5, 7, disk}, {1, 100, 6, 7, disk}, {true, true}},
        {"another device alone (mounted again)", bookmarked, {2, 100, 0, 7, disk}, {true, false}},
        {"another disk mounted on the same device", bookmarked, {1, 100, 0, 7, otherDisk}, {true, true}},
        {"another disk mounted on another device", bookmarked, {2, 100, 0, 7, otherDisk}, {true, true}},
        // A folder that cannot be opened now (no permission) tells nothing by its generation.
        {"no generation readable now", bookmarked, {1, 100, 0, none, disk}, {false, false}},
        // A file system without an identity of its own (zero, or its device number) tells nothing.
        {"no file system identity now", bookmarked, {1, 100, 0, 7, none}, {false, false}},
        {"no file system identity now, another device", bookmarked, {2, 100, 0, 7, none}, {true, false}},
        {"no birth time now", {1, 100, 5, 7, disk}, {1, 100, 0, 7, disk}, {false, false}},
        // A bookmark made before these were kept resolves, and is made again with them.
        {"a bookmark without a generation", {1, 100, 0, none, disk}, bookmarked, {true, false}},
        {"a bookmark without a file system", {1, 100, 0, 7, none}, bookmarked, {true, false}},
        {"a bookmark without a file system, another device",
         {1, 100, 0, 7, none},
         {2, 100, 0, 7, disk},
         {true, false}},
        {"a bookmark without a birth time", {1, 100, 0, 7, disk}, {1, 100, 5, 7, disk}, {true, false}},
        // Neither birth time nor generation: a new folder on the same inode cannot be told.
        {"neither side knows more than the inode",
         {1, 100, 0, none, none},
         {1, 100, 0, none, none},
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bookmark::compareIdentities(c.then, c.now), c.change);
    }
}

// On a file system that hands out generation numbers the bookmark keeps the folder's, so a folder
// made anew on the same inode, where no birth time tells it (its record shows none), is told.
TEST_F(Bookmark, TheGenerationNumberTellsAFolderMadeAnewOnTheSameInode) {
    const std::optional<bookmark::Identity> identity = bookmark::identityOf(folder().string());
    ASSERT_TRUE(identity);
    if (!identity->generation)
        GTEST_SKIP() << "the file system of " << dir_ << " gives no generation numbers (FS_IOC_GETVERSION)";
    const plist::Data data = bookmark::createBookmarkData(folder(), bookmark::kWithSecurityScope);
    EXPECT_EQ(numberIn(data, "generation"), identity->generation);

    const plist::Data withoutBirth = withNumber(data, "birth", 0);
    const bookmark::Resolved same = bookmark::resolveBookmarkData(withoutBirth, 0);
    EXPECT_FALSE(same.isReplaced);
    const plist::Data madeAnew = withNumber(withoutBirth, "generation", *identity->generation + 1);
    const bookmark::Resolved replaced = bookmark::resolveBookmarkData(madeAnew, 0);
    EXPECT_EQ(replaced.path, folder());
    EXPECT_TRUE(replaced.isStale);
    EXPECT_TRUE(replaced.isReplaced);

    // Kept before generations were: it still resolves to the folder, stale, to be made again.
    const bookmark::Resolved older =
        bookmark::resolveBookmarkData(withNumber(data, "generation", std::nullopt), 0);
    EXPECT_EQ(older.path, folder());
    EXPECT_TRUE(older.isStale);
    EXPECT_FALSE(older.isReplaced);
}

// A file system's fsid is its identity only where it is more than the device it lies on: XFS, FAT and
// the kernel's own file systems give the device number encoded as the kernel encodes it (or zero),
// which another loop device changes for the same disk.
TEST(BookmarkIdentity, AFileSystemIdentityIsNeitherZeroNorTheDeviceNumber) {
    struct Case {
        const char* name;
        std::uint64_t fsid;
        unsigned major;
        unsigned minor;
        std::optional<std::int64_t> identity;
    };
    const Case cases[] = {
        {"ext4, from the volume's UUID", 0x0bd07d78512bf6da, 254, 0, 0x0bd07d78512bf6da},
        {"an fsid above INT64_MAX", 0xd2f1a3c4b5e60718, 7, 1, static_cast<std::int64_t>(0xd2f1a3c4b5e60718)},
        {"none given", 0, 7, 1, std::nullopt},
        {"the device number (a loop device)", 0x701, 7, 1, std::nullopt},
        {"the device number (proc)", 0x14, 0, 20, std::nullopt},
        {"the device number, minor above 255", 0x11032c, 259, 300, std::nullopt},
        {"another device's number", 0x702, 7, 1, 0x702},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bookmark::fileSystemIdentity(c.fsid, c.major, c.minor), c.identity);
    }
    // The kernel's own file systems have none of their own, whatever the kernel's version.
    const std::optional<bookmark::Identity> proc = bookmark::identityOf("/proc");
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->fileSystem, std::nullopt);
}

// On a file system with an identity of its own the bookmark keeps it, so another disk mounted at
// the path is told; a bookmark kept before it was still finds its folder, and is made again with it.
TEST_F(Bookmark, TheFileSystemTellsAnotherDiskMountedAtThePath) {
    const std::optional<bookmark::Identity> identity = bookmark::identityOf(folder().string());
    ASSERT_TRUE(identity);
    if (!identity->fileSystem)
        GTEST_SKIP() << "the file system of " << dir_ << " gives no identity of its own (statfs's f_fsid)";
    const plist::Data data = bookmark::createBookmarkData(folder(), bookmark::kWithSecurityScope);
    EXPECT_EQ(numberIn(data, "fileSystem"), identity->fileSystem);

    const bookmark::Resolved otherDisk =
        bookmark::resolveBookmarkData(withNumber(data, "fileSystem", *identity->fileSystem ^ 1), 0);
    EXPECT_EQ(otherDisk.path, folder());
    EXPECT_TRUE(otherDisk.isStale);
    EXPECT_TRUE(otherDisk.isReplaced);

    const plist::Data older = withNumber(data, "fileSystem", std::nullopt);
    const bookmark::Resolved resolved = bookmark::resolveBookmarkData(older, 0);
    EXPECT_EQ(resolved.path, folder());
    EXPECT_TRUE(resolved.isStale);
    EXPECT_FALSE(resolved.isReplaced);
    const plist::Data refreshed = bookmark::refreshBookmarkData(older, bookmark::kWithSecurityScope);
    EXPECT_EQ(numberIn(refreshed, "fileSystem"), identity->fileSystem);
    EXPECT_FALSE(bookmark::resolveBookmarkData(refreshed, 0).isStale);
}

// The disk came back on another device while the folder cannot be opened (mode 000), so its
// generation number cannot be read: the refreshed bookmark keeps the one it had, and a folder made
// anew later on the same inode is still told. Permissions bind users other than root.
TEST_F(Bookmark, ARefreshKeepsWhatCannotBeReadNow) {
    const std::optional<bookmark::Identity> identity = bookmark::identityOf(folder().string());
    ASSERT_TRUE(identity);
    if (!identity->generation)
        GTEST_SKIP() << "the file system of " << dir_ << " gives no generation numbers (FS_IOC_GETVERSION)";
    const plist::Data remounted = withNumber(
        bookmark::createBookmarkData(folder(), bookmark::kWithSecurityScope), "device", identity->device + 1);
    fs::permissions(dir_, fs::perms(0755));
    fs::permissions(folder().native(), fs::perms::none);
    files::testing::asUnprivileged([&] {
        ASSERT_EQ(bookmark::identityOf(folder().string())->generation, std::nullopt);
        const bookmark::Resolved resolved = bookmark::resolveBookmarkData(remounted, 0);
        EXPECT_TRUE(resolved.isStale);
        EXPECT_FALSE(resolved.isReplaced);
        for (const unsigned options :
             {unsigned{bookmark::kWithSecurityScope}, unsigned{bookmark::kMinimalBookmark}}) {
            const plist::Data refreshed = bookmark::refreshBookmarkData(remounted, options);
            EXPECT_EQ(numberIn(refreshed, "device"), identity->device);
            EXPECT_EQ(numberIn(refreshed, "generation"), identity->generation);
            EXPECT_EQ(numberIn(refreshed, "fileSystem"), identity->fileSystem);
            EXPECT_EQ(numberIn(refreshed, "options"), options);
            EXPECT_FALSE(bookmark::resolveBookmarkData(refreshed, 0).isStale);
        }
    });
    fs::permissions(folder().native(), fs::perms(0755));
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
        // A generation that is no number.
        "<plist><dict><key>path</key><string>/tmp</string><key>device</key><integer>1</integer>"
        "<key>inode</key><integer>1</integer><key>birth</key><integer>0</integer>"
        "<key>generation</key><string>7</string></dict></plist>",
        // A file system's identity that is no number.
        "<plist><dict><key>path</key><string>/tmp</string><key>device</key><integer>1</integer>"
        "<key>inode</key><integer>1</integer><key>birth</key><integer>0</integer>"
        "<key>fileSystem</key><data>AQ==</data></dict></plist>",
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
