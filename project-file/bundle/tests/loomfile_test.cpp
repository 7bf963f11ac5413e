// Whole bundles and their side data: opening, what is dropped and what fails, writing, the corpus.
#include "platform/fs/testing/unreadable_files.h"
#include "platform/plist/reader.h"
#include "project-file/bundle/loomfile.h"
#include "project-file/bundle/tests/temp_folder.h"
#include "project-file/bundle/xcconfig.h"
#include "project-file/core/constants.h"
#include "project-file/core/errors.h"
#include "project-file/project/project.h"

#include <functional>
#include <map>
#include <unistd.h>

using namespace loomfile;
using files::Path;
using loomfile::testing::errorOf;

namespace {

// Reads the example project from the source tree once and keeps it in a function-local static for
// every test.
const std::string& exampleProject() {
    static const std::string text =
        Path(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj/project.pbxproj").read();
    return text;
}

// A scheme with only a name, enough to write a scheme file that reads back.
XCScheme namedScheme(const std::string& name) {
    return XCScheme(name, std::nullopt, std::nullopt);
}

std::string schemeText(const std::string& name) {
    return namedScheme(name).fileText();
}

// A minimal breakpoint list holding one bare proxy, which the reader accepts.
std::string breakpointsText() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bucket type = \"1\" version = \"2.0\"><Breakpoints>"
           "<BreakpointProxy BreakpointExtensionID = \"Xcode.Breakpoint.SwiftErrorBreakpoint\"/>"
           "</Breakpoints></Bucket>\n";
}

// A settings plist whose BuildSystemType holds the given text.
std::string settingsText(const std::string& buildSystem) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
           "version=\"1.0\"><dict><key>BuildSystemType</key>"
           "<string>" +
           buildSystem + "</string></dict></plist>\n";
}

class LoomfileTest : public loomfile::testing::TempFolder {
protected:
    /// A bundle with a project file and whatever else is put into it.
    Path bundle(const std::string& name = "App.xcodeproj") {
        // Writes the example project as project.pbxproj in the named folder; the opened project
        // takes its name from this folder, as the check for "App" shows.
        put(name + "/project.pbxproj", exampleProject());
        return root / name;
    }
    // Scheme names in the order the bundle holds them, for comparing with expected lists.
    static std::vector<std::string> names(const std::vector<XCScheme>& schemes) {
        std::vector<std::string> out;
        for (const XCScheme& scheme : schemes)
            out.push_back(scheme.name);
        return out;
    }
};

// With no workspace folder, the workspace equals a default XCWorkspace; there is no shared data
// and no user data.
TEST_F(LoomfileTest, ABundleWithOnlyAProjectFileOpensWithDefaults) {
    const Loomfile opened(bundle());
    ASSERT_NE(opened.pbxproj, nullptr);
    ASSERT_NE(opened.pbxproj->rootObject(), nullptr);
    EXPECT_EQ(opened.pbxproj->rootObject()->name, "App");
    EXPECT_EQ(opened.workspace, XCWorkspace());
    EXPECT_FALSE(opened.sharedData.has_value());
    EXPECT_TRUE(opened.userData.empty());
}

TEST_F(LoomfileTest, OpeningFailsOnlyWithoutAPathOrAProjectFile) {
    EXPECT_EQ(errorOf([&] { Loomfile(root / "Missing.xcodeproj"); }),
              "The project cannot be found at " + (root / "Missing.xcodeproj").string());
    // A plain file with a bundle's name fails as lacking a .pbxproj file, with the same message as
    // an empty folder.
    const Path plain = put("Plain.xcodeproj", "not a folder");
    EXPECT_EQ(errorOf([&] { Loomfile{plain}; }),
              "The project doesn't contain a .pbxproj file at path: " + plain.string());
    (root / "Empty.xcodeproj").mkpath();
    EXPECT_EQ(errorOf([&] { Loomfile(root / "Empty.xcodeproj"); }),
              "The project doesn't contain a .pbxproj file at path: " + (root / "Empty.xcodeproj").string());
    // The project file's own failure comes through; so does the workspace's.
    put("Broken.xcodeproj/project.pbxproj", "{ objects = ");
    // A project file that does not parse fails the open with that file's own exception.
    EXPECT_THROW(Loomfile(root / "Broken.xcodeproj"), std::exception);
    const Path withWorkspace = bundle("Member.xcodeproj");
    put("Member.xcodeproj/project.xcworkspace/contents.xcworkspacedata",
        "<Workspace><Folder location=\"group:x\"/></Workspace>");
    // One unknown workspace member fails the whole open with the workspace's error text.
    EXPECT_EQ(errorOf([&] { Loomfile{withWorkspace}; }), "unknownName(\"Folder\")");
}

