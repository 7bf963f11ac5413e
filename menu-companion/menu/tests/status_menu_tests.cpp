// The status menu as data: its items for an empty store, many favourites, recents on and off, and
// tags; the images of the rows; and what choosing a row does.
#include "menu-companion/menu/status_menu.h"

#include "index/preferences.h"
#include "menu-companion/testing/menu_fixture.h"
#include "platform/bookmark/bookmark.h"
#include "platform/log/log.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace orvanta;
using namespace orvanta::traybell;
namespace fs = std::filesystem;

// One line per item: the title, then what it does, its key and its state.
std::string describe(const StatusMenuItem& item) {
    // A separator prints as "---" whatever its other fields hold, so expected menus never spell
    // out a separator's title, key or state.
    if (item.isSeparator)
        return "---";
    std::string line = item.title;
    // The action tag follows the title. MenuAction::none adds nothing, so headers and empty-state
    // rows show their title plus any state marks.
    switch (item.action) {
    case MenuAction::none:
        break;
    case MenuAction::launchMainApp:
        line += " [launch]";
        break;
    case MenuAction::open:
        line += " [open]";
        break;
    case MenuAction::reveal:
        line += " [reveal]";
        break;
    case MenuAction::quit:
        line += " [quit]";
        break;
    }
    // Any modifier other than optionModifier prints as "cmd-". For example, the quit row with key
    // "q" becomes "Quit Menu [quit] cmd-q", and an Option twin of the third favourite becomes "F3
    // [reveal] opt-3 alt".
    if (!item.keyEquivalent.empty())
        line += std::string(item.modifiers == optionModifier ? " opt-" : " cmd-") + item.keyEquivalent;
    if (item.isAlternate)
        line += " alt";
    if (!item.enabled)
        line += " (disabled)";
    // Submenu rows are described recursively inside braces, one child after another. For example,
    // the Work tag becomes "Work {W2 [open], W1 [open]}".
    if (item.hasSubmenu) {
        line += " {";
        // The comma goes before every child but the first, so a one-item submenu reads "{G1
        // [open]}".
        for (std::size_t i = 0; i < item.submenu.size(); ++i)
            line += (i ? ", " : "") + describe(item.submenu[i]);
        line += "}";
    }
    return line;
}

// Flattens only the top level of a menu into one string per row; submenus are already folded into
// their parent's string by the single-item overload.
std::vector<std::string> describe(const std::vector<StatusMenuItem>& menu) {
    std::vector<std::string> lines;
    for (const StatusMenuItem& item : menu)
        lines.push_back(describe(item));
    return lines;
}

using StatusMenu = orvanta::testing::MenuFixture;

// A fresh fixture store gives each of the three sections its disabled empty-state row, each
// followed by a separator, between the launch row and Quit.
TEST_F(StatusMenu, AnEmptyStoreShowsTheEmptyStates) {
    EXPECT_EQ(describe(controller().rebuildMenu()),
              (std::vector<std::string>{"Open Orvanta [launch]", "---", "No Favorites (disabled)", "---",
                                        "No Recent Items (disabled)", "---", "No Tags (disabled)", "---",
                                        "Quit Menu [quit] cmd-q"}));
}

