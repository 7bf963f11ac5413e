// The about window on the offscreen platform: the version line, the icons' flights, the buttons of
// Traybell and Peekwell, the acknowledgements text and pop-ups that stay on the screen.
#include "app/about/about_window_controller.h"

#include "app/companion/testing/recording_menu_controller.h"
#include "index/model/testing/records_fixture.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/log/log.h"
#include "platform/workspace/testing/recording_services.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QVariantAnimation>

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace orvanta::about {
namespace {

// Puts in only the keys given, so an absent argument leaves its key out of the dictionary.
plist::Dictionary info(std::optional<plist::Value> version, std::optional<plist::Value> build) {
    plist::Dictionary d;
    if (version)
        d.set("CFBundleShortVersionString", *version);
    if (build)
        d.set("CFBundleVersion", *build);
    return d;
}

TEST(AboutWindow, TheVersionLineNamesVersionAndBuild) {
    struct Case {
        const char* what;
        std::optional<plist::Dictionary> dictionary;
        std::optional<QString> line;
    };
    // Each case pins one rule of versionLine: a numeric version is turned into text, while a
    // numeric build, a missing key or a missing dictionary gives no line.
    const Case cases[] = {
        {"both", info(plist::Value("2.3"), plist::Value("120")), QStringLiteral("Version 2.3 (120) | Fernhall")},
        {"a numeric version", info(plist::Value(3), plist::Value("7")), QStringLiteral("Version 3 (7) | Fernhall")},
        {"a numeric build", info(plist::Value("2.3"), plist::Value(120)), std::nullopt},
        {"no build", info(plist::Value("2.3"), std::nullopt), std::nullopt},
        {"no version", info(std::nullopt, plist::Value("120")), std::nullopt},
        {"no dictionary", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AboutWindowController::versionLine(c.dictionary), c.line);
    }
}

TEST(AboutWindow, TheWindowShowsTheVersionTheApplicationWasBuiltWith) {
    // All default arguments: the bundle from the build's version macros, the shared workspace
    // services and the running program's layout.
    AboutWindowController about;
    about.showWindow();
    EXPECT_EQ(about.versionLabel()->text(),
              QStringLiteral("Version " ORVANTA_SHORT_VERSION " (" ORVANTA_BUILD_VERSION ") | Fernhall"));
    // Also pins the major version: the short version must start with "1.".
    EXPECT_TRUE(about.versionLabel()->text().startsWith(QStringLiteral("Version 1.")));
    // The friends' buttons take the accent colour.
    EXPECT_EQ(about.friend1Button()->palette().color(QPalette::ButtonText),
              about.palette().color(QPalette::Highlight));
}

// The pointer rests at the screen's origin; a window there would get the desktop's own enter and
// leave events in the middle of the test's.
void awayFromThePointer(QWidget& window) {
    window.move(300, 300);
}

void leave(QWidget* area) {
    // Sent synchronously, so the icon area's handlers have run, and the animations started, by the
    // time this returns.
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(area, &event);
}
void enter(QWidget* area) {
    // The local, window and screen positions are all (5, 5), a point inside the area.
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(area, &event);
}

TEST(AboutWindow, IconsFlyOutWhenThePointerLeavesAndComeBackWhenItReturns) {
    // A bundle with both keys, so windowDidLoad installs the handlers and the icons can move.
    AboutWindowController about(Bundle{info(plist::Value("2.3"), plist::Value("120"))});
    awayFromThePointer(about);
    about.showWindow();
    // Where the layout puts them (the pointer outside the area may already have sent them off).
    std::vector<QPoint> homes;
    // Taken from icon.home rather than from the views, which may already be away from home.
    for (const Icon& icon : about.icons())
        homes.push_back(icon.home.toPoint());

    leave(about.iconContainerView());
    // The target is set at once; the drawing follows over the animation.
    const QPointF flights[] = {{0, 400}, {400, -400}, {-400, 400}, {400, 0}};
    // The transform is set when each animation starts, before any frame is drawn.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(about.icons()[i].transform, flights[i]);
    // 600 ms outlasts the longest flight out, 400 ms, so every icon has reached its end.
    QTest::qWait(600);
    // Up, down-right, up-left, right: y grows downwards on screen.
    const QPoint moved[] = {{0, -400}, {400, 400}, {-400, -400}, {400, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(about.icons()[i].view->pos(), homes[i] + moved[i]) << i;

    enter(about.iconContainerView());
    // Again longer than the longest return, 400 ms.
    QTest::qWait(600);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(about.icons()[i].view->pos(), homes[i]) << i;
}

TEST(AboutWindow, ReenteringDuringAFlightReversesFromWhereTheIconsAre) {
    AboutWindowController about(Bundle{info(plist::Value("2.3"), plist::Value("120"))});
    awayFromThePointer(about);
    about.showWindow();
    leave(about.iconContainerView());
    // 150 ms into the driver's 400 ms flight, so it lies between home and its target; the asserts
    // stop the test if timing left it at either end.
    QTest::qWait(150);
    const QPointF midway = about.icons()[1].presentation;
    ASSERT_GT(midway.x(), 0);
    ASSERT_LT(midway.x(), 400);
    enter(about.iconContainerView());
    const Icon& driver = about.icons()[1];
    EXPECT_EQ(driver.transform, QPointF(0, 0));
    // The reversal starts at the drawn point, not at the old target or at home.
    EXPECT_EQ(driver.animation->startValue().toPointF(), midway);
    EXPECT_EQ(driver.animation->duration(), 400);
    // Each icon keeps its own return duration: the sticker's is 250 ms.
    EXPECT_EQ(about.icons()[3].animation->duration(), 250);
    // The drawing never jumps back to the start: it only comes nearer home.
    double last = midway.x();
    // Ten waits of 50 ms cover the 400 ms return; x may only shrink, with 1e-9 of room for
    // floating-point noise.
    for (int step = 0; step < 10; ++step) {
        QTest::qWait(50);
        EXPECT_LE(driver.presentation.x(), last + 1e-9);
        last = driver.presentation.x();
    }
    // Exact, since a finished animation's last value is its end value.
    EXPECT_EQ(driver.presentation, QPointF(0, 0));
}

TEST(AboutWindow, WithoutAVersionTheLabelAndIconsStayAsLaidOut) {
    // A version but no build: versionLine gives none, so the set-up stops before installing
    // handlers.
    AboutWindowController about(Bundle{info(plist::Value("2.3"), std::nullopt)});
    about.showWindow();
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("Version"));
    const QPoint home = about.icons()[0].home.toPoint();
    EXPECT_TRUE(about.iconContainerView()->handlers().empty());
    leave(about.iconContainerView());
    QTest::qWait(400);
    EXPECT_EQ(about.icons()[0].view->pos(), home);
    // No animation was ever made for the icon.
    EXPECT_EQ(about.icons()[0].animation, nullptr);
}

TEST(AboutWindow, TheAcknowledgementsButtonAsksItsOwnerToPresentThem) {
    AboutWindowController about;
    about.showWindow();
    // With no closure the click must simply do nothing.
    about.acknowledgementsButton()->click(); // no closure: nothing
    QWidget* shownIn = nullptr;
    QWidget* from = nullptr;
    about.onPresentAcknowledgemens = [&](QWidget* content, QWidget* button) {
        shownIn = content;
        from = button;
    };
    about.acknowledgementsButton()->click();
    // The controller itself is the content view, and the pressed button is passed along.
    EXPECT_EQ(shownIn, &about);
    EXPECT_EQ(from, about.acknowledgementsButton());
}

// Each library with its licence on the line that follows its entry, so that no licence stands for
// a library it does not belong to.
TEST(Acknowledgements, TheTextNamesEveryDependencyWithItsLicence) {
    // Uses the default path, the acknowledgements resource.
    AcknowledgementsViewController acknowledgements;
    const QString text = acknowledgements.contentTextView()->toPlainText();
    const std::map<std::string, std::string> licences = {
        {"Qt 6", "LGPL-3.0"},
        {"SQLite", "public domain"},
        {"pugixml", "MIT License"},
        {"JSON for Modern C++ (nlohmann-json)", "MIT License"},
        {"libcurl", "curl licence"},
        {"PCRE2", "BSD 3-Clause licence with the PCRE2 exception"},
        {"tree-sitter", "MIT License"},
        {"tree-sitter-swift", "MIT License"},
        {"mimalloc", "MIT License"},
        {"GNU C Library", "LGPL-2.1-or-later"},
        {"GCC runtime libraries (libstdc++ and libgcc)", "GCC Runtime Library Exception"},
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const auto& [library, licence] : licences) {
        SCOPED_TRACE(library);
        // Entries are matched as whole lines, not as parts of a line.
        const qsizetype at = lines.indexOf(QString::fromStdString(library));
        ASSERT_GE(at, 0) << "no entry";
        qsizetype line = at + 1;
        while (line < lines.size() && !lines[line].startsWith(QStringLiteral("Licence: ")))
            ++line;
        ASSERT_LT(line, std::min(lines.size(), at + 5)) << "no licence line";
        EXPECT_TRUE(lines[line].contains(QString::fromStdString(licence))) << lines[line].toStdString();
    }
    EXPECT_TRUE(acknowledgements.contentTextView()->isReadOnly());
}

// The shared libraries the programs load, by the entry of the acknowledgements that names them.
// A library missing here is one the acknowledgements do not name yet.
std::optional<std::string> acknowledged(const std::string& soname) {
    // Each prefix is matched only at the start of the soname; the dot after short names keeps, for
    // example, "libcurl.so.4" from matching "libc.", and several system sonames map to one entry.
    const std::pair<const char*, const char*> prefixes[] = {
        {"libQt6", "Qt 6"},
        {"libsqlite3.", "SQLite"},
        {"libpugixml.", "pugixml"},
        {"libcurl.", "libcurl"},
        {"libpcre2-8.", "PCRE2"},
        {"libtree-sitter.", "tree-sitter"},
        {"libmimalloc.", "mimalloc"},
        {"libc.", "GNU C Library"},
        {"libm.", "GNU C Library"},
        {"ld-linux", "GNU C Library"},
        {"libstdc++.", "GCC runtime libraries (libstdc++ and libgcc)"},
        {"libgcc_s.", "GCC runtime libraries (libstdc++ and libgcc)"},
    };
    for (const auto& [prefix, entry] : prefixes)
        if (soname.rfind(prefix, 0) == 0)
            return entry;
    return std::nullopt;
}

bool isSanitizerRuntime(const std::string& soname) {
    // The same start-of-name match as in acknowledged.
    for (const char* prefix : {"libasan.", "libubsan.", "libtsan.", "liblsan."})
        if (soname.rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::set<std::string> neededLibraries(const std::string& program) {
    std::set<std::string> needed;
    // readelf -d lists the dynamic section and --wide keeps each entry on one line; error output
    // is discarded, so an unreadable program yields an empty set, which the libstdc++ check in the
    // test catches.
    FILE* pipe = ::popen(("readelf -d --wide '" + program + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return needed;
    std::array<char, 1024> line{};
    while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
        const std::string text = line.data();
        // NEEDED entries print as "Shared library: [name]"; every other line is skipped.
        const std::size_t open = text.find("Shared library: [");
        if (open == std::string::npos)
            continue;
        const std::size_t start = open + std::string("Shared library: [").size();
        // Without a closing bracket, find gives npos and the rest of the line is taken.
        needed.insert(text.substr(start, text.find(']', start) - start));
    }
    ::pclose(pipe);
    return needed;
}

TEST(Acknowledgements, NameEveryLibraryTheProgramsAreLinkedWith) {
    // Skips rather than fails where binutils is not installed.
    if (std::system("readelf --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "readelf (binutils) is not installed";
    AcknowledgementsViewController acknowledgements;
    const QStringList lines = acknowledgements.contentTextView()->toPlainText().split(QLatin1Char('\n'));
    for (const char* program :
         {ORVANTA_PROGRAM, TRAYBELL_PROGRAM, PEEKWELL_PROGRAM, INDEX_PROGRAM, KITHBAY_LIBRARY}) {
        SCOPED_TRACE(program);
        const std::set<std::string> needed = neededLibraries(program);
        // Each of these programs is expected to link the C++ runtime, so its absence means
        // readelf's output was not read.
        EXPECT_TRUE(needed.count("libstdc++.so.6")) << "not read";
        for (const std::string& library : needed) {
            if (library == "libkithbay.so")
                continue; // ours
            if (isSanitizerRuntime(library))
                continue; // only in a sanitizer build's test programs, never in what is installed
            const std::optional<std::string> entry = acknowledged(library);
            // An ASSERT ends the whole test at the first library with no entry.
            ASSERT_TRUE(entry) << library << " is linked but not acknowledged";
            // The entry must also stand as a whole line of the text.
            EXPECT_TRUE(lines.contains(QString::fromStdString(*entry))) << library;
        }
    }
}

TEST(PopoverPlacement, StaysWhollyOnTheAvailableAreaBesideItsAnchor) {
    const QRect screen(0, 0, 800, 600);
    struct Case {
        const char* what;
        QSize size;
        QRect anchor;
        QRect expected;
    };
    // Example, the off-screen anchor: x = 900 + (50 - 200) / 2 = 825, clamped to 600; below 720
    // and above 600 both exceed the lowest y of 500, so y becomes 500. The oversized one is fitted
    // to 800 by 600, leaving only (0, 0).
    const Case cases[] = {
        {"room below: centred under the anchor", {200, 100}, {300, 100, 100, 20}, {250, 120, 200, 100}},
        {"no room below: above", {200, 100}, {300, 550, 100, 20}, {250, 450, 200, 100}},
        {"at the left edge: moved right", {200, 100}, {0, 100, 40, 20}, {0, 120, 200, 100}},
        {"at the right edge: moved left", {200, 100}, {780, 100, 40, 20}, {600, 120, 200, 100}},
        {"room neither below nor above: as low as fits",
         {200, 400},
         {300, 300, 100, 20},
         {250, 200, 200, 400}},
        {"larger than the screen: made smaller", {1000, 700}, {300, 300, 100, 20}, {0, 0, 800, 600}},
        {"an anchor off the screen", {200, 100}, {900, 700, 50, 20}, {600, 500, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = popoverGeometry(c.size, c.anchor, screen);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(screen.contains(placed));
    }
    // A screen that does not start at the origin.
    EXPECT_EQ(popoverGeometry({200, 100}, {1650, 950, 40, 20}, QRect(1600, 0, 400, 1000)),
              QRect(1600, 850, 200, 100));
}

// Wherever the about window stands, near an edge too, the pop-ups it opens lie wholly on the screen.
TEST(AboutWindow, ThePopUpsStayOnTheScreenWhereverTheWindowStands) {
    // availableGeometry leaves out the parts of the primary screen the desktop reserves.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    AboutWindowController about(Bundle{info(plist::Value("2.3"), plist::Value("120"))});
    QWidget* shown = nullptr;
    about.onPresentAcknowledgemens = [&shown](QWidget* content, QWidget* button) {
        shown = AcknowledgementsViewController::presentAsPopover(content, button);
    };
    about.showWindow();
    const QSize size = about.frameGeometry().size();
    // The four corners of the area and two positions partly off the right and the bottom edges.
    const QPoint corners[] = {
        available.topLeft(),
        QPoint(available.right() + 1 - size.width(), available.bottom() + 1 - size.height()),
        QPoint(available.left(), available.bottom() + 1 - size.height()),
        QPoint(available.right() - size.width() / 3, available.top() + 40), // partly off the right edge
        QPoint(available.center().x() - size.width() / 2,
               available.bottom() - size.height() / 2), // and the bottom
    };
    for (const QPoint& corner : corners) {
        SCOPED_TRACE(std::to_string(corner.x()) + "," + std::to_string(corner.y()));
        about.move(corner);
        // Lets the move take effect before the button's screen position is read.
        QCoreApplication::processEvents();
        // Reset so a pop-up from the previous position cannot pass the check.
        shown = nullptr;
        about.acknowledgementsButton()->click();
        ASSERT_NE(shown, nullptr);
        const QRect frame = shown->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " in "
            << available.width() << "x" << available.height();
        shown->close();
        // No selection closure is set, so the selection is empty and the help is shown.
        QWidget* help = about.friend2ButtonClicked();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(available.contains(help->frameGeometry()));
        help->close();
        QCoreApplication::processEvents();
    }
}

// The window with a companion control and a desktop of the test's own.
class RecordingAbout final : public AboutWindowController {
public:
    // A fixed bundle with both keys; the workspace and layout come from the fixture.
    RecordingAbout(workspace::Services& workspace, orvanta::InstallLayout layout)
        : AboutWindowController(Bundle{info(plist::Value("2.3"), plist::Value("120"))}, workspace,
                                std::move(layout)) {}
    // Returns the recording controller, so a click on Traybell is recorded instead of reaching a
    // companion.
    MenuController& menuController() const override { return recording; }
    // Mutable because the override is const but hands out a non-const reference.
    mutable orvanta::testing::RecordingMenuController recording;
};

class FriendButtons : public orvanta::testing::RecordsFixture {
protected:
    void SetUp() override {
        RecordsFixture::SetUp();
        // An install folder whose bin holds a file named peekwell-preview, so the layout finds a
        // program at the expected path.
        install_ = dir_ / "install";
        std::filesystem::create_directories(install_ / "bin");
        std::ofstream(install_ / "bin/peekwell-preview") << "#!/bin/sh\n";
        // Log lines go to log_ for the checks; the sink it replaces is kept for TearDown.
        previous_ = systemlog::setSink([this](std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override {
        // Restores the earlier sink before the fixture's own tear-down.
        systemlog::setSink(previous_);
        RecordsFixture::TearDown();
    }
    orvanta::InstallLayout layout() const {
        return orvanta::InstallLayout(files::Path((install_ / "bin").string()));
    }
    std::string peekwell() const { return (install_ / "bin/peekwell-preview").string(); }

    std::filesystem::path install_;
    workspace::testing::RecordingServices workspace_;
    std::vector<std::string> log_;
    systemlog::Sink previous_;
};

TEST_F(FriendButtons, TraybellShowsTheCompanion) {
    RecordingAbout about(workspace_, layout());
    about.showWindow();
    about.friend1Button()->click();
    // Exactly one call, and to the companion's menu.
    EXPECT_EQ(about.recording.calls, std::vector<std::string>{"showTraybell"});
}

TEST_F(FriendButtons, PeekwellPreviewsTheSelectedItemOrShowsItsHelp) {
    // The recording services accept this path as a program they can start.
    workspace_.startable.insert(peekwell());
    auto* package = make<SwiftPackage>();
    package->setPath("/work/Kit");
    auto* project = make<Project>();
    project->setPath("/work/My App/App.xcodeproj");
    // A workspace with no path: an accepted kind that still cannot be previewed.
    auto* noPath = make<Workspace>();
    auto* playground = make<Playground>();
    playground->setPath("/work/Try.playground");
    struct Case {
        const char* what;
        std::vector<XcodeEntity*> selection;
        std::vector<std::string> requests; // empty: the help shows
    };
    const Case cases[] = {
        {"a project", {project}, {"launchProgram " + peekwell() + " /work/My App/App.xcodeproj"}},
        {"a package, then a playground",
         {package, playground},
         {"launchProgram " + peekwell() + " /work/Try.playground"}},
        {"only a package", {package}, {}},
        {"a workspace without a path", {noPath}, {}},
        {"nothing", {}, {}},
    };
    RecordingAbout about(workspace_, layout());
    about.showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Captures the case by reference; the case outlives the click that calls the closure.
        about.selectedItems = [&c] { return c.selection; };
        // Cleared per case, so each sees only its own launch requests.
        workspace_.requests.clear();
        QWidget* help = about.friend2ButtonClicked();
        EXPECT_EQ(workspace_.requests, c.requests);
        // The help comes back exactly when no launch was requested.
        EXPECT_EQ(help != nullptr, c.requests.empty());
        if (help) {
            EXPECT_TRUE(help->isVisible());
            auto* text = static_cast<PeekwellHelpViewController*>(help)->contentTextView();
            EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Peekwell\n")))
                << text->toPlainText().toStdString();
            help->close();
        }
    }
    // Neither the launches nor the help wrote to the log.
    EXPECT_TRUE(log_.empty());

    // Without an owner to ask, and with Peekwell missing: the help, and the reason in the log.
    about.selectedItems = nullptr;
    QWidget* help = about.friend2ButtonClicked();
    ASSERT_NE(help, nullptr);
    help->close();
    // Removing the program makes the launch fail; the expected log line names the path that was
    // looked for.
    std::filesystem::remove(install_ / "bin/peekwell-preview");
    about.selectedItems = [project] { return std::vector<XcodeEntity*>{project}; };
    help = about.friend2ButtonClicked();
    ASSERT_NE(help, nullptr);
    help->close();
    EXPECT_EQ(log_, std::vector<std::string>{"Peekwell could not be launched: no program at " + peekwell()});
}

TEST(Acknowledgements, AMissingTextLeavesTheViewAsLaidOut) {
    // A resource path that does not exist, so the file cannot be opened and the layout text stays.
    AcknowledgementsViewController acknowledgements(QStringLiteral(":/orvanta/about/missing.txt"));
    EXPECT_EQ(acknowledgements.contentTextView()->toPlainText(), QStringLiteral("Acknowledgements"));
}

} // namespace
} // namespace orvanta::about
