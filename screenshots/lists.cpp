// The item lists over an indexed folder: the Projects list, and All Items under the iOS filter,
// with a few favourites and a tag so that the rows show their badges.
#include "app/lists/content_view_controller.h"
#include "screenshots/store.h"
#include "app/sidebar/filters.h"
#include "index/preferences.h"
#include "platform/widgets/array_controller.h"

namespace orvanta::screenshots {
namespace {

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

void takeLists(Shots& shots) {
    const std::unique_ptr<ProjectsController> controller = openStore(shots, "lists");
    if (!controller)
        return;
    PreferencesImpl preferences(defaults::UserDefaults::standard());
    preferences.registerDefaults();

    // Two favourites and a tag on the most recent projects.
    writeToStore(*controller, [](persistence::ManagedObjectContext& context) {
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
    });

    lists::ContentViewController content(*controller, preferences);
    content.setWindowTitle(QStringLiteral("Orvanta"));
    content.resize(720, 560);
    for (lists::XcodeEntityViewController* list : content.contentControllers())
        list->arrayController().fetch();
    // Let the rows read their branches and icons.
    content.show();
    runEventsAndMainQueue();
    shots.save(content, QStringLiteral("lists-projects"));

    sidebar::FiltersBuilder builder([&] { return controller->fetchTags(); });
    content.setFilter(filterTitled(builder.allFilters(), "iOS"));
    content.setContent(lists::GlobalContentType::all);
    runEventsAndMainQueue();
    shots.save(content, QStringLiteral("lists-all-ios"));
    content.hide();
}

const Registration projects{{"lists", "the Projects list, and All Items filtered by iOS", takeLists}};

} // namespace
} // namespace orvanta::screenshots
