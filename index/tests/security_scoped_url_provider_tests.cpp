// Tests of the root-folder keeper: first launch, setting and clearing a folder, relaunches that
// resolve, refresh or lose the bookmark or find the folder replaced (also by another disk), a refresh
// while the folder cannot be read, and a group suite that cannot be opened. Each "launch" is a new
// provider over new defaults objects on the same files, as a new process would have.
#include "index/security_scoped_url_provider.h"
#include "index/tests/settings_fixture.h"
#include "platform/bookmark/bookmark.h"
#include "platform/fs/testing/folder_fixture.h"
#include "platform/plist/reader.h"
#include "platform/plist/writer.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using orvanta::SecurityScopedURLProvider;

constexpr const char* kStandard = "com.dunmorrow.Orvanta";
constexpr const char* kGroup = "group.com.dunmorrow.Orvanta";
constexpr const char* kKey = "com.dunmorrow.sandbox.bookmark";
constexpr const char* kSharedKey = "com.dunmorrow.sandbox.bookmark.shared";

class RootFolder : public orvanta::testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        fs::create_directories(dir_ / "Dev");
        fs::create_directories(dir_ / "Other");
    }
    void TearDown() override {
        provider_.reset();
        // Access lives as long as the process, as it would in the application; the next test (or
        // the same one repeated) starts with none.
        for (const char* name : {"Dev", "Other", "Missing", "Dev-old", "Moved", "Linked"})
            for (const files::Path& path : {folder(name), folder(name).resolvingLinks()})
                while (bookmark::accessCount(path) > 0)
                    bookmark::stopAccessingSecurityScopedResource(path);
        SettingsFixture::TearDown();
    }

    /// A new process: fresh defaults objects over the same files, and a new provider.
    SecurityScopedURLProvider& launch(bool suiteOpens = true) {
        provider_.reset();
        standard_ = std::make_unique<defaults::UserDefaults>(domainFile(kStandard));
        group_ = suiteOpens ? std::make_shared<defaults::UserDefaults>(domainFile(kGroup)) : nullptr;
        provider_ = std::make_unique<SecurityScopedURLProvider>(*standard_, group_);
        return *provider_;
    }

    files::Path folder(const char* name = "Dev") const { return files::Path((dir_ / name).string()); }

    /// The folder a stored bookmark names, and whether it is still fresh.
    static std::optional<bookmark::Resolved> stored(const plist::Dictionary& domain, const char* key) {
        const plist::Value* v = domain.find(key);
        if (!v || !v->isData())
            return std::nullopt;
        return bookmark::resolveBookmarkData(*v->asData(), 0);
    }

    /// Stores the security-scoped bookmark with one number set to `value`, or taken out (none), as
    /// another disk at the folder's path, a remount or an older bookmark would have it.
    void storeWithNumber(const std::string& key, std::optional<std::int64_t> value) {
        const plist::Data data = *onDisk(kStandard).find(kKey)->asData();
        plist::Value record =
            plist::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (value)
            record.asDictionary()->set(key, *value);
        else
            record.asDictionary()->erase(key);
        const std::string text = plist::writeXML(record);
        defaults::UserDefaults(domainFile(kStandard)).set(kKey, plist::Data(text.begin(), text.end()));
    }
    /// A number that a bookmark stored under `key` holds.
    std::optional<std::int64_t> storedNumber(const plist::Dictionary& domain, const char* key,
                                             const std::string& number) const {
        const plist::Value* v = domain.find(key);
        if (!v || !v->isData())
            return std::nullopt;
        const plist::Value record = plist::parse(
            std::string_view(reinterpret_cast<const char*>(v->asData()->data()), v->asData()->size()));
        const plist::Value* n = record.asDictionary()->find(number);
        return n && n->asInteger() ? std::optional(n->asInteger()->value) : std::nullopt;
    }

    std::unique_ptr<defaults::UserDefaults> standard_;
    std::shared_ptr<defaults::UserDefaults> group_;
    std::unique_ptr<SecurityScopedURLProvider> provider_;
};

TEST_F(RootFolder, AFirstLaunchFindsNoFolderAndWritesNothing) {
    SecurityScopedURLProvider& provider = launch();
    EXPECT_EQ(provider.url(), std::nullopt);
    EXPECT_EQ(provider.lostFolder(), std::nullopt);
    provider.setURL(std::nullopt); // clearing while nothing is set changes nothing
    EXPECT_EQ(provider.url(), std::nullopt);
    provider_.reset();
    EXPECT_FALSE(domainFile(kStandard).exists());
    EXPECT_FALSE(domainFile(kGroup).exists());
}

