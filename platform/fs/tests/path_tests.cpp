// Tests of the file-path type: text operations, relative paths, file access, atomic writes, glob.
#include "platform/fs/path.h"
#include "platform/fs/testing/folder_fixture.h"
#include "platform/fs/testing/unreadable_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using files::Path;

using TempDir = files::testing::FolderFixture;

// Turns paths into their text so that EXPECT_EQ can compare whole lists and print both sides on
// failure; the order is kept, so each comparison also checks the order the function under test
// gave.
std::vector<std::string> texts(const std::vector<Path>& paths) {
    std::vector<std::string> out;
    for (const Path& p : paths)
        out.push_back(p.string());
    return out;
}

// Pure text operations, touching no file: the expectations fix the edge cases of the root, bare
// names, trailing slashes, dot components and dotted names.
TEST(Path, TextOperations) {
    const Path p("/Users/me/App.xcodeproj/project.pbxproj");
    EXPECT_EQ(p.components(),
              (std::vector<std::string>{"/", "Users", "me", "App.xcodeproj", "project.pbxproj"}));
    EXPECT_EQ(p.lastComponent(), "project.pbxproj");
    EXPECT_EQ(p.lastComponentWithoutExtension(), "project");
    EXPECT_EQ(p.extension(), "pbxproj");
    EXPECT_EQ(p.parent(), Path("/Users/me/App.xcodeproj"));
    EXPECT_EQ(p.parent().extension(), "xcodeproj");
    EXPECT_EQ(Path("/a").parent(), Path("/"));
    // The root is its own parent, so a loop climbing by parent() ends at "/" rather than at an
    // empty path.
    EXPECT_EQ(Path("/").parent(), Path("/"));
    // A bare name has "." as its parent, never an empty path.
    EXPECT_EQ(Path("name").parent(), Path("."));
    EXPECT_EQ(Path("a/b/").parent(), Path("a"));
    EXPECT_EQ(Path("a/b/").lastComponent(), "b");
    // A leading dot starts the name, not an extension, so ".gitignore" has none.
    EXPECT_EQ(Path("x/.gitignore").extension(), "");
    EXPECT_EQ(Path("x/archive.tar.gz").extension(), "gz");
    // Only the last dot splits: "archive.tar.gz" gives "gz" and keeps "archive.tar" as the name.
    EXPECT_EQ(Path("x/archive.tar.gz").lastComponentWithoutExtension(), "archive.tar");
    EXPECT_EQ(Path("rel/./x").components(), (std::vector<std::string>{"rel", "x"}));
    EXPECT_EQ(Path("a") / "b", Path("a/b"));
    EXPECT_EQ(Path("a/") / "b", Path("a/b"));
    // Joining an absolute path replaces the left side instead of appending to it.
    EXPECT_EQ(Path("a") / "/abs", Path("/abs"));
    EXPECT_EQ(Path("") / "b", Path("b"));
    EXPECT_EQ(Path("a") / "", Path("a"));
    // Paths built by joining and from the same text compare equal, so they must hash alike or
    // lookups in hashed containers would miss.
    EXPECT_EQ(std::hash<Path>()(Path("a/b")), std::hash<Path>()(Path("a") / "b"));
}

// Relative paths climb with one ".." for each component of the base not shared with the path: "/"
// against "/work/project" shares only the root, leaving two components to climb, so "../..".
TEST(Path, RelativeToBase) {
    const Path base("/work/project");
    // A path relative to itself is the empty path, which has no components at all.
    EXPECT_EQ(base.relative(base), Path(""));
    EXPECT_TRUE(base.relative(base).components().empty());
    EXPECT_EQ(Path("/work/project/file.swift").relative(base), Path("file.swift"));
    EXPECT_EQ(Path("/work/project/a/b.swift").relative(base), Path("a/b.swift"));
    EXPECT_EQ(Path("/work").relative(base), Path(".."));
    EXPECT_EQ(Path("/work/other/x").relative(base), Path("../other/x"));
    // ".." inside the path is folded and a trailing slash on the base is ignored before the two
    // are compared.
    EXPECT_EQ(Path("/work/project/../project/x").relative(Path("/work/project/")), Path("x"));
    EXPECT_EQ(Path("/").relative(base), Path("../.."));
}

// absolute() prefixes the current folder to a relative path and then folds "." and ".." and drops
// a trailing slash: "x/../y/" becomes the current folder joined with "y".
TEST(Path, AbsoluteIsNormalised) {
    const Path cwd(std::filesystem::current_path());
    EXPECT_EQ(Path("x/../y/").absolute(), cwd / "y");
    EXPECT_EQ(Path("/a/./b/../c").absolute(), Path("/a/c"));
    EXPECT_TRUE(Path("rel").absolute().isAbsolute());
}

