// Tests of user defaults: registration never written, typed reads, the file round trip, other
// writers seen on the next read, locked writes from several processes, unreadable files, suites.
#include "platform/defaults/defaults.h"
#include "platform/plist/reader.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/fs/testing/unreadable_files.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using defaults::UserDefaults;
using plist::Value;

// Fixture for every test. Each test gets a fresh folder, and XDG_CONFIG_HOME points at its
// "config" subfolder, so domain files found through preferencesDirectory() stay inside the folder
// that TearDown removes.
class Defaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("defaults-test");
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Builds the path of a domain file placed directly in the test folder, not under config. The
    // default name is "domain.plist".
    files::Path file(const std::string& name = "domain.plist") const {
        return files::Path((dir_ / name).string());
    }
    // Parses the file without going through UserDefaults, so assertions check what really reached
    // disk. The file must exist and hold a dictionary, since asDictionary() is dereferenced as it
    // stands.
    static plist::Dictionary onDisk(const files::Path& path) {
        return *plist::parse(plist::readFile(path.native())).asDictionary();
    }

    fs::path dir_;
};

// Before any registration, an absent bool reads false. After registration, reads answer from it,
// yet no file exists until the first set, and the file then holds only the key that was set.
TEST_F(Defaults, RegisteredValuesAnswerReadsButAreNeverWritten) {
    UserDefaults d(file());
    EXPECT_FALSE(d.boolForKey("ignorePods"));
    d.registerDefaults({{"ignorePods", true}, {"launchCount", 3}, {"name", "x"}});
    EXPECT_TRUE(d.boolForKey("ignorePods"));
    EXPECT_EQ(d.integerForKey("launchCount"), 3);
    EXPECT_FALSE(fs::exists(d.file().native()));
    d.set("other", 1);
    EXPECT_EQ(onDisk(d.file()), (plist::Dictionary{{"other", 1}}));
    // A value set by the user wins over a registration, also a later one, and goes to the file.
    d.set("ignorePods", false);
    d.registerDefaults({{"ignorePods", true}});
    EXPECT_FALSE(d.boolForKey("ignorePods"));
    EXPECT_EQ(onDisk(d.file()), (plist::Dictionary{{"other", 1}, {"ignorePods", false}}));
    // Removing the user's value brings the registered one back.
    d.removeObject("ignorePods");
    EXPECT_TRUE(d.boolForKey("ignorePods"));
    EXPECT_EQ(onDisk(d.file()), (plist::Dictionary{{"other", 1}}));
}

// Each row gives a stored value and what each typed getter must return. For example, -2.75 reads
// as integer -2, "17 apples" as 17, "YES" as true but integer 0, and data or an array as false, 0
// and no string.
TEST_F(Defaults, TypedReadsConvertAsThePlatformDoes) {
    struct Case {
        Value stored;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
        std::optional<std::string> asString;
    };
    const Case cases[] = {
        {true, true, 1, 1, "1"},
        {false, false, 0, 0, "0"},
        {42, true, 42, 42, "42"},
        {0, false, 0, 0, "0"},
        {-2.75, true, -2, -2.75, "-2.75"},
        {"YES", true, 0, 0, "YES"},
        {"no", false, 0, 0, "no"},
        {"17 apples", true, 17, 17, "17 apples"},
        {"true", true, 0, 0, "true"},
        {plist::Data{1, 2}, false, 0, 0, std::nullopt},
        {plist::Array{1}, false, 0, 0, std::nullopt},
    };
    UserDefaults d(file());
    // The single key "k" is overwritten every round, so each set replaces the previous value and
    // its type. SCOPED_TRACE names the stored type when an expectation fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(plist::typeName(c.stored.type()));
        d.set("k", c.stored);
        EXPECT_EQ(d.boolForKey("k"), c.asBool);
        EXPECT_EQ(d.integerForKey("k"), c.asInteger);
        EXPECT_DOUBLE_EQ(d.doubleForKey("k"), c.asDouble);
        EXPECT_EQ(d.stringForKey("k"), c.asString);
    }
    // Absent keys read as false, 0 and nullopt. dataForKey on "k" gives nullopt because "k" still
    // holds the last case, an array, not data.
    EXPECT_FALSE(d.boolForKey("absent"));
    EXPECT_EQ(d.integerForKey("absent"), 0);
    EXPECT_EQ(d.stringForKey("absent"), std::nullopt);
    EXPECT_EQ(d.dataForKey("k"), std::nullopt);
}

