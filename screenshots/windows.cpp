// The smaller windows over the indexed examples: the new-tag sheet, the statistics line and its bar,
// the permission screen, the about window, the preferences tabs, the tags window and quick search.
#include "app/about/about_window_controller.h"
#include "app/companion/testing/recording_menu_controller.h"
#include "app/permissions/disk_permissions_panel.h"
#include "app/preferences/preferences_window_controller.h"
#include "screenshots/store.h"
#include "app/search/global_search_window_controller.h"
#include "app/ui/images.h"
#include "index/controller/testing/local_controller.h"
#include "index/identifiers.h"
#include "index/storage/projects_storage.h"
#include "platform/widgets/array_controller.h"
#include "platform/workspace/testing/recording_services.h"
#include "app/statistics/color_segments_view.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/tags/create_tag_view_controller.h"
#include "platform/dispatch/queue.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include <stdexcept>

namespace orvanta::screenshots {
namespace {

// The screens of this file need the whole model facade over the program's store.
std::optional<std::string> storeArgument() {
    const QStringList arguments = QApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--store"));
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments[at + 1].toStdString();
}

ProjectsController& projects() {
    static std::unique_ptr<ProjectsController> made = [] {
        ProjectsStorageOptions options;
        if (const auto store = storeArgument())
            options.storeFile = files::Path(*store);
        const std::optional<files::Path> examples = files::Path(QDir::currentPath().toStdString()) / "examples";
        return testing::localController(options, examples);
    }();
    return *made;
}

void settle() {
    for (int i = 0; i < 10; ++i) {
        dispatch::drainMainQueue();
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

void newTagSheet(Shots& shots) {
    QWidget host;
    host.resize(520, 300);
    host.show();
    auto* sheet = tags::CreateTagViewController::present(projects(), &host);
    sheet->titleTextField()->setText(QStringLiteral("work"));
    sheet->createButtonClicked(); // the examples' store has "Work": the sheet says so
    settle();
    shots.save(*sheet, QStringLiteral("new-tag-sheet"));
    sheet->close();
}

void statisticsLine(Shots& shots) {
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Statistics line"));
    constexpr const char* kStore = "/home/me/.local/share/orvanta/Group Containers/group.com.dunmorrow.Orvanta/"
                                   "Library/Application Support/Store/Orvanta.sqlite";
    auto* layout = new QVBoxLayout(&frame);
    const statistics::StatisticsViewController::State states[] = {
        statistics::StatisticsViewController::State::makeResults(12, 3, 0, 4),
        statistics::StatisticsViewController::State::indexing(),
        statistics::StatisticsViewController::State::makeError(
            std::make_exception_ptr(std::runtime_error("The folder cannot be read."))),
        statistics::StatisticsViewController::State::makeResults(
            231, 12, 3, 4,
            {{"/home/me/Developer/Odd/Odd.xcodeproj", "unknown object class PBXSomethingNew"},
             {"/home/me/Developer/pipe/Package.swift", "not a regular file"}}),
        // A store that did not open, and one that opened but has a damaged page, found when the
        // windows read it: said alike.
        statistics::StatisticsViewController::State::makeError(
            std::make_exception_ptr(StorageError::unreadable(kStore, "file is not a database"))),
        statistics::StatisticsViewController::State::makeError(
            std::make_exception_ptr(StorageError::unreadable(kStore, "database disk image is malformed"))),
    };
    for (const auto& state : states) {
        auto* line = new statistics::StatisticsViewController(&frame);
        line->setState(state);
        layout->addWidget(line);
    }
    // An item that no application opens, in place of the counts for a while.
    auto* failed = new statistics::StatisticsViewController(&frame);
    failed->setState(states[0]);
    failed->showFailure(
        QStringLiteral("Could not open /home/me/Developer/Weather/Weather.xcodeproj: no opener: "
                       "\"xdg-open\" was not found in PATH"));
    layout->addWidget(failed);
    auto* details = new statistics::StatisticsDetailsViewController(&frame);
    layout->addWidget(details);
    frame.resize(620, 316);
    settle();
    shots.save(frame, QStringLiteral("statistics-line"));
}

void permissionScreen(Shots& shots) {
    permissions::DiskPermissionsViewController screen(projects());
    screen.resize(720, 460);
    settle();
    shots.save(screen, QStringLiteral("permission-screen"));
}

void about(Shots& shots) {
    about::AboutWindowController window;
    window.showWindow();
    // The pointer is elsewhere: bring the icons home as a hovering pointer would.
    window.iconAreaEntered();
    for (int i = 0; i < 30; ++i)
        settle();
    shots.save(window, QStringLiteral("about"));
    window.iconAreaExited();
    for (int i = 0; i < 30; ++i)
        settle();
    shots.save(window, QStringLiteral("about-icons-away"));
    about::AcknowledgementsViewController acknowledgements;
    acknowledgements.resize(520, 420);
    settle();
    shots.save(acknowledgements, QStringLiteral("acknowledgements"));
}

// Every tab of the preferences window, the tags tab standing for the tags window, and the folder
// tab with a very long path. The companion is a stand-in: taking the picture starts nothing.
void preferencesTabs(Shots& shots) {
    // The options as the application starts with them.
    PreferencesImpl(defaults::UserDefaults::standard()).registerDefaults();
    testing::RecordingMenuController companion;
    SharedPreferences shared{std::string(kApplicationGroupIdentifier)};
    notifications::Center center;
    preferences::PreferencesWindowController window(
        {projects(), companion, defaults::UserDefaults::standard(), shared, center});
    window.showWindow();
    const char* const names[] = {"preferences-general", "preferences-menu-bar", "preferences-location", "tags-window",
                                 "preferences-ignore-list"};
    for (int tab = 0; tab < window.tabView()->count(); ++tab) {
        window.tabView()->setCurrentIndex(tab);
        settle();
        shots.save(window, QString::fromLatin1(names[tab]));
    }

    // A granted folder 600 letters deep: the window keeps its width, the path is shortened.
    const QTemporaryDir scratch;
    if (scratch.isValid()) {
        QString deep = scratch.path();
        for (int level = 0; deep.size() < 600; ++level)
            deep += QLatin1Char('/') + QString(60, QChar('a' + level % 26));
        deep += QStringLiteral("/Projects");
        if (QDir().mkpath(deep)) {
            const std::optional<files::Path> granted = projects().rootURL();
            projects().setRootURL(files::Path(deep.toStdString()));
            window.tabView()->setCurrentWidget(window.permissions());
            window.permissions()->showLocation();
            settle();
            shots.save(window, QStringLiteral("preferences-location-long-path"));
            projects().setRootURL(granted);
        }
    }
    window.close();
}

// Quick search with a term that some titles contain and others are only close to, with a short
// term that many contain, and with one that none does.
void quickSearch(Shots& shots) {
    workspace::testing::RecordingServices desktop;
    search::GlobalSearchWindowController window(projects(), desktop);
    window.setIconResolver([](const ImageReference& image) { return ui::icon(image); });
    window.showWindow();
    window.searchTextField()->setText(QStringLiteral("exampel"));
    window.setSearchTerm("exampel");
    settle();
    shots.save(window, QStringLiteral("quick-search"));
    window.searchTextField()->setText(QStringLiteral("e"));
    window.setSearchTerm("e");
    settle();
    shots.save(window, QStringLiteral("quick-search-many"));
    // After a long list, a term that finds nothing: the window is as short as the empty list.
    window.searchTextField()->setText(QStringLiteral("nothing like it"));
    window.setSearchTerm("nothing like it");
    settle();
    shots.save(window, QStringLiteral("quick-search-none"));
    window.close();
}

const Registration r2{{"new-tag-sheet", "the new-tag sheet telling that a tag exists", newTagSheet}};
const Registration r4{{"statistics-line",
                       "the statistics line in its states, with a failed request, and its segment bar",
                       statisticsLine}};
const Registration r5{{"permission-screen", "the first-run screen that asks for the projects folder", permissionScreen}};
const Registration r6{{"about", "the about window, its icons flown out, and the acknowledgements", about}};
const Registration r7{{"preferences",
                       "every preferences tab, the tags tab as the tags window, a long folder path",
                       preferencesTabs}};
const Registration r8{
    {"quick-search", "quick search with a close term, a short one and one that finds nothing", quickSearch}};

} // namespace
} // namespace orvanta::screenshots