// Builds "alias" as a relative link to "real" and "dev-link" as an absolute link through "alias",
// so one spelling passes through two links; all must end at the same text.
TEST_F(TempDir, ResolvingLinksGivesOneTextForEverySpellingOfAFolder) {
    folder("real/Dev");
    link("real", "alias");
    link(root_.string() + "/alias/Dev", "dev-link");
    const Path real = (root_ / "real/Dev").resolvingLinks();
    EXPECT_TRUE(real.isAbsolute());
    for (const char* spelling : {"real/Dev", "real/Dev/", "alias/Dev", "dev-link", "alias/../real/Dev"})
        EXPECT_EQ((root_ / spelling).resolvingLinks(), real) << spelling;
    // A path through a folder that does not exist is still made absolute, with ".." folded against
    // the text.
    EXPECT_EQ((root_ / "missing/../x").resolvingLinks(), root_ / "x") << "made absolute";
}

TEST_F(TempDir, ReadsWritesAndLists) {
    const Path file = root_ / "f.txt";
    EXPECT_FALSE(file.exists());
    file.write(std::string_view("one"));
    EXPECT_TRUE(file.exists());
    EXPECT_FALSE(file.isDirectory());
    EXPECT_EQ(file.read(), "one");
    // The second write is the atomic one and its bytes end in a NUL; reading them back whole
    // checks that nothing stops at the zero byte.
    file.write(std::vector<std::uint8_t>{'t', 'w', 'o', 0}, true);
    EXPECT_EQ(file.read(), std::string("two\0", 4));
    (root_ / "sub" / "deeper").mkpath();
    (root_ / "sub" / "deeper").mkpath(); // an existing folder is fine
    EXPECT_TRUE((root_ / "sub").isDirectory());
    // children() gives full paths; "f.txt" comes before "sub", as their names sort.
    EXPECT_EQ(texts(root_.children()), (std::vector<std::string>{file.string(), (root_ / "sub").string()}));
    (root_ / "sub").remove();
    EXPECT_FALSE((root_ / "sub").exists());
    // Removing what is already gone is an error rather than a silent success.
    EXPECT_THROW((root_ / "sub").remove(), std::system_error);
    EXPECT_THROW((root_ / "missing").read(), std::system_error);
    // write() does not make missing parent folders, unlike the fixture's file() helper.
    EXPECT_THROW((root_ / "missing" / "x").write(std::string_view("x")), std::system_error);
}

// A reader of users' files is never held up nor flooded by what stands where a file should be: a FIFO
// and a device are refused at once, a file is read up to its bound, and each says why.
TEST_F(TempDir, ReadsOnlyRegularFilesUpToTheirBound) {
    // Each case is placed at the same path, replacing the one before, so one file name serves
    // every kind.
    const Path file = root_ / "HEAD";
    const std::size_t bound = 64;
    // Each message is the path followed by the reason; the bound of 64 bytes appears in the last.
    const std::pair<files::testing::Unreadable, std::string> expected[] = {
        {files::testing::Unreadable::FIFO, file.string() + ": not a regular file but a FIFO"},
        {files::testing::Unreadable::DeviceLink,
         file.string() + ": not a regular file but a character device"},
        {files::testing::Unreadable::PastBound, file.string() + ": larger than 64 bytes"},
    };
    for (const auto& [kind, message] : expected) {
        SCOPED_TRACE(message);
        files::testing::placeUnreadable(file, kind, bound);
        // A FIFO with no writer can keep an open or read waiting for ever; the guard ends the
        // binary after ten seconds instead of letting the run hang. The init-capture gives the
        // lambda its own reference to the loop's binding.
        files::testing::finishesWithin(std::chrono::seconds(10), message, [&, &message = message] {
            // Both the byte read and the text read must refuse each case, and in the same way.
            for (const bool text : {false, true}) {
                try {
                    text ? (void)file.readText(bound) : (void)file.read(bound);
                    ADD_FAILURE() << "no error";
                } catch (const std::system_error& e) {
                    EXPECT_EQ(std::string(e.what()), message);
                    // The expected code follows from the message: a size past the bound gives
                    // EFBIG, any thing that is not a regular file gives EINVAL.
                    EXPECT_EQ(e.code().value(), message.ends_with("bytes") ? EFBIG : EINVAL);
                }
            }
        });
    }
    // A file of exactly the bound is accepted: 64 bytes under a bound of 64 are read, while 65 are
    // refused above.
    file.remove();
    file.write(std::string(bound, 'x'));
    EXPECT_EQ(file.read(bound), std::string(bound, 'x'));
    // A link to a regular file is followed; the bound counts in the units it is named in.
    (root_ / "target").write(std::string(2048, 'y'));
    link("target", "link");
    // Through the link the target's 2048 bytes fit a bound of 2048.
    EXPECT_EQ((root_ / "link").read(2048).size(), 2048u);
    try {
        (void)(root_ / "link").read(1024);
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
        // 2048 bytes against a bound of 1024 fail, and the bound is written as "1 KiB", not "1024
        // bytes".
        EXPECT_EQ(std::string(e.what()), (root_ / "link").string() + ": larger than 1 KiB");
    }
    try {
        (void)root_.read();
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
        // A folder where a file is expected gives EISDIR.
        EXPECT_EQ(e.code().value(), EISDIR);
    }
}

