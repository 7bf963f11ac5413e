// Writes the index store the way Orvanta does, for the tests that read it from another process:
// store_writer STORE READY_FILE ROUNDS. It makes 20 projects, creates READY_FILE, then saves ROUNDS
// rounds; round r stamps every item's comment with r and makes favourites exactly the items
// P<i> with i % 4 == r % 4, all in one save.
#include "index/storage/projects_storage.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_writer STORE READY_FILE ROUNDS\n");
        return 2;
    }
    const files::Path folder(std::string(argv[1]) + ".defaults");
    defaults::UserDefaults userDefaults(folder);
    orvanta::ProjectsStorageOptions options;
    options.storeFile = files::Path(argv[1]);
    orvanta::ProjectsStorage storage(userDefaults, options);
    auto context = storage.persistentContainer().newBackgroundContext();
    std::vector<orvanta::Project*> projects;
    for (int i = 0; i < 20; ++i) {
        auto* p = context->insert<orvanta::Project>();
        p->setTitle("P" + std::to_string(i));
        p->setPath("/work/items/P" + std::to_string(i));
        p->setLastUsedDate(persistence::Date(std::chrono::seconds(1'700'000'000 + i)));
        p->setComment("0");
        p->setIsInFavorites(i % 4 == 0);
        projects.push_back(p);
    }
    context->save();
    std::ofstream(argv[2]) << "ready\n";
    const int rounds = std::stoi(argv[3]);
    for (int r = 1; r <= rounds; ++r) {
        for (int i = 0; i < 20; ++i) {
            projects[static_cast<std::size_t>(i)]->setComment(std::to_string(r));
            projects[static_cast<std::size_t>(i)]->setIsInFavorites(i % 4 == r % 4);
        }
        context->save();
    }
    return 0;
}