// A project file or workspace data that is a FIFO or a link to a device fails the open at once, with
// the reason; a scheme that is one is dropped like any scheme that does not read.
TEST_F(LoomfileTest, FilesThatAreNoRegularFilesFailAtOnce) {
    using files::testing::Unreadable;
    // FIFO and device files are placed with placeUnreadable; the opens below must reject them by
    // their type before reading.
    const Path fifo = root / "Fifo.xcodeproj";
    files::testing::placeUnreadable(fifo / "project.pbxproj", Unreadable::FIFO, 0);
    const Path device = bundle("Device.xcodeproj");
    files::testing::placeUnreadable(device / "project.xcworkspace/contents.xcworkspacedata",
                                    Unreadable::DeviceLink, 0);
    const Path scheme = bundle("Scheme.xcodeproj");
    put("Scheme.xcodeproj/xcshareddata/xcschemes/Good.xcscheme", schemeText("Good"));
    files::testing::placeUnreadable(scheme / "xcshareddata/xcschemes/Fifo.xcscheme", Unreadable::FIFO, 0);
    // The checks run under finishesWithin with a 20-second limit, so an open that blocks on the
    // FIFO fails the test instead of hanging it.
    files::testing::finishesWithin(std::chrono::seconds(20), "opening the bundles", [&] {
        EXPECT_EQ(errorOf([&] { Loomfile{fifo}; }),
                  (fifo / "project.pbxproj").string() + ": not a regular file but a FIFO");
        // Opening only the project and workspace rejects the FIFO with the same message as the
        // full open.
        EXPECT_EQ(errorOf([&] { Loomfile::projectAndWorkspace(fifo); }),
                  (fifo / "project.pbxproj").string() + ": not a regular file but a FIFO");
        EXPECT_EQ(errorOf([&] { Loomfile{device}; }),
                  (device / "project.xcworkspace/contents.xcworkspacedata").string() +
                      ": not a regular file but a character device");
        // A scheme that is a FIFO is dropped, and the readable scheme beside it is still listed.
        const Loomfile opened(scheme);
        ASSERT_TRUE(opened.sharedData.has_value());
        EXPECT_EQ(names(opened.sharedData->schemes), std::vector<std::string>{"Good"});
    });
}