TEST_F(RootFolder, ASetFolderIsReadBackAtOnceAndStoredInBothDomains) {
    SecurityScopedURLProvider& provider = launch();
    provider.setURL(folder());
    EXPECT_EQ(provider.url(), folder());
    EXPECT_EQ(bookmark::accessCount(folder()), 1);
    const auto scoped = stored(onDisk(kStandard), kKey);
    const auto minimal = stored(onDisk(kGroup), kSharedKey);
    ASSERT_TRUE(scoped && minimal);
    EXPECT_EQ(scoped->path, folder());
    EXPECT_EQ(minimal->path, folder());
    EXPECT_EQ(onDisk(kStandard).size(), 1u);
    EXPECT_EQ(onDisk(kGroup).size(), 1u);
}

TEST_F(RootFolder, ARelaunchResolvesTheFolderAndRewritesTheSharedBookmark) {
    launch().setURL(folder());
    provider_.reset();
    bookmark::stopAccessingSecurityScopedResource(folder()); // the first process ended
    // The shared key is gone (or outdated); the next launch writes it again.
    defaults::UserDefaults(domainFile(kGroup)).removeObject(kSharedKey);
    SecurityScopedURLProvider& provider = launch();
    EXPECT_EQ(bookmark::accessCount(folder()), 1);
    EXPECT_EQ(provider.url(), folder());
    const auto minimal = stored(onDisk(kGroup), kSharedKey);
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->path, folder());
    EXPECT_FALSE(minimal->isStale);
}

// The folder granted was replaced at its path (a disk no longer mounted there, a folder made anew):
// the folder there now is not the one granted, so there is none, and the bookmarks stay as they
// were until the granted folder is back.
TEST_F(RootFolder, AFolderReplacedAtItsPathIsNoFolderUntilTheGrantedOneIsBack) {
    launch().setURL(folder());
    provider_.reset();
    bookmark::stopAccessingSecurityScopedResource(folder());
    const plist::Dictionary standardBefore = onDisk(kStandard);
    const plist::Dictionary groupBefore = onDisk(kGroup);
    fs::rename(dir_ / "Dev", dir_ / "Dev-old");
    fs::create_directory(dir_ / "Dev");

    SecurityScopedURLProvider& provider = launch();
    EXPECT_EQ(provider.url(), std::nullopt);
    EXPECT_EQ(provider.lostFolder(), (orvanta::LostFolder{orvanta::LostFolder::Why::replaced, folder()}));
    EXPECT_EQ(bookmark::accessCount(folder()), 0);
    EXPECT_EQ(onDisk(kStandard), standardBefore);
    EXPECT_EQ(onDisk(kGroup), groupBefore);

    fs::remove(dir_ / "Dev");
    EXPECT_EQ(provider.lostFolder(), (orvanta::LostFolder{orvanta::LostFolder::Why::gone, folder()}));
    fs::rename(dir_ / "Dev-old", dir_ / "Dev");
    EXPECT_EQ(provider.lostFolder(), std::nullopt);
    EXPECT_EQ(launch().url(), folder());
}

// The same folder on a disk mounted again under another device number is still the folder granted:
// its bookmarks are made anew in both domains.
TEST_F(RootFolder, ARemountedFolderIsKeptAndItsBookmarksRefreshed) {
    launch().setURL(folder());
    provider_.reset();
    plist::Data data = *onDisk(kStandard).find(kKey)->asData();
    std::string text(data.begin(), data.end());
    const std::size_t at = text.find("<integer>", text.find("<key>device</key>")) + 9;
    text.insert(at, "1");
    defaults::UserDefaults(domainFile(kStandard)).set(kKey, plist::Data(text.begin(), text.end()));
    defaults::UserDefaults(domainFile(kGroup)).removeObject(kSharedKey);
    ASSERT_TRUE(stored(onDisk(kStandard), kKey)->isStale);

    SecurityScopedURLProvider& provider = launch();
    EXPECT_EQ(provider.url(), folder());
    EXPECT_EQ(provider.lostFolder(), std::nullopt);
    const auto scoped = stored(onDisk(kStandard), kKey);
    const auto minimal = stored(onDisk(kGroup), kSharedKey);
    ASSERT_TRUE(scoped && minimal);
    EXPECT_FALSE(scoped->isStale);
    EXPECT_FALSE(minimal->isStale);
}

