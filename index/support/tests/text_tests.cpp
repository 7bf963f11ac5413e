// Tests of the path operations, the home folder written as "~", folder display names and the edit
// distance.
#include "index/support/text.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

using namespace orvanta;

struct PathCase {
    const char* path;
    const char* last;
    const char* parent;
    const char* extension;
    const char* withoutExtension;
};

TEST(PathText, FollowsThePlatformsPathRules) {
    const PathCase cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "/tmp", "tiff", "/tmp/scratch"},
        {"/tmp/scratch", "scratch", "/tmp", "", "/tmp/scratch"},
        {"/tmp/", "tmp", "/", "", "/tmp"},
        {"/tmp//lock///", "lock", "/tmp", "", "/tmp/lock"},
        {"/", "/", "/", "", "/"},
        {"", "", "", "", ""},
        {"scratch.tiff", "scratch.tiff", "", "tiff", "scratch"},
        {".hidden", ".hidden", "", "", ".hidden"},
        {"/a/.scratch.tiff", ".scratch.tiff", "/a", "tiff", "/a/.scratch"},
        {"/a/scratch..tiff", "scratch..tiff", "/a", "tiff", "/a/scratch."},
        {"/a/b.bundle/", "b.bundle", "/a", "bundle", "/a/b"},
        {"/a/..", "..", "/a", "", "/a/.."},
        {"/a.b/c", "c", "/a.b", "", "/a.b/c"},
        {"App.xcodeproj", "App.xcodeproj", "", "xcodeproj", "App"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lastPathComponent(c.path), c.last);
        EXPECT_EQ(deletingLastPathComponent(c.path), c.parent);
        EXPECT_EQ(pathExtension(c.path), c.extension);
        EXPECT_EQ(stringByDeletingPathExtension(c.path), c.withoutExtension);
    }
    EXPECT_EQ(appendingPathComponent("/tmp", "a.txt"), "/tmp/a.txt");
    EXPECT_EQ(appendingPathComponent("/tmp/", "a.txt"), "/tmp/a.txt");
    EXPECT_EQ(appendingPathComponent("/", "a.txt"), "/a.txt");
    EXPECT_EQ(appendingPathComponent("", "a.txt"), "a.txt");
    EXPECT_EQ(appendingPathComponent("/tmp", "b/"), "/tmp/b");
}

TEST(PathText, ExpandsOnlyALeadingTildeWithTheProcesssHome) {
    const std::string home = files::homeDirectory().string();
    EXPECT_EQ(stringByExpandingTildeInPath("~"), home);
    EXPECT_EQ(stringByExpandingTildeInPath("~/Projects"), home + "/Projects");
    EXPECT_EQ(stringByExpandingTildeInPath("/a/~/b"), "/a/~/b");
    EXPECT_EQ(stringByExpandingTildeInPath("~other/b"), "~other/b");
}

TEST(CollapsingTilde, ReplacesTheHomeFolderOnlyAtTheStartAndAtAComponentBoundary) {
    const std::optional<files::Path> home = files::Path("/Users/x");
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/x/Projects", "~/Projects"},
        {"/Users/x", "~"},
        {"/Users/x/", "~/"},
        // Not the home folder: another user whose name begins with the same letters.
        {"/Users/xy/Projects", "/Users/xy/Projects"},
        // Not at the start.
        {"/Volumes/Backup/Users/x/Projects", "/Volumes/Backup/Users/x/Projects"},
        {"/Users/x/a/Users/x/b", "~/a/Users/x/b"},
        {"/Users", "/Users"},
        {"", ""},
    };
    for (const auto& [path, collapsed] : cases)
        EXPECT_EQ(collapsingTildeInPath(path, home), collapsed) << path;
    // A home folder written with a trailing "/" collapses the same.
    EXPECT_EQ(collapsingTildeInPath("/Users/x/P", files::Path("/Users/x/")), "~/P");
    // Without a home folder nothing changes.
    EXPECT_EQ(collapsingTildeInPath("/Users/x/P", std::nullopt), "/Users/x/P");
}

TEST(CollapsingTilde, UsesTheUsersRealHomeFromTheUserDatabase) {
    const struct passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || *entry->pw_dir == '\0')
        GTEST_SKIP() << "the user database has no home folder for this user";
    ASSERT_TRUE(realHomeDirectoryURL());
    EXPECT_EQ(realHomeDirectoryURL()->string(), entry->pw_dir);
    // $HOME does not move it (a sandboxed process's $HOME is its container).
    const std::string real = entry->pw_dir;
    EXPECT_EQ(collapsingTildeInPath(real + "/Projects/App"), "~/Projects/App");
}

TEST(FolderDisplayName, NamesTheHomeFolderTheRootVolumeAndOtherFolders) {
    const std::optional<files::Path> home = files::Path("/home/x");
    EXPECT_EQ(folderDisplayName(files::Path("/home/x"), home, "Macintosh HD"), "Home Folder");
    EXPECT_EQ(folderDisplayName(files::Path("/"), home, "Macintosh HD"), "Macintosh HD");
    // A root volume without a name shows its path.
    EXPECT_EQ(folderDisplayName(files::Path("/"), home, std::nullopt), "/");
    EXPECT_EQ(folderDisplayName(files::Path("/home/x/Developer"), home, "Macintosh HD"), "~/Developer");
    EXPECT_EQ(folderDisplayName(files::Path("/srv/code"), home, "Macintosh HD"), "/srv/code");
    // Without a home folder there is no "Home Folder".
    EXPECT_EQ(folderDisplayName(files::Path("/home/x"), std::nullopt, std::nullopt), "/home/x");
    // On this machine the root shows its label, or its path when it has none.
    const std::optional<std::string> label = rootVolumeName();
    EXPECT_EQ(folderDisplayName(files::Path("/")), label ? *label : "/");
}

TEST(Levenshtein, CountsEditsInUserPerceivedCharacters) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    };
    const Case cases[] = {
        {"", "abc", 3},
        {"abc", "", 3},
        {"", "", 0},
        {"flaw", "lawn", 2},
        {"a", "A", 1},
        {"kitten", "sitting", 3},
        {"same", "same", 0},
        // A line break of CR and LF is one character.
        {"a\r\nb", "a\nb", 1},
        {"a\r\nb", "ab", 1},
        // One character each, whatever their bytes: a flag, a family, é precomposed or combined.
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "x", 1},
        {"caf\xC3\xA9", "cafe\xCC\x81", 0},
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(levenshteinDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(characterCount("cafe\xCC\x81"), 4);
}

} // namespace

namespace {

TEST(Lowercased, MapsPlainAsciiByteForByteAndOtherTextByUnicode) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Weather App 2.0 [BETA]_@Z", "weather app 2.0 [beta]_@z"},
        {"", ""},
        {"ÄRGER Über", "ärger über"},
        {"ΑΒΓ Mixed", "αβγ mixed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orvanta::lowercased(c.text), c.expected) << c.text;
}

} // namespace