// Each kind of file is read to a bound of its own that fits what real files of the kind hold: a
// file one byte past it fails its read before a byte is read, with the reason naming the bound.
TEST_F(LoomfileTest, EachKindOfFileIsRefusedPastItsOwnBound) {
    // Each case holds the file to make, its bound, the bound's text as the message gives it, and a
    // reader to call.
    struct Case {
        const char* file;
        std::size_t bound;
        std::string boundText;
        std::function<void(const Path&)> read;
    };
    // The project and workspace readers take the containing folder; the other readers take the
    // file itself.
    const std::vector<Case> cases = {
        {"A.xcodeproj/project.pbxproj", ReadLimit::pbxproj, "256 MiB",
         [](const Path& file) { Loomfile::projectAndWorkspace(file.parent()); }},
        {"B.xcworkspace/contents.xcworkspacedata", ReadLimit::workspaceData, "4 MiB",
         [](const Path& file) { XCWorkspace{file.parent()}; }},
        {"C.xcscheme", ReadLimit::scheme, "4 MiB", [](const Path& file) { XCScheme{file}; }},
        {"xcschememanagement.plist", ReadLimit::schemeManagement, "4 MiB",
         [](const Path& file) { XCSchemeManagement{file}; }},
        {"Breakpoints_v2.xcbkptlist", ReadLimit::breakpointList, "4 MiB",
         [](const Path& file) { XCBreakpointList{file}; }},
        {"WorkspaceSettings.xcsettings", ReadLimit::workspaceSettings, "4 MiB",
         [](const Path& file) { WorkspaceSettings::at(file); }},
        {"D.xcconfig", ReadLimit::xcconfig, "4 MiB", [](const Path& file) { XCConfig(file, std::nullopt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Past the bound by one byte, and sparse: it costs no disk, and it is never read.
        const Path file = put(c.file, "");
        // truncate grows the empty file to one byte past the bound without writing data, so the
        // expected error shows the size check comes before any read.
        ASSERT_EQ(::truncate(file.string().c_str(), static_cast<off_t>(c.bound + 1)), 0);
        EXPECT_EQ(errorOf([&] { c.read(file); }), file.string() + ": larger than " + c.boundText);
    }
}

// The open of the project file and workspace alone fails exactly when the full open fails, with its
// message, and otherwise reads the same project file and workspace; the side data is left unread.
TEST_F(LoomfileTest, OpeningTheProjectAndWorkspaceAloneFailsAndReadsAsTheFullOpen) {
    // Paths that fail in each way the full open can fail, followed by bundles that open.
    std::vector<Path> bundles = {root / "Missing.xcodeproj", put("Plain.xcodeproj", "not a folder"),
                                 put("Broken.xcodeproj/project.pbxproj", "{ objects = ")};
    (root / "Empty.xcodeproj").mkpath();
    bundles.push_back(root / "Empty.xcodeproj");
    bundles.push_back(bundle("Member.xcodeproj"));
    put("Member.xcodeproj/project.xcworkspace/contents.xcworkspacedata",
        "<Workspace><Folder location=\"group:x\"/></Workspace>");
    bundles.push_back(bundle("Whole.xcodeproj"));
    put("Whole.xcodeproj/project.xcworkspace/contents.xcworkspacedata",
        "<Workspace><FileRef location=\"self:\"/></Workspace>");
    put("Whole.xcodeproj/xcshareddata/xcschemes/Shared.xcscheme", schemeText("Shared"));
    put("Whole.xcodeproj/xcuserdata/jane.xcuserdatad/xcdebugger/Breakpoints_v2.xcbkptlist",
        breakpointsText());
    // A bundle whose shared data does not read still opens, in both forms.
    bundles.push_back(bundle("BadShared.xcodeproj"));
    put("BadShared.xcodeproj/xcshareddata/WorkspaceSettings.xcsettings", "garbage");
    // Bundles from the corpus are added when it is present: every folder with the xcodeproj
    // extension at any depth.
    if (const Path corpus = loomfile::testing::corpus("bundles"); !corpus.empty()) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus.native()))
            if (entry.is_directory() && Path(entry.path()).extension() == "xcodeproj")
                bundles.emplace_back(entry.path());
    }
    // The error's message, or nothing when the open succeeds.
    const auto failure = [](const auto& open) -> std::string {
        try {
            open();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    };
    for (const Path& path : bundles) {
        SCOPED_TRACE(path.string());
        const std::string fullError = failure([&] { Loomfile{path}; });
        const std::string lightError = failure([&] { Loomfile::projectAndWorkspace(path); });
        // Both forms must fail with the same message, or both succeed.
        EXPECT_EQ(lightError, fullError);
        if (!fullError.empty())
            continue;
        const Loomfile full(path);
        // The light open is repeated with explicit ReadOptions; its project file and workspace
        // must equal those of the full open.
        const Loomfile light = Loomfile::projectAndWorkspace(path, ReadOptions{1});
        EXPECT_EQ(light.workspace, full.workspace);
        ASSERT_NE(light.pbxproj, nullptr);
        // Compares the project files by value, not by pointer.
        EXPECT_TRUE(*light.pbxproj == *full.pbxproj);
        EXPECT_EQ(light.pbxproj->rootObject()->name, full.pbxproj->rootObject()->name);
        // The light open leaves the shared data and the user data unread.
        EXPECT_FALSE(light.sharedData.has_value());
        EXPECT_TRUE(light.userData.empty());
    }
}

TEST_F(LoomfileTest, FolderNamesWithPatternCharactersOpenLikeAnyOther) {
    // Bracket, star, brace, question-mark, tilde and backslash names: a lookup that treated the
    // folder name as a pattern would find the wrong files.
    for (const char* name :
         {"App [old].xcodeproj", "A*{b,c}?.xcodeproj", "~App.xcodeproj", "App\\x.xcodeproj"}) {
        SCOPED_TRACE(name);
        const Path path = bundle(name);
        // Look-alike siblings that a pattern would match must not be taken for it.
        put(std::string(name) + "-sibling/zzz.pbxproj", "garbage");
        put(std::string(name) + "/xcshareddata/xcschemes/Shared.xcscheme", schemeText("Shared"));
        put(std::string(name) + "/xcuserdata/jane.xcuserdatad/xcdebugger/Breakpoints_v2.xcbkptlist",
            breakpointsText());
        const Loomfile opened(path);
        ASSERT_TRUE(opened.sharedData.has_value());
        EXPECT_EQ(names(opened.sharedData->schemes), std::vector<std::string>{"Shared"});
        // Exactly one user folder is read, and its breakpoint list is present.
        ASSERT_EQ(opened.userData.size(), 1u);
        EXPECT_TRUE(opened.userData[0].breakpoints.has_value());
    }
}

TEST_F(LoomfileTest, TheFirstProjectFileByNameIsReadAndProjectPbxprojIsWritten) {
    const Path path = bundle();
    // alpha.pbxproj sorts before project.pbxproj and zeta.pbxproj, so it is the file read;
    // zeta.pbxproj does not parse and is never touched.
    put("App.xcodeproj/alpha.pbxproj", exampleProject());
    put("App.xcodeproj/zeta.pbxproj", "not read");
    Loomfile opened(path);
    const std::string alphaBefore = (path / "alpha.pbxproj").read();
    (path / "project.pbxproj").remove();
    // The write recreates project.pbxproj and leaves both other project files as they were.
    opened.write(path, false);
    EXPECT_TRUE((path / "project.pbxproj").exists());
    EXPECT_EQ((path / "alpha.pbxproj").read(), alphaBefore);
    EXPECT_EQ((path / "zeta.pbxproj").read(), "not read");
}

TEST_F(LoomfileTest, SideDataThatFailsIsDroppedAsTheLayoutSays) {
    const Path path = bundle();
    put("App.xcodeproj/xcshareddata/xcschemes/B.xcscheme", schemeText("B"));
    put("App.xcodeproj/xcshareddata/xcschemes/A.xcscheme", schemeText("A"));
    // The broken scheme is dropped; the readable ones come back sorted by name (A before B),
    // whatever order they were written in.
    put("App.xcodeproj/xcshareddata/xcschemes/Broken.xcscheme", "<Scheme");
    // A shared breakpoint list that does not parse leaves breakpoints empty but keeps the rest of
    // the shared data.
    put("App.xcodeproj/xcshareddata/xcdebugger/Breakpoints_v2.xcbkptlist", "<Bucket");
    // A management plist that does not parse leaves that user's schemeManagement empty; the user
    // stays in the list.
    put("App.xcodeproj/xcuserdata/zed.xcuserdatad/xcschemes/xcschememanagement.plist", "not a plist <");
    put("App.xcodeproj/xcuserdata/amy.xcuserdatad/xcdebugger/Breakpoints_v2.xcbkptlist", breakpointsText());
    // A plain file in xcuserdata is not a user folder, so two users are counted, sorted by name.
    put("App.xcodeproj/xcuserdata/notes.txt", "x");
    const Loomfile opened(path);
    ASSERT_TRUE(opened.sharedData.has_value());
    EXPECT_EQ(names(opened.sharedData->schemes), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(opened.sharedData->breakpoints.has_value());
    EXPECT_FALSE(opened.sharedData->workspaceSettings.has_value());
    ASSERT_EQ(opened.userData.size(), 2u);
    EXPECT_EQ(opened.userData[0].userName, "amy");
    EXPECT_TRUE(opened.userData[0].breakpoints.has_value());
    EXPECT_EQ(opened.userData[1].userName, "zed");
    EXPECT_FALSE(opened.userData[1].schemeManagement.has_value());

    // A settings file that does not read takes the whole shared data with it.
    put("App.xcodeproj/xcshareddata/WorkspaceSettings.xcsettings", "<plist><dict><key>BuildSystemType</key>");
    EXPECT_FALSE(Loomfile(path).sharedData.has_value());
    EXPECT_THROW(XCSharedData(path / "xcshareddata"), plist::ParseError);
    // The text "Original" reads as BuildSystem::original.
    put("App.xcodeproj/xcshareddata/WorkspaceSettings.xcsettings", settingsText("Original"));
    EXPECT_EQ(Loomfile(path).sharedData->workspaceSettings->buildSystem,
              WorkspaceSettings::BuildSystem::original);
}

TEST_F(LoomfileTest, SharedAndUserDataReadTheirFolders) {
    // A shared folder holding only settings reads with no schemes and no breakpoints.
    put("shared/WorkspaceSettings.xcsettings", settingsText("new"));
    const XCSharedData onlySettings(root / "shared");
    EXPECT_TRUE(onlySettings.schemes.empty());
    EXPECT_FALSE(onlySettings.breakpoints.has_value());
    EXPECT_TRUE(onlySettings.workspaceSettings.has_value());
    EXPECT_EQ(errorOf([&] { XCSharedData(root / "none"); }),
              "xcshareddata not found at path " + (root / "none").string());
    EXPECT_EQ(errorOf([&] { XCUserData(root / "none"); }),
              "xcuserdata not found at path " + (root / "none").string());
    // A user path that is a plain file reads as empty user data, named from the path without its
    // extension, instead of failing.
    const XCUserData plain(put("jane.xcuserdatad", "a plain file"));
    EXPECT_EQ(plain, XCUserData("jane", {}, std::nullopt, std::nullopt));
    // path builds the layout path for a user name and touches no files.
    EXPECT_EQ(XCUserData::path(root, "jane").string(), (root / "xcuserdata" / "jane.xcuserdatad").string());
    EXPECT_EQ(XCSharedData::path(root).string(), (root / "xcshareddata").string());
}

TEST_F(LoomfileTest, PathsOfTheLayout) {
    // The layout paths are built from the bundle path alone; the bundle need not exist.
    const Path b("/p/App.xcodeproj");
    EXPECT_EQ(Loomfile::workspacePath(b).string(), "/p/App.xcodeproj/project.xcworkspace");
    EXPECT_EQ(Loomfile::pbxprojPath(b).string(), "/p/App.xcodeproj/project.pbxproj");
    EXPECT_EQ(Loomfile::sharedDataPath(b).string(), "/p/App.xcodeproj/xcshareddata");
    EXPECT_EQ(Loomfile::schemesPath(b).string(), "/p/App.xcodeproj/xcshareddata/xcschemes");
    EXPECT_EQ(Loomfile::schemePath(b, "App").string(),
              "/p/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme");
    EXPECT_EQ(Loomfile::debuggerPath(b).string(), "/p/App.xcodeproj/xcshareddata/xcdebugger");
    EXPECT_EQ(Loomfile::breakPointsPath(b).string(),
              "/p/App.xcodeproj/xcshareddata/xcdebugger/Breakpoints_v2.xcbkptlist");
}

TEST_F(LoomfileTest, WritingABundleCreatesItAndReadsBackEqual) {
    const Path source = bundle();
    put("App.xcodeproj/xcshareddata/xcschemes/App.xcscheme", schemeText("App"));
    put("App.xcodeproj/xcshareddata/xcdebugger/Breakpoints_v2.xcbkptlist", breakpointsText());
    put("App.xcodeproj/xcshareddata/WorkspaceSettings.xcsettings", settingsText("Original"));
    put("App.xcodeproj/xcuserdata/jane.xcuserdatad/xcschemes/Mine.xcscheme", schemeText("Mine"));
    put("App.xcodeproj/xcuserdata/jane.xcuserdatad/xcschemes/xcschememanagement.plist",
        XCSchemeManagement({{XCSchemeManagement::UserStateScheme("Mine", false, 0, std::nullopt)}})
            .fileText());
    Loomfile opened(source);
    // The same bundle name in a new folder: the project takes its name from the bundle's.
    const Path target = root / "new" / "App.xcodeproj";
    // With true, the write creates the missing target folders, including the workspace data.
    opened.write(target, true);
    EXPECT_TRUE((target / "project.xcworkspace" / "contents.xcworkspacedata").exists());
    EXPECT_TRUE(Loomfile::schemePath(target, "App").exists());
    const Loomfile again(target);
    EXPECT_EQ(again, opened);
    // Scheme management is compared on its own as well as through the whole bundle.
    EXPECT_EQ(again.userData.at(0).schemeManagement, opened.userData.at(0).schemeManagement);

    // The project file alone needs its folder.
    EXPECT_THROW(opened.writePBXProj(root / "nowhere.xcodeproj", true, PBXOutputSettings()),
                 std::system_error);
    // The same project file with no shared data and no user data is unequal, so bundle equality
    // also covers the side data.
    EXPECT_FALSE(Loomfile(source) == Loomfile(XCWorkspace(), opened.pbxproj, std::nullopt, {}));
}

// With `override`, a write removes what the caller took out of the bundle and nothing else: not a
// scheme or breakpoint list that did not read, not a scheme in a folder below the schemes folder,
// not a file the package does not know.
TEST_F(LoomfileTest, OverrideNeverErasesWhatReadingLeftOut) {
    // A bundle mixing readable, broken, nested and unknown files in the schemes and debugger
    // folders.
    const Path path = bundle();
    const std::string schemes = "App.xcodeproj/xcshareddata/xcschemes/";
    put(schemes + "Keep.xcscheme", schemeText("Keep"));
    put(schemes + "Removed.xcscheme", schemeText("Removed"));
    put(schemes + "Broken.xcscheme", "<Scheme");
    put(schemes + "Tools/Lint.xcscheme", schemeText("Lint"));
    put(schemes + "notes.txt", "mine");
    put("App.xcodeproj/xcshareddata/xcdebugger/Breakpoints_v2.xcbkptlist", "<Bucket");
    put("App.xcodeproj/xcshareddata/xcdebugger/Expressions.xcexplist", "x");

    Loomfile opened(path);
    ASSERT_TRUE(opened.sharedData.has_value());
    // A scheme in a subfolder is named by its path below the schemes folder.
    EXPECT_EQ(names(opened.sharedData->schemes), (std::vector<std::string>{"Keep", "Removed", "Tools/Lint"}));
    auto& list = opened.sharedData->schemes;
    // Removes "Removed", at index 1 of the sorted names.
    list.erase(list.begin() + 1);
    // With override, only the scheme that was read and then taken out is deleted from disk.
    opened.write(path, true);
    EXPECT_TRUE((path / "xcshareddata/xcschemes/Keep.xcscheme").exists());
    EXPECT_FALSE((path / "xcshareddata/xcschemes/Removed.xcscheme").exists());
    EXPECT_EQ((path / "xcshareddata/xcschemes/Broken.xcscheme").read(), "<Scheme");
    EXPECT_TRUE((path / "xcshareddata/xcschemes/Tools/Lint.xcscheme").exists());
    EXPECT_EQ((path / "xcshareddata/xcschemes/notes.txt").read(), "mine");
    EXPECT_EQ((path / "xcshareddata/xcdebugger/Breakpoints_v2.xcbkptlist").read(), "<Bucket");
    EXPECT_TRUE((path / "xcshareddata/xcdebugger/Expressions.xcexplist").exists());
    EXPECT_EQ(names(Loomfile(path).sharedData->schemes), (std::vector<std::string>{"Keep", "Tools/Lint"}));

    // Without `override` nothing is removed: a scheme taken out stays on disk.
    Loomfile reopened(path);
    // Takes every scheme out; without override, the next write removes none of them.
    reopened.sharedData->schemes.clear();
    reopened.write(path, false);
    EXPECT_TRUE((path / "xcshareddata/xcschemes/Keep.xcscheme").exists());
    // With it, every scheme read and taken out goes, and so do their folders once empty.
    reopened.write(path, true);
    EXPECT_FALSE((path / "xcshareddata/xcschemes/Keep.xcscheme").exists());
    EXPECT_FALSE((path / "xcshareddata/xcschemes/Tools").exists());
    EXPECT_TRUE((path / "xcshareddata/xcschemes/Broken.xcscheme").exists());
}

TEST_F(LoomfileTest, OverrideRemovesABreakpointListTakenOut) {
    const Path path = bundle();
    put("App.xcodeproj/xcshareddata/xcdebugger/Breakpoints_v2.xcbkptlist", breakpointsText());
    Loomfile opened(path);
    ASSERT_TRUE(opened.sharedData->breakpoints.has_value());
    opened.sharedData->breakpoints.reset();
    // Without override, a breakpoint list taken out stays on disk.
    opened.writeBreakPoints(path, false);
    EXPECT_TRUE(Loomfile::breakPointsPath(path).exists());
    // With override, the list is deleted and so is the debugger folder, which is now empty.
    opened.writeBreakPoints(path, true);
    EXPECT_FALSE(Loomfile::breakPointsPath(path).exists());
    EXPECT_FALSE(Loomfile::debuggerPath(path).exists());
}

// Shared data made in code read nothing, so nothing can have been left out: with `override` its
// folders are rebuilt, holding only what it holds; without, everything on disk stays.
TEST_F(LoomfileTest, OverrideRebuildsTheFoldersOfSharedDataMadeInCode) {
    // A shared folder whose files were not read from disk, for comparing with a bundle that was
    // read.
    const Path shared = root / "xcshareddata";
    const auto fill = [&] {
        put("xcshareddata/xcschemes/Old.xcscheme", schemeText("Old"));
        put("xcshareddata/xcschemes/Tools/Lint.xcscheme", schemeText("Lint"));
        put("xcshareddata/xcschemes/notes.txt", "x");
        put("xcshareddata/xcdebugger/Breakpoints_v2.xcbkptlist", breakpointsText());
        put("xcshareddata/xcdebugger/Expressions.xcexplist", "x");
    };
    fill();
    // Shared data built in code with a single scheme.
    XCSharedData made({namedScheme("App")}, std::nullopt, std::nullopt);
    made.write(shared, false);
    EXPECT_TRUE((shared / "xcschemes/Old.xcscheme").exists());
    EXPECT_TRUE((shared / "xcdebugger/Expressions.xcexplist").exists());

    // With override, xcschemes holds only App.xcscheme, and the debugger folder goes with
    // Expressions.xcexplist in it. A bundle that was read keeps such files.
    made.write(shared, true);
    EXPECT_EQ((shared / "xcschemes").children(), std::vector<Path>{shared / "xcschemes/App.xcscheme"});
    EXPECT_FALSE((shared / "xcdebugger").exists());
    EXPECT_EQ(names(XCSharedData(shared).schemes), std::vector<std::string>{"App"});

    // Without schemes or breakpoints, the folders go and none is made.
    fill();
    // With no schemes and no breakpoints, override removes both folders and creates neither.
    XCSharedData(std::vector<XCScheme>{}, std::nullopt, std::nullopt).write(shared, true);
    EXPECT_FALSE((shared / "xcschemes").exists());
    EXPECT_FALSE((shared / "xcdebugger").exists());

    // A breakpoint list written with `override` is the debugger folder's only file.
    fill();
    // Builds the list from bytes, with no file involved.
    const XCBreakpointList list = XCBreakpointList::fromBytes(breakpointsText());
    // The debugger folder is rebuilt holding only the written list.
    XCSharedData(std::vector<XCScheme>{}, list, std::nullopt).write(shared, true);
    EXPECT_EQ((shared / "xcdebugger").children(),
              std::vector<Path>{shared / "xcdebugger/Breakpoints_v2.xcbkptlist"});
    EXPECT_EQ(XCBreakpointList(shared / "xcdebugger/Breakpoints_v2.xcbkptlist"), list);
}

TEST_F(LoomfileTest, SingleWritersTouchOnlyTheirPart) {
    XCSharedData shared({namedScheme("App")}, std::nullopt, std::nullopt);
    XCUserData nobody("nobody", {}, std::nullopt, std::nullopt);
    XCUserData jane("jane", {namedScheme("Mine")}, std::nullopt, std::nullopt);
    // A bundle built from parts: a default workspace, a freshly read project file, shared data,
    // and two users, one of whom has no data.
    Loomfile built(XCWorkspace(), Loomfile(bundle()).pbxproj, shared, {nobody, jane});
    const Path target = root / "Built.xcodeproj";
    target.mkpath();
    // writeSchemes writes the shared and user schemes only; no project file and no workspace
    // appear.
    built.writeSchemes(target, true);
    EXPECT_TRUE(Loomfile::schemePath(target, "App").exists());
    EXPECT_TRUE((XCUserData::path(target, "jane") / "xcschemes" / "Mine.xcscheme").exists());
    EXPECT_FALSE(XCUserData::path(target, "nobody").exists()); // user data holding nothing makes no folder
    EXPECT_FALSE(Loomfile::pbxprojPath(target).exists());
    EXPECT_FALSE(Loomfile::workspacePath(target).exists());
    // Each further writer adds only its own part.
    built.writeWorkspace(target, false);
    EXPECT_TRUE(Loomfile::workspacePath(target).exists());
    built.writeSharedData(target, false);
    // Shared data without settings writes no settings file.
    EXPECT_FALSE((Loomfile::sharedDataPath(target) / "WorkspaceSettings.xcsettings").exists());
}

// Every project bundle of the corpus opens, or fails with the project file's error for an object class
// the package does not know; every workspace folder opens, or fails with its member error; what
// opened writes to a new folder and opens again equal.
TEST_F(LoomfileTest, CorpusBundlesOpen) {
    // Without a corpus the test is skipped.
    const Path corpus = loomfile::testing::corpus("bundles");
    if (corpus.empty())
        GTEST_SKIP() << "corpus not present";
    std::map<std::string, std::string> verdicts;
    // A counter that gives each written copy its own folder, so bundles with the same name do not
    // collide.
    std::size_t copies = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus.native())) {
        const Path path(entry.path());
        const std::string extension = path.extension();
        // Only .xcodeproj and .xcworkspace folders are opened; project.xcworkspace inside a bundle
        // is skipped because the bundle open reads it.
        if (!entry.is_directory() || (extension != "xcodeproj" && extension != "xcworkspace") ||
            path.lastComponent() == "project.xcworkspace")
            continue;
        SCOPED_TRACE(path.string());
        const std::string name = path.relative(corpus).string();
        try {
            if (extension == "xcworkspace") {
                const XCWorkspace workspace(path);
                // A standalone workspace is only opened and its top-level members counted.
                verdicts[name] = "workspace, " + std::to_string(workspace.data.children.size()) + " members";
                continue;
            }
            Loomfile opened(path);
            verdicts[name] = "opens: " + std::to_string(opened.pbxproj->objects()->size()) + " objects, " +
                             std::to_string(opened.sharedData ? opened.sharedData->schemes.size() : 0) +
                             " shared schemes, " + std::to_string(opened.userData.size()) + " users";
            // Each bundle is written under a new copy folder with its own folder name, because the
            // project takes its name from that folder.
            const Path copy = root / ("copy-" + std::to_string(copies++)) / path.lastComponent();
            opened.write(copy, true);
            EXPECT_EQ(Loomfile(copy), opened);
        } catch (const std::exception& e) {
            const std::string message = e.what();
            // The accepted failures are a message containing "is not supported" or "unknownName(";
            // any other message fails the test, showing the message.
            const bool expected = message.find("is not supported") != std::string::npos ||
                                  message.find("unknownName(") != std::string::npos;
            EXPECT_TRUE(expected) << message;
            verdicts[name] = "fails as expected: " + message;
        }
    }
    for (const auto& [name, verdict] : verdicts)
        std::printf("  %s: %s\n", name.c_str(), verdict.c_str());
    // More than five entries must have been seen, so a nearly empty corpus does not pass
    // unnoticed.
    EXPECT_GT(verdicts.size(), 5u);
}

} // namespace