// Where the file system keeps no birth times (ext2, ext4 with small inodes), a folder made anew at
// the granted one's path may be handed its inode: the generation number tells it. The stored
// bookmark stands for one made there (no birth time) of a folder with another generation. A
// bookmark kept before generation numbers were still finds its folder, and is made again with one.
TEST_F(RootFolder, AFolderMadeAnewOnTheSameInodeIsToldByItsGenerationNumber) {
    launch().setURL(folder());
    provider_.reset();
    bookmark::stopAccessingSecurityScopedResource(folder());
    const std::optional<bookmark::Identity> identity = bookmark::identityOf(folder().string());
    ASSERT_TRUE(identity);
    if (!identity->generation)
        GTEST_SKIP() << "the file system of " << dir_ << " gives no generation numbers (FS_IOC_GETVERSION)";
    const plist::Data data = *onDisk(kStandard).find(kKey)->asData();
    const auto storeWith = [&](std::optional<std::int64_t> generation) {
        plist::Value record =
            plist::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        record.asDictionary()->set("birth", std::int64_t{0});
        if (generation)
            record.asDictionary()->set("generation", *generation);
        else
            record.asDictionary()->erase("generation");
        const std::string text = plist::writeXML(record);
        defaults::UserDefaults(domainFile(kStandard)).set(kKey, plist::Data(text.begin(), text.end()));
    };

    storeWith(*identity->generation + 1);
    const plist::Dictionary before = onDisk(kStandard);
    SecurityScopedURLProvider& provider = launch();
    EXPECT_EQ(provider.url(), std::nullopt);
    EXPECT_EQ(provider.lostFolder(), (orvanta::LostFolder{orvanta::LostFolder::Why::replaced, folder()}));
    EXPECT_EQ(bookmark::accessCount(folder()), 0);
    EXPECT_EQ(onDisk(kStandard), before);

    storeWith(std::nullopt);
    EXPECT_EQ(launch().url(), folder());
    EXPECT_EQ(provider_->lostFolder(), std::nullopt);
    const auto scoped = stored(onDisk(kStandard), kKey);
    ASSERT_TRUE(scoped);
    EXPECT_FALSE(scoped->isStale);
}

// Another disk mounted at the granted folder's path, whose root has the same inode, birth time and
// generation number (ext2 roots all do): only the file system's identity tells it, and the folder
// there is not the one granted. A bookmark kept before that identity was still finds its folder and
// is made again with it.
TEST_F(RootFolder, AnotherDiskMountedAtTheFoldersPathIsToldByItsFileSystem) {
    launch().setURL(folder());
    provider_.reset();
    bookmark::stopAccessingSecurityScopedResource(folder());
    const std::optional<bookmark::Identity> identity = bookmark::identityOf(folder().string());
    ASSERT_TRUE(identity);
    if (!identity->fileSystem)
        GTEST_SKIP() << "the file system of " << dir_ << " gives no identity of its own (statfs's f_fsid)";

    storeWithNumber("fileSystem", *identity->fileSystem ^ 1);
    const plist::Dictionary standardBefore = onDisk(kStandard);
    const plist::Dictionary groupBefore = onDisk(kGroup);
    SecurityScopedURLProvider& provider = launch();
    EXPECT_EQ(provider.url(), std::nullopt);
    EXPECT_EQ(provider.lostFolder(), (orvanta::LostFolder{orvanta::LostFolder::Why::replaced, folder()}));
    EXPECT_EQ(bookmark::accessCount(folder()), 0);
    EXPECT_EQ(onDisk(kStandard), standardBefore);
    EXPECT_EQ(onDisk(kGroup), groupBefore);

    storeWithNumber("fileSystem", std::nullopt);
    EXPECT_EQ(launch().url(), folder());
    EXPECT_EQ(provider_->lostFolder(), std::nullopt);
    EXPECT_EQ(storedNumber(onDisk(kStandard), kKey, "fileSystem"), identity->fileSystem);
    EXPECT_EQ(storedNumber(onDisk(kGroup), kSharedKey, "fileSystem"), identity->fileSystem);
    EXPECT_FALSE(stored(onDisk(kStandard), kKey)->isStale);
}