TEST_F(StatusMenu, WithoutAStoreTheMenuIsTheEmptyStoresMenu) {
    // This store's folder does not exist, and the client is given no shared preferences (nullptr).
    storeclient::ProjectsStorage missing(files::Path((dir_ / "nowhere/Orvanta.sqlite").string()));
    ProjectsMenuContoller controller(missing, *access_, nullptr, workspace_, layout());
    EXPECT_EQ(describe(controller.rebuildMenu()),
              (std::vector<std::string>{"Open Orvanta [launch]", "---", "No Favorites (disabled)", "---",
                                        "No Recent Items (disabled)", "---", "No Tags (disabled)", "---",
                                        "Quit Menu [quit] cmd-q"}));
    // Building the menu must leave the missing folder uncreated, since the client only reads.
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// A store that is there but cannot be read leaves the menu as empty as a new store, so a line
// under "Open Orvanta" says why in Orvanta's words, naming the store (its path escaped as the log
// escapes it); its tool tip holds the sentence the log got.
TEST_F(StatusMenu, AStoreThatCannotBeReadIsNamedUnderOpenOrvanta) {
    // The folder name holds a newline and a control byte. The expected title shows them escaped as
    // the log escapes them, while the tool tip keeps the raw path.
    const fs::path store = dir_ / "Store\n\x1b[2J" / "Orvanta.sqlite";
    fs::create_directories(store.parent_path());
    // A named pipe stands where the store file should be. Loading fails while stat still finds the
    // file, which ProjectsStorage reports as a failure rather than as a store not made yet.
    ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0);
    // The log sink is silenced only while the store is opened and the menu is built, then
    // restored, because ProjectsStorage writes the failure to the log.
    const auto previous = systemlog::setSink([](std::string_view) {});
    storeclient::ProjectsStorage fifo(files::Path(store.string()));
    ProjectsMenuContoller controller(fifo, *access_, nullptr, workspace_, layout());
    const std::vector<StatusMenuItem> menu = controller.menuNeedsUpdate();
    systemlog::setSink(previous);
    const std::string reason = "it is a named pipe (FIFO), not a regular file.";
    EXPECT_EQ(describe(menu),
              (std::vector<std::string>{
                  "Open Orvanta [launch]", "---",
                  "The store at \u201c" + dir_.string() +
                      "/Store\\n\\x1B[2J/Orvanta.sqlite\u201d cannot be read: " + reason + " (disabled)",
                  "No Favorites (disabled)", "---", "No Recent Items (disabled)", "---", "No Tags (disabled)",
                  "---", "Quit Menu [quit] cmd-q"}));
    // The title must be exactly unreadableStoreSentence of the raw path and reason, the same
    // sentence ProjectsStorage::Failure::summary gives.
    EXPECT_EQ(menu[2].title, unreadableStoreSentence(store.string(), reason)) << "Orvanta's own sentence";
    // The tool tip carries the log's wording, "could not be opened", with the unescaped path.
    EXPECT_EQ(menu[2].toolTip, "The store at " + store.string() + " could not be opened: " + reason);
    // The failure row does nothing when chosen; describe already showed it as disabled.
    EXPECT_EQ(menu[2].action, MenuAction::none);
}

TEST_F(StatusMenu, RecentsOffLeavesOneSeparatorBetweenFavouritesAndTags) {
    // With recents off, the one non-favourite item appears nowhere. The recents section vanishes
    // entirely, empty-state row and separator included.
    shared_->set(keys::showRecentsInMenu, false);
    item<Project>("Recent", 5);
    save();
    EXPECT_EQ(describe(controller().rebuildMenu()),
              (std::vector<std::string>{"Open Orvanta [launch]", "---", "No Favorites (disabled)", "---",
                                        "No Tags (disabled)", "---", "Quit Menu [quit] cmd-q"}));
    // Read again at every opening.
    shared_->set(keys::showRecentsInMenu, true);
    // Index 4 is where the recents header lands once the setting is back on: launch row,
    // separator, empty favourites row, separator, then the header.
    EXPECT_EQ(describe(controller().rebuildMenu())[4], "Recent Items: (disabled)");
}

// Every favourite carries the number of its place as its key, with no upper limit (drawing a
// shortcut of it is the tray's business); only the first ten have a twin that reveals with Option.
TEST_F(StatusMenu, TwelveFavouritesHaveKeysOneToTwelveAndTheFirstTenRevealWithOption) {
    // The second argument sets the order, larger first. For example, F1 (99) precedes F12 (88), so
    // the expected keys run 1 to 12.
    for (int i = 1; i <= 12; ++i)
        item<Project>("F" + std::to_string(i), 100 - i, true);
    // An ignored favourite with the highest value would lead the list if it were kept. favorites()
    // filters out ignored items, so it must not appear.
    item<Project>("IgnoredFavourite", 200, true, true);
    save();
    const std::vector<std::string> menu = describe(controller().rebuildMenu());
    std::vector<std::string> expected = {"Open Orvanta [launch]", "---", "Favorite Projects: (disabled)"};
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        expected.push_back("F" + n + " [open] cmd-" + n);
        if (i <= 10)
            expected.push_back("F" + n + " [reveal] opt-" + n + " alt");
    }
    // Only the favourites block is compared, as a prefix; the rows after it belong to the recents
    // and tags sections.
    ASSERT_GE(menu.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(menu.begin(), menu.begin() + static_cast<long>(expected.size())), expected);
    // Twelve open rows plus ten Option twins make 22 rows after the three leading ones.
    EXPECT_EQ(expected.size() - 3, 22u);
}