// Files that report no size (those of /proc) are read to their end, and one that goes past the
// bound while it is read is refused all the same.
TEST(Path, ReadsFilesOfUnknownSizeWithinTheirBound) {
    // Files of /proc report no size to stat yet have content, so a read without a bound must read
    // until end of file to find "Name:".
    EXPECT_NE(Path("/proc/self/status").read().find("Name:"), std::string::npos);
    try {
        (void)Path("/proc/self/status").read(16);
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()), "/proc/self/status: larger than 16 bytes");
        EXPECT_EQ(e.code().value(), EFBIG);
    }
}

TEST_F(TempDir, AtomicWriteReplacesWholeFileAndKeepsMode) {
    const Path file = root_ / "project.pbxproj";
    file.write(std::string_view("old contents"));
    ::chmod(file.string().c_str(), 0640);
    const std::string big(1 << 20, 'x');
    file.write(big, true);
    EXPECT_EQ(file.read(), big);
    struct stat st {};
    ASSERT_EQ(::stat(file.string().c_str(), &st), 0);
    // Only the permission bits are compared; the file type bits of st_mode are masked off.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(root_.children().size(), 1u); // no temporary file left behind
    // A failing atomic write leaves the old file untouched and no temporary behind.
    const Path intoMissing = root_ / "nope" / "file";
    // The parent folder does not exist, so the atomic write throws before it can touch anything.
    EXPECT_THROW(intoMissing.write(std::string_view("x"), true), std::system_error);
    EXPECT_EQ(file.read(), big);
}

// Files are made in the order b, a, but the matches come sorted by name; a folder that matches is
// marked with a trailing slash.
TEST_F(TempDir, GlobMatchesInOrderAndMarksFolders) {
    (root_ / "b.pbxproj").write(std::string_view(""));
    (root_ / "a.pbxproj").write(std::string_view(""));
    (root_ / "c.txt").write(std::string_view(""));
    (root_ / "App.xcodeproj").mkpath();
    EXPECT_EQ(texts(files::glob(root_, "*.pbxproj")),
              (std::vector<std::string>{(root_ / "a.pbxproj").string(), (root_ / "b.pbxproj").string()}));
    // Brace alternatives are matched one after the other, each sorted.
    EXPECT_EQ(texts(files::glob(root_, "*.{txt,xcodeproj}")),
              (std::vector<std::string>{(root_ / "c.txt").string(), (root_ / "App.xcodeproj/").string()}));
    // No match and a missing folder both give an empty list rather than an error.
    EXPECT_TRUE(files::glob(root_, "*.none").empty());
    EXPECT_TRUE(files::glob(root_ / "missing", "*").empty());
}

TEST_F(TempDir, GlobTreatsTheFolderLiterally) {
    // Folders whose names are patterns must match only themselves, never their look-alike siblings.
    const std::pair<const char*, const char*> folders[] = {
        {"a[1]", "a1"}, {"b{c,d}", "bc"}, {"q?", "qx"},
        {"s*", "sx"},   {"~t", "t"},      {"back\\slash", "backslash"},
    };
    for (const auto& [literal, lookAlike] : folders) {
        SCOPED_TRACE(literal);
        (root_ / literal).mkpath();
        (root_ / lookAlike).mkpath();
        (root_ / literal / "mine.pbxproj").write(std::string_view(""));
        (root_ / lookAlike / "other.pbxproj").write(std::string_view(""));
        // Read as a pattern, "a[1]" would match its sibling "a1" and "q?" would match "qx",
        // bringing in "other.pbxproj"; only "mine.pbxproj" may come back.
        EXPECT_EQ(texts(files::glob(root_ / literal, "*.pbxproj")),
                  (std::vector<std::string>{(root_ / literal / "mine.pbxproj").string()}));
    }
}

// A name holding the byte 0xFF is left out of the matches quietly rather than failing the whole
// glob.
TEST_F(TempDir, GlobSkipsMatchesThatAreNotUTF8) {
    (root_ / "ok.txt").write(std::string_view(""));
    (root_ / "bad\xFF.txt").write(std::string_view(""));
    EXPECT_EQ(texts(files::glob(root_, "*.txt")), (std::vector<std::string>{(root_ / "ok.txt").string()}));
}