// The disk came back on another device while the granted folder cannot be read (mode 000): the
// stale bookmark is refreshed with the generation number it had, which cannot be read now, so that
// the folder deleted and made anew later on the same inode is not taken for the one granted.
// Permissions bind users other than root: the launch runs as "nobody" in a process of its own.
TEST_F(RootFolder, ABookmarkRefreshedWhileTheFolderCannotBeReadKeepsItsGenerationNumber) {
    launch().setURL(folder());
    provider_.reset();
    bookmark::stopAccessingSecurityScopedResource(folder());
    const std::optional<bookmark::Identity> identity = bookmark::identityOf(folder().string());
    ASSERT_TRUE(identity);
    if (!identity->generation)
        GTEST_SKIP() << "the file system of " << dir_ << " gives no generation numbers (FS_IOC_GETVERSION)";
    storeWithNumber("device", identity->device + 1);
    if (::geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
        ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(folder().string().c_str(), 0), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files::testing::asUnprivileged([&] {
        ASSERT_EQ(bookmark::identityOf(folder().string())->generation, std::nullopt);
        EXPECT_EQ(launch().url(), folder());
        provider_.reset();
        for (const auto& [domain, key] : {std::pair{kStandard, kKey}, std::pair{kGroup, kSharedKey}}) {
            SCOPED_TRACE(key);
            EXPECT_EQ(storedNumber(onDisk(domain), key, "device"), identity->device);
            EXPECT_EQ(storedNumber(onDisk(domain), key, "generation"), identity->generation);
        }
        // A process of its own ends without the tear-down, and removes its folder itself.
        ::chmod(folder().string().c_str(), 0755);
        std::error_code error;
        fs::remove_all(dir_, error);
    });
}

TEST_F(RootFolder, ABookmarkThatNoLongerResolvesGivesNoFolderAndStaysStored) {
    launch().setURL(folder());
    provider_.reset();
    const plist::Dictionary before = onDisk(kStandard);
    fs::rename(dir_ / "Dev", dir_ / "Moved");
    SecurityScopedURLProvider& provider = launch();
    EXPECT_EQ(provider.url(), std::nullopt);
    EXPECT_EQ(provider.lostFolder(), (orvanta::LostFolder{orvanta::LostFolder::Why::gone, folder()}));
    EXPECT_EQ(onDisk(kStandard), before);
}

TEST_F(RootFolder, ReplacingAndClearingTheFolderMovesAccessAndTheBookmarks) {
    SecurityScopedURLProvider& provider = launch();
    provider.setURL(folder());
    provider.setURL(folder()); // the same folder again: stop, rewrite, start
    EXPECT_EQ(provider.url(), folder());
    EXPECT_EQ(bookmark::accessCount(folder()), 1);
    provider.setURL(folder("Other"));
    EXPECT_EQ(provider.url(), folder("Other"));
    EXPECT_EQ(bookmark::accessCount(folder()), 0);
    EXPECT_EQ(bookmark::accessCount(folder("Other")), 1);
    EXPECT_EQ(stored(onDisk(kStandard), kKey)->path, folder("Other"));
    EXPECT_EQ(stored(onDisk(kGroup), kSharedKey)->path, folder("Other"));
    provider.setURL(std::nullopt);
    EXPECT_EQ(provider.url(), std::nullopt);
    EXPECT_EQ(bookmark::accessCount(folder("Other")), 0);
    EXPECT_TRUE(onDisk(kStandard).empty());
    EXPECT_TRUE(onDisk(kGroup).empty());
}

TEST_F(RootFolder, AFolderWhoseBookmarkCannotBeMadeIsUsedUntilTheProcessEnds) {
    SecurityScopedURLProvider& provider = launch();
    provider.setURL(folder());
    provider.setURL(folder("Missing"));
    EXPECT_EQ(provider.url(), folder("Missing"));
    // The old folder's bookmarks were removed and the new one has none.
    EXPECT_TRUE(onDisk(kStandard).empty());
    EXPECT_TRUE(onDisk(kGroup).empty());
    EXPECT_EQ(launch().url(), std::nullopt);
}

// A folder granted through a link is kept, bookmarked and accessed by its real path.
TEST_F(RootFolder, AFolderGrantedThroughALinkIsKeptByItsRealPath) {
    fs::create_directory_symlink(dir_ / "Dev", dir_ / "Linked");
    SecurityScopedURLProvider& provider = launch();
    provider.setURL(folder("Linked"));
    const files::Path real = folder().resolvingLinks();
    EXPECT_EQ(provider.url(), real);
    EXPECT_EQ(bookmark::accessCount(real), 1);
    EXPECT_EQ(bookmark::accessCount(folder("Linked")), 0);
    EXPECT_EQ(stored(onDisk(kStandard), kKey)->path, real);
    EXPECT_EQ(stored(onDisk(kGroup), kSharedKey)->path, real);
}

TEST_F(RootFolder, WithoutTheGroupSuiteOnlyTheStandardKeyIsKept) {
    SecurityScopedURLProvider& provider = launch(false);
    provider.setURL(folder());
    EXPECT_EQ(provider.url(), folder());
    EXPECT_EQ(stored(onDisk(kStandard), kKey)->path, folder());
    EXPECT_FALSE(domainFile(kGroup).exists());
    EXPECT_EQ(launch(false).url(), folder());
}

} // namespace