TEST_F(StatusMenu, RecentsShowTheTenLatestItemsThatAreNotIgnored) {
    // Fifteen workspaces with rising values. Newest first, only R15 down to R6 fit the limit of
    // ten.
    for (int i = 1; i <= 15; ++i)
        item<Workspace>("R" + std::to_string(i), i);
    // An ignored project newer than all the workspaces. recents() filters ignored items in the
    // same fetch that applies the limit, so it takes no slot.
    item<Project>("IgnoredLatest", 100, false, true);
    save();
    const std::vector<std::string> menu = describe(controller().rebuildMenu());
    const std::vector<std::string> expected = {"Recent Items: (disabled)", "R15 [open]", "R14 [open]", "R13 [open]",
                                               "R12 [open]",    "R11 [open]", "R10 [open]", "R9 [open]",
                                               "R8 [open]",     "R7 [open]",  "R6 [open]",  "---"};
    // Rows 4 to 15 are the recents header, the ten items, then the separator before the tags.
    EXPECT_EQ(std::vector<std::string>(menu.begin() + 4, menu.begin() + 16), expected);
}

TEST_F(StatusMenu, TagsListTheirItemsAndATagWhoseItemsAreAllIgnoredIsHidden) {
    Tag* work = tag("Work", 1, "#00FF00");
    Tag* hidden = tag("Hidden", 2);
    // Unused has no items, and Hidden's only item is ignored. The tags() predicate needs at least
    // one non-ignored item, so neither shows.
    tag("Unused", 3);
    // The colour is given without a leading "#" and is compared with Color::fromHex of the same
    // text.
    Tag* home = tag("Home & Garden", 4, "0000FF");
    item<Project>("W1", 1)->setTag(work);
    item<SwiftPackage>("W2", 3)->setTag(work);
    // W3 is the most recent Work item but ignored, so the Work submenu leaves it out.
    item<Project>("W3", 9, false, true)->setTag(work);
    item<Playground>("H1", 2, false, true)->setTag(hidden);
    item<Workspace>("G1", 2)->setTag(home);
    save();
    // With recents off, the tags follow the favourites' separator directly at index 4.
    shared_->set(keys::showRecentsInMenu, false);
    const std::vector<StatusMenuItem> menu = controller().rebuildMenu();
    // Tags come oldest first (Work 1, Home & Garden 4). Items come newest first (W2 3 before W1
    // 1).
    EXPECT_EQ(describe(menu), (std::vector<std::string>{"Open Orvanta [launch]", "---", "No Favorites (disabled)",
                                                        "---", "Work {W2 [open], W1 [open]}",
                                                        "Home & Garden {G1 [open]}", "---", "Quit Menu [quit] cmd-q"}));
    const StatusMenuItem& workRow = menu[4];
    ASSERT_TRUE(workRow.tagColor);
    EXPECT_EQ(workRow.tagColor->hexString(), Color::fromHex("#00FF00").hexString());
    // Tag rows carry a named dot image alongside their colour.
    EXPECT_EQ(workRow.image, ImageReference::named("tagDotTemplate"));
    EXPECT_EQ(menu[5].tagColor->hexString(), Color::fromHex("0000FF").hexString());
}

