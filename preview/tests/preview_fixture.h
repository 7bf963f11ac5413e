// Test support: real bundles from the corpus copied into a git checkout of the test's own, and
// imported into a store by Orvanta's own import, for the preview to show.
#pragma once

#include "index/storage/projects_storage.h"
#include "menu-companion/testing/store_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace orvanta::testing {

inline std::filesystem::path corpus() {
    return std::filesystem::path(ORVANTA_CORPUS_DIR);
}

class PreviewFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        if (!std::filesystem::exists(corpus() / "bundles"))
            GTEST_SKIP() << "the corpus is not at " << corpus();
        checkout_ = dir_ / "checkout";
        std::filesystem::create_directories(checkout_ / ".git");
        std::ofstream(checkout_ / ".git" / "HEAD") << "ref: refs/heads/feature/x\n";
    }

    /// Copies a folder of the corpus to `to` (inside the checkout) and returns the copy's path.
    std::string copy(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy(corpus() / from, to, std::filesystem::copy_options::recursive);
        return to.string();
    }

    /// Imports the items as an indexing run of Orvanta would, into the writer's context (saved).
    ProjectsStorage::Imported import(const std::vector<std::pair<std::string, std::string>>& pathsAndTypes) {
        std::vector<File> files;
        for (const auto& [path, type] : pathsAndTypes) {
            File file;
            file.path = path;
            file.contentType = type;
            files.push_back(file);
        }
        const ProjectsStorage::FoundItems found = ProjectsStorage::openItems(files, 1);
        ProjectsStorage::Imported imported = ProjectsStorage::importItems(found, writer());
        save();
        return imported;
    }

    std::filesystem::path checkout_;
};

} // namespace orvanta::testing