TEST_F(TempDir, ReadTextRefusesBytesThatAreNotUTF8) {
    const Path good = root_ / "good.xcconfig";
    // "\xC3\xA9" is a valid two-byte UTF-8 sequence and must come back unchanged.
    good.write(std::string_view("A = \xC3\xA9\n"));
    EXPECT_EQ(good.readText(), "A = \xC3\xA9\n");
    const Path bad = root_ / "bad.xcconfig";
    // 0xFF can never occur in UTF-8, so readText refuses the file with EILSEQ and names it in the
    // message.
    bad.write(std::string_view("A = \xFF\n"));
    try {
        (void)bad.readText();
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EILSEQ);
        EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos);
    }
}

TEST_F(TempDir, EntriesMatchingListsNamesWithoutReadingTheFolderAsAPattern) {
    // Every character glob(3) would read as syntax, in the folder's own name.
    for (const char* literal : {"App [old].xcodeproj", "b{c,d}", "q?*", "~t", "back\\slash"}) {
        SCOPED_TRACE(literal);
        const Path folder = root_ / literal;
        folder.mkpath();
        (folder / "b.xcscheme").write(std::string_view(""));
        (folder / "a.xcscheme").write(std::string_view(""));
        (folder / ".hidden.xcscheme").write(std::string_view(""));
        (folder / "c.txt").write(std::string_view(""));
        (folder / "d.xcscheme").mkpath();
        // "*" does not match a leading dot, so ".hidden.xcscheme" is left out; the folder
        // "d.xcscheme" is listed without a trailing slash, and all three come sorted by name.
        EXPECT_EQ(
            texts(files::entriesMatching(folder, "*.xcscheme")),
            (std::vector<std::string>{(folder / "a.xcscheme").string(), (folder / "b.xcscheme").string(),
                                      (folder / "d.xcscheme").string()}));
        EXPECT_EQ(texts(files::entriesMatchingOrThrow(folder, "a.*")),
                  (std::vector<std::string>{(folder / "a.xcscheme").string()}));
    }
    // Even the variant that throws gives an empty list for a missing path or a plain file.
    EXPECT_TRUE(files::entriesMatching(root_ / "missing", "*").empty());
    EXPECT_TRUE(files::entriesMatchingOrThrow(root_ / "missing", "*").empty());
    (root_ / "plain").write(std::string_view(""));
    EXPECT_TRUE(files::entriesMatching(root_ / "plain", "*").empty());
    EXPECT_TRUE(files::entriesMatchingOrThrow(root_ / "plain", "*").empty());
}

// A folder's last-access time stands for its last use; listing it must not move it. On a relatime
// mount the first listing after a change moves it, which is the case made here.
TEST_F(TempDir, ListingAFolderLeavesItsLastAccessTime) {
    const Path folder = root_ / "App.xcodeproj";
    folder.mkpath();
    (folder / "project.pbxproj").write(std::string_view(""));
    const auto accessed = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(folder.string().c_str(), &st), 0);
        return std::pair(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    };
    const auto setOld = [&] {
        // The access time is put at 1000000000 seconds, far older than the folder's change times,
        // while UTIME_OMIT leaves the modification time alone; on a relatime mount that makes the
        // next plain listing move it.
        const struct timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.string().c_str(), times, 0), 0);
    };

    setOld();
    EXPECT_EQ(files::entryNames(folder), std::vector<std::string>{"project.pbxproj"});
    EXPECT_EQ(files::entriesMatching(folder, "*.pbxproj").size(), 1u);
    EXPECT_EQ(folder.children().size(), 1u);
    // All three library listings have run, and the access time is still exactly the one set above.
    EXPECT_EQ(accessed(), std::pair(std::int64_t{1000000000}, 0L));

    // A plain listing does move it here, or the file system keeps no access times to protect.
    DIR* dir = ::opendir(folder.string().c_str());
    ASSERT_NE(dir, nullptr);
    while (::readdir(dir) != nullptr) {
    }
    ::closedir(dir);
    // When even the plain listing leaves the time, the file system keeps no access times, the pass
    // above proves nothing, and the test is skipped.
    if (accessed() == std::pair(std::int64_t{1000000000}, 0L))
        GTEST_SKIP() << "this file system does not update access times on listing";
}

TEST_F(TempDir, EntryNamesOfWhatIsNoFolderThrowNamingIt) {
    (root_ / "plain").write(std::string_view(""));
    // A missing path must give ENOENT and a plain file ENOTDIR, and the message must name the path
    // either way.
    for (const auto& [name, error] : {std::pair("missing", ENOENT), std::pair("plain", ENOTDIR)}) {
        try {
            files::entryNames(root_ / name);
            ADD_FAILURE() << name << ": no error";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), error) << name;
            EXPECT_NE(std::string(e.what()).find((root_ / name).string()), std::string::npos) << e.what();
        }
    }
}

} // namespace
