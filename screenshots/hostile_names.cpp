// Names with a line feed, a carriage return, an escape, a tab and a line separator, as a folder of
// the user's may hold them, in every one-line text of the three programs: the item lists and the
// statistics line, the details pane, the sidebar, the tags and ignore-list tabs, Traybell's menu
// and Peekwell's preview, and the two companions' notice of a store they cannot read. Drawn over a
// copy of the program's store, so that the other screens see the store as it was.
#include "app/companion/testing/recording_menu_controller.h"
#include "app/details/project_details_container_view_controller.h"
#include "app/lists/content_view_controller.h"
#include "app/preferences/preferences_window_controller.h"
#include "app/sidebar/filters_view_controller.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/tags/tags_management_view_controller.h"
#include "index/identifiers.h"
#include "index/preferences.h"
#include "menu-companion/tray/status_item.h"
#include "platform/widgets/array_controller.h"
#include "platform/workspace/testing/recording_services.h"
#include "preview/preview_view_controller.h"
#include "screenshots/store.h"

#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <filesystem>
#include <iostream>
#include <sys/stat.h>

namespace orvanta::screenshots {
namespace {

namespace fs = std::filesystem;

// Shared by the folder, the project file, the item title and the tag, target and package names
// below, and matched exactly when the stored item is looked up again.
constexpr const char* kHostile = "Two\nLines\r\x1b[2J\tApp\u2028Kit";

void takeHostileNames(Shots& shots) {
    // The screen writes its items into a copy of the given store, so without --store there is
    // nothing to copy and no picture is taken.
    if (shots.storeFile().empty()) {
        std::cerr << "orvanta-screenshots: the hostile-names screens need a store (--store)\n";
        return;
    }
    // Everything built here, the copied store, the project and later the pipe, lives under this
    // temporary folder, which QTemporaryDir removes when the function returns.
    QTemporaryDir scratch;
    const fs::path root = scratch.path().toStdString();
    const fs::path folder = root / kHostile;
    const fs::path project = folder / (std::string(kHostile) + ".xcodeproj");
    const fs::path store = root / "Store" / "Orvanta.sqlite";
    std::error_code error;
    fs::create_directories(store.parent_path(), error);
    fs::create_directories(folder, error);
    // The program runs in the source folder, as the screens over the examples do.
    const fs::path example = QDir::currentPath().toStdString() + "/examples/Example.xcodeproj";
    // The example project is copied under the hostile folder name so that its path and the project
    // file's name carry the same characters.
    fs::copy(example, project, fs::copy_options::recursive, error);
    // Copies the store file and, when present, its -wal file beside it, keeping the same suffixes.
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(shots.storeFile() + suffix))
            fs::copy_file(shots.storeFile() + suffix, store.string() + suffix, error);
    if (error) {
        std::cerr << "orvanta-screenshots: " << error.message() << "\n";
        return;
    }
    // The temporary Shots carries only the copy's path, with no folder and no view context, so
    // every write below lands in the copy.
    const std::unique_ptr<ProjectsController> controller =
        openStore(Shots(QString(), nullptr, store.string()), "hostile-names");
    if (!controller)
        return;
    PreferencesImpl preferences(defaults::UserDefaults::standard());
    preferences.registerDefaults();

    // One favourite, tagged project with a target and a package, all named with the string, plus
    // an ignored project that fills the ignore-list tab.
    writeToStore(*controller, [&](persistence::ManagedObjectContext& context) {
        Tag* tag = context.insert<Tag>();
        tag->setName("Tag " + std::string(kHostile));
        tag->setColor(std::string("E8594A"));
        tag->setInsertionDate(std::chrono::system_clock::now());
        Project* item = context.insert<Project>();
        item->setTitle(std::string(kHostile));
        item->setPath(project.string());
        item->setLastUsedDate(std::chrono::system_clock::now());
        item->setIsInFavorites(true);
        item->setTag(tag);
        Target* target = context.insert<Target>();
        target->setName(std::string(kHostile));
        target->setProductType(std::string(kHostile));
        item->addTargetsObject(target);
        Package* package = context.insert<Package>();
        package->setName(std::string(kHostile));
        package->setRepositoryURL("https://example.com/" + std::string(kHostile));
        item->addPackagesObject(package);
        Project* ignored = context.insert<Project>();
        ignored->setTitle("Ignored " + std::string(kHostile));
        ignored->setPath((folder / "Ignored.xcodeproj").string());
        ignored->setIsIgnored(true);
        ignored->setIgnoredDate(std::chrono::system_clock::now());
    });
    auto& viewContext = controller->storage().persistentContainer().viewContext();
    XcodeEntity* hostile = nullptr;
    // The item is found again in the view context by exact title; if several matched, the last one
    // fetched would be kept.
    for (XcodeEntity* entity : viewContext.fetch(XcodeEntity::fetchRequest()))
        if (entity->title() == kHostile)
            hostile = entity;
    if (hostile == nullptr) {
        std::cerr << "orvanta-screenshots: the item with control characters was not stored\n";
        return;
    }

