// Names with a line feed, a carriage return, an escape and a tab, as a folder of the user's may hold
// them, in every one-line text of the three programs: the item lists and the statistics line, the
// details pane, Traybell's menu and Peekwell's preview. Drawn over a copy of the program's store,
// so that the other screens see the store as it was.
#include "app/details/project_details_container_view_controller.h"
#include "app/lists/content_view_controller.h"
#include "app/statistics/statistics_view_controller.h"
#include "index/preferences.h"
#include "menu-companion/tray/status_item.h"
#include "platform/widgets/array_controller.h"
#include "platform/workspace/testing/recording_services.h"
#include "preview/preview_view_controller.h"
#include "screenshots/store.h"

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <filesystem>
#include <iostream>

namespace orvanta::screenshots {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHostile = "Two\nLines\r\x1b[2J\tApp";

void takeHostileNames(Shots& shots) {
    if (shots.storeFile().empty()) {
        std::cerr << "orvanta-screenshots: the hostile-names screens need a store (--store)\n";
        return;
    }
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
    fs::copy(example, project, fs::copy_options::recursive, error);
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(shots.storeFile() + suffix))
            fs::copy_file(shots.storeFile() + suffix, store.string() + suffix, error);
    if (error) {
        std::cerr << "orvanta-screenshots: " << error.message() << "\n";
        return;
    }
    const std::unique_ptr<ProjectsController> controller =
        openStore(Shots(QString(), nullptr, store.string()), "hostile-names");
    if (!controller)
        return;
    PreferencesImpl preferences(defaults::UserDefaults::standard());
    preferences.registerDefaults();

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
    });
    auto& viewContext = controller->storage().persistentContainer().viewContext();
    XcodeEntity* hostile = nullptr;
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
    for (lists::XcodeEntityViewController* list : content->contentControllers())
        list->arrayController().fetch();
    window.show();
    runEventsAndMainQueue();
    shots.save(window, QStringLiteral("hostile-names-lists"));
    window.hide();

    details::ProjectDetailsContainerViewController pane(*controller, details::DetailsServices{});
    pane.setWindowTitle(QStringLiteral("Details"));
    pane.resize(300, 760);
    pane.show();
    pane.setCover(std::vector<XcodeEntity*>{hostile});
    pane.refresh();
    runEventsAndMainQueue();
    shots.save(pane, QStringLiteral("hostile-names-details"));
    pane.hide();

    storeclient::ProjectsStorage reader{files::Path(store.string())};
    storeclient::SecurityScopedAccess access;
    traybell::ProjectsMenuContoller menuController(reader, access, nullptr);
    QMenu menu;
    traybell::renderMenu(menu, menuController.rebuildMenu(), [](const traybell::StatusMenuItem&) {});
    menu.popup(QPoint(40, 40));
    shots.save(menu, QStringLiteral("hostile-names-traybell"));
    menu.hide();

    ::workspace::testing::RecordingServices desktop;
    peekwell::PreviewViewController preview(reader, access, desktop,
                                            InstallLayout::ofRunningProgram(Program::peekwell));
    preview.preparePreviewOfFile(project.string(), [&](std::exception_ptr failed) {
        if (failed)
            std::cerr << "orvanta-screenshots: the item with control characters has no preview\n";
    });
    preview.setWindowTitle(QStringLiteral("Peekwell"));
    preview.resize(520, 600);
    shots.save(preview, QStringLiteral("hostile-names-peekwell"));
}

const Registration hostileNames{
    {"hostile-names",
     "names with a line feed, CR, ESC and tab in the lists, the statistics line, the details, Traybell "
     "and Peekwell",
     takeHostileNames}};

} // namespace
} // namespace orvanta::screenshots
