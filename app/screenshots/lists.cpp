// The item lists over an indexed folder: the Projects list, and All Items under the iOS filter,
// with a few favourites and a tag so that the rows show their badges.
#include "app/lists/content_view_controller.h"
#include "app/screenshots/screens.h"
#include "app/sidebar/filters.h"
#include "index/controller/projects_controller.h"
#include "index/preferences.h"
#include "platform/dispatch/queue.h"
#include "platform/widgets/array_controller.h"

#include <QApplication>

#include <iostream>

namespace orvanta::screenshots {
namespace {

// Searches the tree depth-first and returns the first filter whose element title matches. An
// element with the right title but no filter is skipped, though its children are still searched.
// Returns nullptr when nothing matches.
std::shared_ptr<const sidebar::Filter> filterTitled(const std::vector<sidebar::FilterElement>& elements,
                                                    const std::string& title) {
    for (const sidebar::FilterElement& element : elements) {
        if (element.filter() && element.title() == title)
            return element.filter();
        if (auto found = filterTitled(element.children(), title))
            return found;
    }
    return nullptr;
}

// Needs a store file; it marks up some projects in the background, waits for the save, then shows
// the content controller and saves two screens.
void takeLists(Shots& shots) {
    if (shots.storeFile().empty()) {
        std::cerr << "orvanta-screenshots: the lists need a store (--store)\n";
        return;
    }
    ProjectsStorageOptions options;
    options.storeFile = files::Path(shots.storeFile());
    ProjectsController controller(
        std::make_unique<MetadataQuery>(MetadataQuery::defaultSearchString,
                                        std::vector<std::string>{MetadataQuery::localComputerScope},
                                        std::vector<std::string>{}),
        std::make_unique<ProjectsStorage>(defaults::UserDefaults::standard(), options),
        std::make_unique<FolderURLProvider>(std::nullopt), nullptr);
    // The preferences object is kept, not a temporary, because the content controller below is
    // built with it.
    PreferencesImpl preferences(defaults::UserDefaults::standard());
    preferences.registerDefaults();

    // Two favourites and a tag on the most recent projects.
    bool written = false;
    // Inserts one tag and walks the projects in fetch order: n 0 becomes a favourite, n 1 becomes
    // a favourite and is tagged, n 2 is only tagged, and later projects are left unchanged.
    controller.storage().persistentContainer().performBackgroundTask([&](persistence::ManagedObjectContext& context) {
        Tag* tag = context.insert<Tag>();
        tag->setName(std::string("Client"));
        tag->setColor(std::string("E8594A"));
        tag->setInsertionDate(std::chrono::system_clock::now());
        int n = 0;
        for (Project* project : context.fetch(Project::fetchRequest())) {
            if (n < 2)
                project->setIsInFavorites(true);
            if (n == 1 || n == 2)
                project->setTag(tag);
            ++n;
        }
        // A save failure is only printed, and written is set regardless, so the main-thread wait
        // cannot hang.
        try {
            context.save();
        } catch (const std::exception& e) {
            std::cerr << "orvanta-screenshots: " << e.what() << "\n";
        }
        written = true;
    });
    // Runs the main queue until the background task reports it is done, then drains whatever it
    // queued.
    dispatch::runMainQueueUntil([&] { return written; });
    dispatch::runMainQueueUntilIdle();

    lists::ContentViewController content(controller, preferences);
    content.setWindowTitle(QStringLiteral("Orvanta"));
    content.resize(720, 560);
    // Each list's array controller fetches before the window is shown, so the rows already exist
    // when events settle.
    for (lists::XcodeEntityViewController* list : content.contentControllers())
        list->arrayController().fetch();
    // Let the rows read their branches and icons.
    content.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        dispatch::runMainQueueUntilIdle();
    }
    shots.save(content, QStringLiteral("lists-projects"));

    // The builder gets its tags from the controller. The iOS filter is looked up by its title
    // anywhere in the filter tree.
    sidebar::FiltersBuilder builder([&] { return controller.fetchTags(); });
    content.setFilter(filterTitled(builder.allFilters(), "iOS"));
    // The filter is set before switching to all items, and events settle again before the second
    // screenshot.
    content.setContent(lists::GlobalContentType::all);
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        dispatch::runMainQueueUntilIdle();
    }
    shots.save(content, QStringLiteral("lists-all-ios"));
    content.hide();
}

const Registration projects{{"lists", "the Projects list, and All Items filtered by iOS", takeLists}};

} // namespace
} // namespace orvanta::screenshots