TEST_F(StatusMenu, RowImagesFollowTheItemsKind) {
    Project* withIcon = item<Project>("Icon", 5, true);
    withIcon->setPrimaryIconPath("/work/items/Icon/AppIcon.png");
    item<Project>("Plain", 4, true);
    item<SwiftPackage>("Package", 3, true);
    item<Playground>("Play", 2, true);
    Project* noPath = item<Project>("NoPath", 1, true);
    noPath->setPath(std::nullopt);
    save();
    const std::vector<StatusMenuItem> menu = controller().rebuildMenu();
    // Each favourite takes two rows, so the indices are: 3 Icon, 4 its Option twin, 5 Plain, 7
    // Package, 9 Play, 11 NoPath.
    ASSERT_EQ(menu[3].title, "Icon");
    // An item with a primary icon path uses that file, falling back to the file icon of the item's
    // path.
    EXPECT_EQ(menu[3].image, ImageReference::file("/work/items/Icon/AppIcon.png")
                                 .orElse(ImageReference::fileIcon("/work/items/Icon")));
    EXPECT_EQ(menu[4].image, menu[3].image); // the Option twin shows the same
    EXPECT_EQ(menu[5].image, ImageReference::fileIcon("/work/items/Plain"));
    // Swift packages use a named image instead of a file icon.
    EXPECT_EQ(menu[7].image, ImageReference::named("packageIcon"));
    EXPECT_EQ(menu[9].image, ImageReference::fileIcon("/work/items/Play"));
    ASSERT_EQ(menu[11].title, "NoPath");
    // An item without a path gets no image at all.
    EXPECT_FALSE(menu[11].image);
}

TEST_F(StatusMenu, ChoosingARowOpensOrRevealsItsItemAndARowWithoutAPathDoesNothing) {
    item<Project>("A", 2, true);
    item<Project>("NoPath", 1, true)->setPath(std::nullopt);
    save();
    const std::vector<StatusMenuItem> menu = controller().rebuildMenu();
    controller().perform(menu[0]);  // Open Orvanta
    controller().perform(menu[3]);  // A
    controller().perform(menu[4]);  // A with Option
    controller().perform(menu[5]);  // NoPath
    controller().perform(menu[6]);  // NoPath with Option
    controller().perform(menu[2]);  // the header
    controller().perform(menu.back()); // quit is the menu's own
    // Only three requests result: the launch, opening A with Xcode, and revealing A in its folder.
    // NoPath's two rows, the header and quit add none.
    EXPECT_EQ(workspace_.requests,
              (std::vector<std::string>{"launchApplication com.dunmorrow.Orvanta", "open /apps/Xcode /work/items/A",
                                        "selectFile /work/items/A in /work/items"}));
}

// Orvanta's program beside Traybell's is started, and a running Orvanta comes forward by itself;
// without it the desktop entry is tried, and a launch that fails is logged with its reasons.
TEST_F(StatusMenu, OpenOrvantaStartsTheProgramBesideTraybellElseItsDesktopEntryAndLogsAFailure) {
    // Neither a program beside Traybell nor a desktop entry exists yet, so the launch request
    // fails and one line is logged.
    const StatusMenuItem open = controller().rebuildMenu()[0];
    ASSERT_EQ(open.action, MenuAction::launchMainApp);
    std::vector<std::string> log;
    const systemlog::Sink previous =
        systemlog::setSink([&log](std::string_view line) { log.emplace_back(line); });
    controller().perform(open);
    const std::string orvanta = (dir_ / "install/bin/orvanta").string();
    EXPECT_EQ(workspace_.requests, std::vector<std::string>{"launchApplication com.dunmorrow.Orvanta"});
    // Both reasons go into a single log line, joined with "; ".
    EXPECT_EQ(log, std::vector<std::string>{"Orvanta could not be launched: no program at " + orvanta +
                                            "; no desktop entry \"com.dunmorrow.Orvanta.desktop\""});

    // Once the program file exists and is startable, the next launch goes straight to
    // launchProgram, with no application request and nothing logged.
    fs::create_directories(dir_ / "install/bin");
    std::ofstream(orvanta) << "#!/bin/sh\n";
    workspace_.startable.insert(orvanta);
    workspace_.requests.clear();
    log.clear();
    controller().perform(open);
    systemlog::setSink(previous);
    EXPECT_EQ(workspace_.requests, std::vector<std::string>{"launchProgram " + orvanta});
    EXPECT_TRUE(log.empty());
}

