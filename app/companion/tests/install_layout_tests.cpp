// Tests of where the programs find one another: in an installation under any prefix, and in a build
// tree, which is told by its "CMakeCache.txt"; and of launching Orvanta and Peekwell from there.
#include "app/companion/install_layout.h"
#include "app/companion/main_app_launcher.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/log/log.h"
#include "platform/workspace/testing/recording_services.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using orvanta::InstallLayout;
using orvanta::Program;

// Converts a standard path to the project's path type through its string form, so expected values
// are spelled the same way as the paths the layout returns.
files::Path path(const fs::path& p) {
    return files::Path(p.string());
}

// Gives each test its own fresh folder and deletes it with everything inside afterwards. Build
// trees and programs made by one test therefore never reach another test.
class InstallLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = files::testing::freshTestFolder("install-layout"); }
    // remove_all deletes the folder recursively. It also clears up after tests that delete one of
    // the programs themselves.
    void TearDown() override { fs::remove_all(folder_); }

    // A build tree at `top`: its cache file and the programs where the build puts them.
    void makeBuildTree(const fs::path& top) const {
        // create_directories also makes every missing parent, and it accepts a name with a space
        // such as "my build".
        fs::create_directories(top);
        // The cache is a single line of text. Its presence at `top`, the tree's highest folder, is
        // what the build-tree cases depend on.
        std::ofstream(top / "CMakeCache.txt") << "# cache\n";
        for (const char* program :
             {"app/orvanta/orvanta", "menu-companion/traybell", "preview/peekwell-preview"}) {
            // The program's folder is made first, e.g. top/app/orvanta for the main program,
            // because an ofstream does not create folders.
            fs::create_directories((top / program).parent_path());
            std::ofstream(top / program) << "#!/bin/sh\n";
            // Mode 0755 lets everyone read and run the file and only the owner write it, as a
            // built program would be.
            fs::permissions(top / program, fs::perms(0755));
        }
    }

    fs::path folder_;
};