    // The Projects list over the statistics line, which names the granted folder and the store.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Orvanta"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new lists::ContentViewController(*controller, preferences);
    layout->addWidget(content, 1);
    using State = statistics::StatisticsViewController::State;
    // Two error states stacked under the list, each on its own line: a folder that cannot be read
    // and a malformed store, both with a path that contains the string.
    const State states[] = {
        State::makeError(std::make_exception_ptr(
            std::runtime_error("The folder \"" + folder.string() + "\" cannot be read: Permission denied."))),
        State::makeError(std::make_exception_ptr(StorageError::unreadable(
            (folder / "Orvanta.sqlite").string(), "database disk image is malformed"))),
    };
    for (const State& state : states) {
        auto* line = new statistics::StatisticsViewController(&window);
        line->setState(state);
        layout->addWidget(line);
    }
    window.resize(720, 460);
    // Each list's array controller is fetched before showing, so the rows hold the new items when
    // the window is grabbed.
    for (lists::XcodeEntityViewController* list : content->contentControllers())
        list->arrayController().fetch();
    window.show();
    runEventsAndMainQueue();
    shots.save(window, QStringLiteral("hostile-names-lists"));
    window.hide();

    // Empty services: unlike the details screen, this pane gets no App Store provider.
    details::ProjectDetailsContainerViewController pane(*controller, details::DetailsServices{});
    pane.setWindowTitle(QStringLiteral("Details"));
    pane.resize(300, 760);
    pane.show();
    pane.setCover(std::vector<XcodeEntity*>{hostile});
    pane.refresh();
    runEventsAndMainQueue();
    shots.save(pane, QStringLiteral("hostile-names-details"));
    pane.hide();

    sidebar::FiltersViewController sidebar(*controller);
    sidebar.setWindowTitle(QStringLiteral("Sidebar"));
    sidebar.resize(260, 760);
    // Not shown beforehand; save shows, raises and paints the sidebar itself.
    shots.save(sidebar, QStringLiteral("hostile-names-sidebar"));
    sidebar.hide();

    // The tags tab stands for the tags window, as in the preferences' own screens.
    testing::RecordingMenuController companion;
    // Shared preferences under the application group identifier, as the preferences window is
    // given them.
    SharedPreferences shared{std::string(kApplicationGroupIdentifier)};
    notifications::Center center;
    preferences::PreferencesWindowController settings(
        {*controller, companion, defaults::UserDefaults::standard(), shared, center});
    settings.showWindow();
    const std::pair<QWidget*, const char*> tabs[] = {{settings.tags(), "hostile-names-tags"},
                                                     {settings.ignoreList(), "hostile-names-ignore-list"}};
    // Each tab is made current and the events run before the whole settings window is saved under
    // that tab's name.
    for (const auto& [tab, name] : tabs) {
        settings.tabView()->setCurrentWidget(tab);
        runEventsAndMainQueue();
        shots.save(settings, QString::fromLatin1(name));
    }
    settings.close();

    // The companions read the copied store directly through their own storage type, not through
    // the controller's context.
    storeclient::ProjectsStorage reader{files::Path(store.string())};
    storeclient::SecurityScopedAccess access;
    traybell::ProjectsMenuContoller menuController(reader, access, nullptr);
    QMenu menu;
    // The menu is built from the copy, and the action callback does nothing, so no item acts while
    // the menu is drawn.
    traybell::renderMenu(menu, menuController.rebuildMenu(), [](const traybell::StatusMenuItem&) {});
    // Popped up so the menu is on screen and can be grabbed.
    menu.popup(QPoint(40, 40));
    shots.save(menu, QStringLiteral("hostile-names-traybell"));
    menu.hide();

    ::workspace::testing::RecordingServices desktop;
    peekwell::PreviewViewController preview(reader, access, desktop,
                                            InstallLayout::ofRunningProgram(Program::peekwell));
    // A failed preview is only reported; the preview is saved in whatever state it reached.
    preview.preparePreviewOfFile(project.string(), [&](std::exception_ptr failed) {
        if (failed)
            std::cerr << "orvanta-screenshots: the item with control characters has no preview\n";
    });
    preview.resize(520, 600);
    shots.save(preview, QStringLiteral("hostile-names-peekwell"));
    preview.hide();

    // A store the companions cannot read, in the folder with the hostile name: both say so in
    // Orvanta's words, the store's path on one line.
    const fs::path fifo = folder / "Store" / "Orvanta.sqlite";
    fs::create_directories(fifo.parent_path(), error);
    // A named pipe stands where the store file would be; mkfifo fails if the path already exists,
    // and then the two notice shots are skipped while the earlier ones stay saved.
    if (error || ::mkfifo(fifo.c_str(), 0644) != 0) {
        std::cerr << "orvanta-screenshots: no unreadable store for the companions' notice\n";
        return;
    }
    // The same menu and preview again, now over the pipe, so each draws its notice in place of
    // items.
    storeclient::ProjectsStorage unreadable{files::Path(fifo.string())};
    traybell::ProjectsMenuContoller unreadableMenu(unreadable, access, nullptr);
    QMenu notice;
    traybell::renderMenu(notice, unreadableMenu.rebuildMenu(), [](const traybell::StatusMenuItem&) {});
    notice.popup(QPoint(40, 40));
    shots.save(notice, QStringLiteral("hostile-names-traybell-store"));
    notice.hide();
    peekwell::PreviewViewController noticed(unreadable, access, desktop,
                                            InstallLayout::ofRunningProgram(Program::peekwell));
    // Any failure is ignored here, since the notice itself is what is saved.
    noticed.preparePreviewOfFile(project.string(), [](std::exception_ptr) {});
    noticed.resize(520, 600);
    shots.save(noticed, QStringLiteral("hostile-names-peekwell-store"));
}

// Registered under the name hostile-names at static initialisation, like the other screens.
const Registration hostileNames{
    {"hostile-names",
     "names with a line feed, CR, ESC, tab and line separator in the lists, the statistics line, the "
     "details, the sidebar, the tags and ignore-list tabs, Traybell and Peekwell, and the companions' "
     "store notice",
     takeHostileNames}};

} // namespace
} // namespace orvanta::screenshots
