// The companions' reader of the shared root-folder bookmark: which folder it starts access to,
// and what it does without a shared bookmark, with a broken one and after a new grant.
#include "menu-companion/store_client/security_scoped_access.h"

#include "index/preferences.h"
#include "platform/bookmark/bookmark.h"
#include "platform/fs/testing/test_folder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

using orvanta::storeclient::SecurityScopedAccess;
namespace keys = orvanta::keys;
namespace fs = std::filesystem;

// Each test gets a fresh folder with two subfolders to grant, plus separate files for the group
// suite and for the process's own defaults; all of it is removed afterwards.
class SharedFolderAccess : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("shared-access");
        fs::create_directories(dir_ / "root");
        fs::create_directories(dir_ / "other");
        shared_ = std::make_shared<defaults::UserDefaults>(files::Path((dir_ / "group.plist").string()));
        own_ = std::make_unique<defaults::UserDefaults>(files::Path((dir_ / "own.plist").string()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    files::Path folder(const std::string& name) const { return files::Path((dir_ / name).string()); }
    // Stores a minimal bookmark of the named folder under the shared key, as the granting side
    // does.
    void grant(const std::string& name) {
        shared_->set(keys::sharedBookmark, bookmark::createBookmarkData(folder(name), bookmark::kMinimalBookmark));
    }
    // Resolves the process's own stored bookmark with security scope to its path, or gives nothing
    // when no bookmark is stored.
    std::optional<std::string> ownCopy() {
        const std::optional<plist::Data> data = own_->dataForKey(keys::bookmark);
        if (!data)
            return std::nullopt;
        return bookmark::resolveBookmarkData(*data, bookmark::kResolveWithSecurityScope).path.string();
    }

    fs::path dir_;
    std::shared_ptr<defaults::UserDefaults> shared_;
    std::unique_ptr<defaults::UserDefaults> own_;
};

TEST_F(SharedFolderAccess, StartsAccessToTheGrantedFolderAndKeepsItsOwnCopy) {
    grant("root");
    SecurityScopedAccess access(shared_, *own_);
    EXPECT_FALSE(access.activeSecureURL());
    EXPECT_TRUE(access.startAccessing());
    ASSERT_TRUE(access.activeSecureURL());
    EXPECT_EQ(access.activeSecureURL()->string(), folder("root").string());
    // The own copy resolves to the same folder, so the start stored a security-scoped bookmark of
    // it.
    EXPECT_EQ(ownCopy(), folder("root").string());
    // The start raises the folder's access count to one, and the caller's stop takes it back to
    // zero.
    EXPECT_EQ(bookmark::accessCount(folder("root")), 1);
    bookmark::stopAccessingSecurityScopedResource(*access.activeSecureURL());
    EXPECT_EQ(bookmark::accessCount(folder("root")), 0);
    EXPECT_TRUE(access.activeSecureURL()); // stays after the stop

    // A new grant in Orvanta: the next start follows it and replaces the copy.
    grant("other");
    EXPECT_TRUE(access.startAccessing());
    EXPECT_EQ(access.activeSecureURL()->string(), folder("other").string());
    EXPECT_EQ(ownCopy(), folder("other").string());
    bookmark::stopAccessingSecurityScopedResource(*access.activeSecureURL());
}

TEST_F(SharedFolderAccess, WithoutASharedBookmarkThatResolvesAnEarlierCopyIsNeverUsed) {
    grant("root");
    SecurityScopedAccess access(shared_, *own_);
    ASSERT_TRUE(access.startAccessing());
    bookmark::stopAccessingSecurityScopedResource(*access.activeSecureURL());
    // The first start succeeded and left an own copy of root: the earlier copy the cases below
    // must ignore.
    ASSERT_TRUE(ownCopy());

    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no shared key (Orvanta cleared the folder)", [&] { shared_->removeObject(keys::sharedBookmark); }},
        {"a value that is not data", [&] { shared_->set(keys::sharedBookmark, std::string("/tmp")); }},
        {"data that is no bookmark", [&] { shared_->set(keys::sharedBookmark, plist::Data{1, 2, 3}); }},
        {"a folder that is gone",
         [&] {
             fs::create_directories(dir_ / "gone");
             grant("gone");
             fs::remove_all(dir_ / "gone");
         }},
    };
    // Each case breaks the shared bookmark a different way. Every time, the start fails and no
    // folder is active, while the own copy still names root.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_FALSE(access.startAccessing());
        EXPECT_FALSE(access.activeSecureURL());
        EXPECT_EQ(ownCopy(), folder("root").string()); // kept, but not consulted
    }
    // Root's access count stays at zero, so the kept copy was never used to start access.
    EXPECT_EQ(bookmark::accessCount(folder("root")), 0);
}

TEST_F(SharedFolderAccess, AGroupSuiteThatCannotBeOpenedGivesNoFolder) {
    // A null group suite gives no folder and writes nothing into the process's own defaults.
    SecurityScopedAccess access(nullptr, *own_);
    EXPECT_FALSE(access.startAccessing());
    EXPECT_FALSE(access.activeSecureURL());
    EXPECT_FALSE(own_->objectForKey(keys::bookmark));
}

TEST_F(SharedFolderAccess, ABookmarkThatResolvesToWhatCannotBeEnteredIsKeptWithoutAccess) {
    // A plain file resolves like a folder but cannot be entered.
    { std::ofstream(dir_ / "plain-file") << "x"; }
    grant("plain-file");
    SecurityScopedAccess access(shared_, *own_);
    // The bookmark resolves, so its path is kept as the active folder, but the start fails and the
    // access count stays at zero.
    EXPECT_FALSE(access.startAccessing());
    ASSERT_TRUE(access.activeSecureURL());
    EXPECT_EQ(access.activeSecureURL()->string(), folder("plain-file").string());
    EXPECT_EQ(bookmark::accessCount(folder("plain-file")), 0);
}

} // namespace
