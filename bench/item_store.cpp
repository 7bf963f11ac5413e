/*
 * Gives each benchmark a scratch folder of its own under the temporary folder, with the
 * configuration and data homes pointed inside it, opens controllers over a store file there and
 * fills a context with sample projects. Because the constructor sets the environment variables, an
 * ItemStoreFolder has to be made before anything that reads them.
 */
#include "item_store.h"

#include "index/controller/testing/local_controller.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace bench {

using namespace orvanta;

ItemStoreFolder::ItemStoreFolder(const std::string& name)
    : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    // Clears what an earlier run with the same name and process id left behind.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
}

ItemStoreFolder::~ItemStoreFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::unique_ptr<ProjectsController> ItemStoreFolder::openStore(std::optional<files::Path> root) const {
    ProjectsStorageOptions options;
    options.storeFile = files::Path((dir_ / "Orvanta.sqlite").string());
    return testing::localController(options, std::move(root));
}

std::vector<Project*> insertProjects(persistence::ManagedObjectContext& context, int count) {
    static const char* const words[] = {"Weather", "Notes", "Camera", "Atlas", "Budget", "Chess", "Drift", "Echo"};
    const persistence::Date now = std::chrono::system_clock::now();
    std::vector<Project*> projects;
    projects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Project* p = context.insert<Project>();
        // Names cycle through the eight words: i = 9 gives NotesApp9 under Group9, and i = 49
        // gives NotesApp49, also under Group9.
        const std::string name = std::string(words[i % 8]) + "App" + std::to_string(i);
        p->setTitle(name);
        p->setPath("/home/dev/Developer/Group" + std::to_string(i % 40) + "/" + name + "/" + name + ".xcodeproj");
        p->setLastUsedDate(now - std::chrono::seconds(i * 7 % 100000));
        projects.push_back(p);
    }
    return projects;
}

} // namespace bench