// The menu has no place to show a failure: a row no application opens, or no file manager shows,
// is said on standard error and in the log, with why.
TEST_F(StatusMenu, ARowTheDesktopCannotOpenOrShowIsSaidOnStandardErrorAndInTheLog) {
    item<Project>("A", 1, true);
    save();
    const std::vector<StatusMenuItem> menu = controller().rebuildMenu();
    // No running application and refusals of default open and of select make both the open and the
    // reveal of A fail.
    workspace_.running.clear();
    workspace_.acceptsDefaultOpen = false;
    workspace_.acceptsSelect = false;
    using Desktop = ::workspace::testing::RecordingServices;
    const std::vector<std::string> said = {"Could not open /work/items/A: " + std::string(Desktop::kNoOpener),
                                           "Could not show /work/items/A in a file manager: " +
                                               std::string(Desktop::kNoFileManager)};
    std::vector<std::string> log;
    const systemlog::Sink previous =
        systemlog::setSink([&log](std::string_view line) { log.emplace_back(line); });
    ::testing::internal::CaptureStderr();
    controller().perform(menu[3]); // A
    controller().perform(menu[4]); // A with Option
    const std::string printed = ::testing::internal::GetCapturedStderr();
    systemlog::setSink(previous);
    EXPECT_EQ(log, said);
    EXPECT_EQ(printed, said[0] + "\n" + said[1] + "\n");
}

TEST_F(StatusMenu, OpeningPrefersARunningXcodeThenTheKnownOneThenAnyXcodeThenTheDefaultApplication) {
    item<Project>("A", 1, true);
    save();
    const StatusMenuItem row = controller().rebuildMenu()[3];
    // Each case names a desktop state, a change to a fresh recording desktop, and the request the
    // open must end with.
    struct Case {
        const char* desktop;
        std::function<void(::workspace::testing::RecordingServices&)> setUp;
        std::string lastRequest;
    };
    const std::vector<Case> cases = {
        {"Xcode runs", [](auto&) {}, "open /apps/Xcode /work/items/A"},
        {"Xcode is installed",
         [](auto& w) {
             w.running.clear();
             w.known["com.apple.dt.xcode"] = files::Path("/opt/Xcode");
         },
         "open /opt/Xcode /work/items/A"},
        {"an application is named Xcode",
         [](auto& w) {
             w.running.clear();
             w.named.insert("Xcode");
         },
         "openFile /work/items/A with Xcode"},
        {"no Xcode at all", [](auto& w) { w.running.clear(); }, "openFile /work/items/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        ::workspace::testing::RecordingServices desktop;
        // The first case keeps the fixture's running Xcode by copying it; the other cases clear
        // it.
        desktop.running = workspace_.running;
        c.setUp(desktop);
        // The controller is bound to this case's desktop, so each case builds its own.
        ProjectsMenuContoller controller(*storage_, *access_, shared_.get(), desktop, layout());
        controller.perform(row);
        ASSERT_FALSE(desktop.requests.empty());
        // Only the last request is compared.
        EXPECT_EQ(desktop.requests.back(), c.lastRequest);
    }
}

TEST_F(StatusMenu, RowsKeepWhatTheyShowedAfterTheStoreChanges) {
    item<Project>("A", 2, true);
    save();
    const std::vector<StatusMenuItem> menu = controller().rebuildMenu();
    // Every entity is deleted and the menu rebuilt. The row taken earlier still opens A, so a row
    // does not depend on the store's records.
    for (auto* e : writer().fetch(XcodeEntity::fetchRequest()))
        writer().deleteObject(e);
    save();
    (void)controller().rebuildMenu();
    controller().perform(menu[3]);
    EXPECT_EQ(workspace_.requests, std::vector<std::string>{"open /apps/Xcode /work/items/A"});
}

TEST_F(StatusMenu, EveryOpeningStartsAccessAndEveryClosingStopsIt) {
    fs::create_directories(dir_ / "root");
    const files::Path root((dir_ / "root").string());
    // The shared bookmark is what SecurityScopedAccess resolves into the process's own
    // security-scoped bookmark.
    shared_->set(keys::sharedBookmark, bookmark::createBookmarkData(root, bookmark::kMinimalBookmark));
    // Two openings show that access does not accumulate: the count goes to 1 and back to 0 each
    // time.
    for (int opening = 0; opening < 2; ++opening) {
        (void)controller().menuNeedsUpdate();
        EXPECT_EQ(bookmark::accessCount(root), 1);
        controller().stopAccessing();
        EXPECT_EQ(bookmark::accessCount(root), 0);
    }
}

} // namespace