// Each of the three programs, started from the folder where an installation puts it, must derive
// the same absolute paths: the main and preview programs in prefix/bin, and the companion and its
// information file in prefix/libexec/orvanta.
TEST_F(InstallLayoutTest, EachProgramFindsTheOthersInAnInstallation) {
    struct Case {
        const char* folder;
        Program program;
    };
    // Two cases share /usr/local/bin, because the main and preview programs sit side by side
    // there. The companion's case starts one folder deeper, so it has to climb two folders instead
    // of one to reach the same prefix, /usr/local.
    const Case cases[] = {
        {"/usr/local/bin", Program::orvanta},
        {"/usr/local/libexec/orvanta", Program::traybell},
        {"/usr/local/bin", Program::peekwell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Nothing exists on disk at these paths, and no cache file is found, so every answer must
        // come from the starting folder alone.
        const InstallLayout layout(files::Path(c.folder), c.program);
        EXPECT_FALSE(layout.isBuildTree());
        EXPECT_EQ(layout.executable(Program::orvanta).string(), "/usr/local/bin/orvanta");
        EXPECT_EQ(layout.companionExecutable().string(), "/usr/local/libexec/orvanta/traybell");
        EXPECT_EQ(layout.companionInformation().string(), "/usr/local/libexec/orvanta/traybell.plist");
        // The installed preview program carries a "-preview" suffix that the main program's name
        // lacks.
        EXPECT_EQ(layout.executable(Program::peekwell).string(), "/usr/local/bin/peekwell-preview");
    }
    // The one-argument form also works. Resources live in share/orvanta beside bin, under the same
    // prefix.
    EXPECT_EQ(InstallLayout(files::Path("/usr/local/bin")).resourcesFolder().string(),
              "/usr/local/share/orvanta");
}

// In a build tree each program has its own folder, each at a different depth below `top`:
// app/orvanta is two levels down, while menu-companion and preview are one level down. From every
// one of them, all the programs must be found where makeBuildTree put them.
TEST_F(InstallLayoutTest, EachProgramFindsTheOthersBesideTheBuildTreesPrograms) {
    // The space in the folder name checks that paths are kept whole and never split on whitespace.
    const fs::path top = folder_ / "my build";
    makeBuildTree(top);
    struct Case {
        const char* folder;
        Program program;
    };
    const Case cases[] = {
        {"app/orvanta", Program::orvanta},
        {"menu-companion", Program::traybell},
        {"preview", Program::peekwell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const InstallLayout layout(path(top / c.folder), c.program);
        EXPECT_TRUE(layout.isBuildTree());
        // Whole path objects are compared here, built by the same helper as the layout's input.
        EXPECT_EQ(layout.executable(Program::orvanta), path(top / "app/orvanta/orvanta"));
        EXPECT_EQ(layout.companionExecutable(), path(top / "menu-companion/traybell"));
        // In a build tree the information file sits beside the companion, not in a libexec folder.
        EXPECT_EQ(layout.companionInformation(), path(top / "menu-companion/traybell.plist"));
        EXPECT_EQ(layout.executable(Program::peekwell), path(top / "preview/peekwell-preview"));
    }
}

// A folder shaped like app/orvanta but with no cache above it is read as an installation. Its
// parent, tree/app, then acts as the prefix, so the companion is expected at
// tree/app/libexec/orvanta/traybell.
TEST_F(InstallLayoutTest, AFolderOfTheBuildsShapeWithoutItsCacheIsAnInstallation) {
    fs::create_directories(folder_ / "tree/app/orvanta");
    const InstallLayout layout(path(folder_ / "tree/app/orvanta"));
    EXPECT_FALSE(layout.isBuildTree());
    EXPECT_EQ(layout.companionExecutable(), path(folder_ / "tree/app/libexec/orvanta/traybell"));
    // A cache at another height does not count either.
    std::ofstream(folder_ / "tree/app/CMakeCache.txt") << "# cache\n";
    // This cache sits one level above the starting folder. A build tree's top is two levels above
    // app/orvanta, so the folder still reads as an installation.
    EXPECT_FALSE(InstallLayout(path(folder_ / "tree/app/orvanta")).isBuildTree());
}

// The build this test belongs to: Orvanta built here finds the companion built here, with the
// information file the build writes beside it.
TEST_F(InstallLayoutTest, TheBuiltOrvantaFindsTheBuiltCompanion) {
    // ORVANTA_PROGRAM, TRAYBELL_PROGRAM and PEEKWELL_PROGRAM are macros holding the paths of the
    // programs built alongside this test. The checks therefore run against the real build tree
    // instead of a made-up one.
    const InstallLayout layout(files::Path(ORVANTA_PROGRAM).parent(), Program::orvanta);
    EXPECT_TRUE(layout.isBuildTree());
    EXPECT_EQ(layout.companionExecutable(), files::Path(TRAYBELL_PROGRAM));
    EXPECT_EQ(layout.executable(Program::peekwell), files::Path(PEEKWELL_PROGRAM));
    // The reverse direction: starting from the companion's own build folder, the main program is
    // found.
    EXPECT_EQ(
        InstallLayout(files::Path(TRAYBELL_PROGRAM).parent(), Program::traybell).executable(Program::orvanta),
        files::Path(ORVANTA_PROGRAM));
}

// Adds capture of the system log. Each logged line is appended to log_, and the sink that was
// there before is put back afterwards.
class MainAppLaunch : public InstallLayoutTest {
protected:
    void SetUp() override {
        InstallLayoutTest::SetUp();
        // setSink returns the sink it replaces, which is kept so TearDown can restore it. The
        // lambda captures `this`, so it must be unhooked before the fixture is destroyed.
        previous_ = systemlog::setSink([this](std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override {
        // The sink is restored before the base TearDown runs, so no line is sent to this fixture
        // after it starts to go away.
        systemlog::setSink(previous_);
        InstallLayoutTest::TearDown();
    }

    // Used by the preview test. The launch test instead makes a fresh recorder for each case.
    workspace::testing::RecordingServices workspace_;
    std::vector<std::string> log_;
    systemlog::Sink previous_;
};

// The cases are started from the companion's build folder. The program file is tried first, and
// only if it exists. If it is missing or fails to start, the desktop entry is tried. A line is
// logged only when both fail, and the result must be true exactly when nothing was logged.
TEST_F(MainAppLaunch, StartsTheProgramTheLayoutPlacesElseTheDesktopEntryAndLogsWhyNeitherStarted) {
    const fs::path top = folder_ / "build";
    makeBuildTree(top);
    const InstallLayout fromTraybell(path(top / "menu-companion"), Program::traybell);
    const std::string orvanta = (top / "app/orvanta/orvanta").string();
    const std::string entry = "launchApplication com.dunmorrow.Orvanta";
    const std::string noEntry = "; no desktop entry \"com.dunmorrow.Orvanta.desktop\"";
    struct Case {
        const char* what;
        bool installed;
        bool programStarts;
        bool entryStarts;
        std::vector<std::string> requests;
        std::vector<std::string> log;
    };
    // Example, "the program fails to start": the program's path is not in startable, so its
    // launchProgram request is recorded and fails. The entry is launchable, so launchApplication
    // succeeds and nothing is logged.
    const Case cases[] = {
        {"the program starts", true, true, false, {"launchProgram " + orvanta}, {}},
        {"the program fails to start", true, false, true, {"launchProgram " + orvanta, entry}, {}},
        {"neither starts",
         true,
         false,
         false,
         {"launchProgram " + orvanta, entry},
         {"Orvanta could not be launched: cannot start " + orvanta + noEntry}},
        {"no program: the desktop entry", false, false, true, {entry}, {}},
        {"no program and no entry",
         false,
         false,
         false,
         {entry},
         {"Orvanta could not be launched: no program at " + orvanta + noEntry}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The removed file stays removed for the rest of the loop. Both cases without the program
        // therefore come last.
        if (!c.installed)
            fs::remove(top / "app/orvanta/orvanta");
        // A fresh recorder per case, so the requests and the startable and launchable sets of one
        // case never carry over into the next.
        workspace::testing::RecordingServices desktop;
        if (c.programStarts)
            desktop.startable.insert(orvanta);
        if (c.entryStarts)
            desktop.launchable.insert("com.dunmorrow.Orvanta");
        log_.clear();
        // Success is expected exactly when a case expects no log line.
        EXPECT_EQ(orvanta::launchMainApp(desktop, fromTraybell), c.log.empty());
        EXPECT_EQ(desktop.requests, c.requests);
        // The line joins the reason the program did not start, "cannot start" or "no program at",
        // with the note about the missing desktop entry.
        EXPECT_EQ(log_, c.log);
    }
}

// The preview program is started with exactly one path argument. A relative name that begins with
// "-" gets "./" in front of it. When the program is missing, a line is logged instead.
TEST_F(MainAppLaunch, PeekwellPreviewsOnePathAndAMissingProgramIsLogged) {
    const fs::path top = folder_ / "build";
    makeBuildTree(top);
    const InstallLayout layout(path(top / "app/orvanta"));
    const std::string peekwell = (top / "preview/peekwell-preview").string();
    workspace_.startable.insert(peekwell);
    // The layout is built from the main program's build folder. The path's space must reach the
    // request unchanged.
    EXPECT_TRUE(orvanta::launchPreview(workspace_, layout, "/work/My App.xcodeproj"));
    // Without the "./" the preview program could read this name as an option. The expected request
    // below shows the prefix added.
    EXPECT_TRUE(orvanta::launchPreview(workspace_, layout, "-rf.xcodeproj"));
    EXPECT_EQ(workspace_.requests,
              (std::vector<std::string>{"launchProgram " + peekwell + " /work/My App.xcodeproj",
                                        "launchProgram " + peekwell + " ./-rf.xcodeproj"}));
    EXPECT_TRUE(log_.empty());

    fs::remove(top / "preview/peekwell-preview");
    EXPECT_FALSE(orvanta::launchPreview(workspace_, layout, "/work/A.xcodeproj"));
    // Unlike the main program's launch, no desktop-entry note is added to the reason.
    EXPECT_EQ(log_, std::vector<std::string>{"Peekwell could not be launched: no program at " + peekwell});
}

} // namespace