TEST_F(Defaults, EveryKindRoundTripsThroughTheFile) {
    // The integer needs more than 32 bits, and the string holds "<", ">" and "&", which an XML
    // plist must escape, so both test the encoding as well as the storage.
    const plist::Dictionary values{
        {"bool", true},
        {"integer", std::int64_t{-9000000000}},
        {"double", 0.1},
        {"string", "a <b> & c"},
        {"data", plist::Data{0, 255, 7}},
        {"date", plist::Date{700000000}},
        {"array", plist::Array{"x", 2}},
        {"dictionary", plist::Dictionary{{"inner", false}}},
    };
    {
        // The writer lives in its own scope and is gone before the reader opens the file, so the
        // reader can only see what was saved.
        UserDefaults writer(file());
        for (const auto& [key, value] : values)
            writer.set(key, value);
    }
    UserDefaults reader(file());
    EXPECT_TRUE(reader.boolForKey("bool"));
    EXPECT_EQ(reader.integerForKey("integer"), -9000000000);
    EXPECT_EQ(reader.doubleForKey("double"), 0.1);
    EXPECT_EQ(reader.stringForKey("string"), "a <b> & c");
    EXPECT_EQ(reader.dataForKey("data"), (plist::Data{0, 255, 7}));
    EXPECT_EQ(reader.dateForKey("date"), plist::Date{700000000});
    EXPECT_EQ(reader.arrayForKey("array"), (plist::Array{"x", 2}));
    EXPECT_EQ(reader.dictionaryForKey("dictionary"), (plist::Dictionary{{"inner", false}}));
    EXPECT_EQ(onDisk(reader.file()), values);
    // Only the file itself and its lock are left in the folder: no temporary files.
    std::vector<std::string> names;
    // Lists the test folder after the round trip; exactly the domain file and its ".lock"
    // companion must remain.
    for (const auto& e : fs::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"domain.plist", "domain.plist.lock"}));
}

// Two instances on one file act as two processes. The later reads of mine return what theirs
// saved, without any reload call.
TEST_F(Defaults, AReadSeesWhatAnotherWriterSavedMeanwhile) {
    UserDefaults mine(file());
    mine.set("a", 1);
    EXPECT_EQ(mine.integerForKey("a"), 1);
    UserDefaults theirs(file()); // another process's view of the same domain
    theirs.set("a", 2);
    theirs.set("b", "new");
    EXPECT_EQ(mine.integerForKey("a"), 2);
    EXPECT_EQ(mine.stringForKey("b"), "new");
    // A change of mine after theirs keeps their keys.
    mine.set("c", true);
    EXPECT_EQ(onDisk(file()), (plist::Dictionary{{"a", 2}, {"b", "new"}, {"c", true}}));
    // Once the file is deleted, reads return nullopt, so nothing stale is served from memory.
    fs::remove(file().native());
    EXPECT_EQ(mine.objectForKey("a"), std::nullopt);
}

// Three forked children each write 40 distinct keys through their own instance at the same time. A
// write made from a stale copy outside the lock would drop the other children's keys, so 3 × 40 =
// 120 keys must remain.
TEST_F(Defaults, ProcessesWritingAtOnceLoseNoKey) {
    const files::Path path = file();
    std::vector<pid_t> children;
    for (int p = 0; p < 3; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Child branch: it ends with _exit, which skips atexit handlers, so only the parent runs
        // test teardown and reports results.
        if (pid == 0) {
            UserDefaults d(path);
            for (int i = 0; i < 40; ++i)
                d.set("p" + std::to_string(p) + "-" + std::to_string(i), i);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that crashed or aborted, for example on a failed write, makes this expectation
        // fail.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(onDisk(path).size(), 120u);
    UserDefaults d(path);
    EXPECT_EQ(d.integerForKey("p2-39"), 39);
}

// A truncated plist reads as empty and is reported on stderr. The first set keeps the broken bytes
// unchanged in a ".bad" copy before writing the new file.
TEST_F(Defaults, AnUnreadableFileReadsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
    const std::string broken = "<plist><dict><key>a</key>";
    file().write(broken);
    UserDefaults d(file());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(d.objectForKey("a"), std::nullopt);
    d.set("b", 1);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("defaults: " + file().string() + ": "), std::string::npos) << messages;
    EXPECT_NE(messages.find("kept the unreadable " + file().string() + " as " + file().string() + ".bad"),
              std::string::npos)
        << messages;
    EXPECT_EQ(files::Path(file().string() + ".bad").read(), broken);
    EXPECT_EQ(onDisk(file()), (plist::Dictionary{{"b", 1}}));
}

// A preferences file that is a FIFO, a link to a device or larger than a preferences file ever is
// reads empty at once, with the reason, and is kept aside before the first write like any
// unreadable file.
TEST_F(Defaults, APreferencesFileThatIsNoRegularFileOrTooLargeReadsEmptyAtOnce) {
    // The ".bad" copy left by the previous case is unlinked first, so each case starts without
    // one.
    for (const auto& [name, kind] : files::testing::kUnreadableCases) {
        SCOPED_TRACE(name);
        ::unlink((file().string() + ".bad").c_str());
        files::testing::placeUnreadable(file(), kind, UserDefaults::kReadLimit);
        // The 10-second bound turns a read that blocks, such as one on a FIFO with no writer, into
        // a failure instead of a hang. kind is copied by an init-capture because C++17 does not
        // allow capturing a structured binding by name.
        files::testing::finishesWithin(std::chrono::seconds(10), name, [&, kind = kind] {
            UserDefaults d(file());
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(d.objectForKey("a"), std::nullopt);
            d.set("b", 1);
            const std::string messages = ::testing::internal::GetCapturedStderr();
            const std::string reason =
                kind == files::testing::Unreadable::PastBound
                    ? "larger than 1 MiB"
                    : std::string("not a regular file but a ") +
                          (kind == files::testing::Unreadable::FIFO ? "FIFO" : "character device");
            // The path appears twice: once as the message prefix naming the domain, and again
            // inside the reason text.
            EXPECT_NE(messages.find("defaults: " + file().string() + ": " + file().string() + ": " + reason),
                      std::string::npos)
                << messages;
            EXPECT_EQ(onDisk(file()), (plist::Dictionary{{"b", 1}}));
        });
    }
}

// An absolute XDG_CONFIG_HOME puts preferences in orvanta/Preferences under it. A relative value
// is ignored, and HOME/.config is used instead.
TEST_F(Defaults, DomainsLiveUnderTheXDGConfigFolder) {
    EXPECT_EQ(defaults::preferencesDirectory().string(),
              (dir_ / "config" / "orvanta" / "Preferences").string());
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    ::setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(defaults::preferencesDirectory().string(),
              (dir_ / ".config" / "orvanta" / "Preferences").string());
}

// Asking twice for the same suite name gives the same pointer. Empty or dot names, names with a
// slash, "NSGlobalDomain" and the standard domain's own name all give nullptr.
TEST_F(Defaults, SuitesAreOneInstancePerNameAndRefuseNamesThatAreNoFileName) {
    auto suite = UserDefaults::suite("group.com.example.shared");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite, UserDefaults::suite("group.com.example.shared"));
    EXPECT_EQ(suite->file().string(),
              (dir_ / "config" / "orvanta" / "Preferences" / "group.com.example.shared.plist").string());
    suite->set("showRecentsInMenu", false);
    EXPECT_TRUE(fs::exists(suite->file().native()));
    for (const char* bad : {"", ".", "..", "../escape", "a/b", "NSGlobalDomain"})
        EXPECT_EQ(UserDefaults::suite(bad), nullptr) << bad;
    EXPECT_EQ(UserDefaults::suite(defaults::standardDomainName()), nullptr);
}

TEST_F(Defaults, TheStandardDomainIsNamedByTheProcess) {
    // Tests run each case in a fresh process, so the name can still be set here.
    defaults::setStandardDomainName("com.example.app");
    // standard() returns the same instance on every call, and its file is named after the domain
    // set just above.
    UserDefaults& standard = UserDefaults::standard();
    EXPECT_EQ(&standard, &UserDefaults::standard());
    EXPECT_EQ(standard.file().string(),
              (dir_ / "config" / "orvanta" / "Preferences" / "com.example.app.plist").string());
}

} // namespace
