// A fresh folder per test, removed afterwards, and the corpus files the bundle tests walk.
#pragma once

#include "platform/fs/path.h"
#include "project-file/schemes/tests/support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile::testing {

using schemes_test::errorOf;

class TempFolder : public schemes_test::TempFolder {
protected:
    void SetUp() override {
        schemes_test::TempFolder::SetUp();
        root = folder_;
    }

    /// Writes a file, creating its folders.
    files::Path put(const std::string& relative, std::string_view text) const {
        const files::Path path = root / relative;
        path.parent().mkpath();
        path.write(text);
        return path;
    }

    files::Path root;
};

/// The corpus folder, or an empty path when it is not there.
inline files::Path corpus(const std::string& sub) {
    const files::Path path = files::Path(ORVANTA_CORPUS_DIR) / sub;
    return path.isDirectory() ? path : files::Path();
}

/// The files of one corpus folder of standalone files, then those of that kind inside the corpus
/// bundles (by file name, or by extension when `name` begins with "."). Empty without a corpus.
inline std::vector<files::Path> corpusFiles(const std::string& standalone, const std::string& name) {
    std::vector<files::Path> found;
    if (const files::Path folder = corpus(standalone); !folder.empty())
        found = folder.children();
    if (const files::Path bundles = corpus("bundles"); !bundles.empty()) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(bundles.native())) {
            const bool matches =
                name.front() == '.' ? entry.path().extension() == name : entry.path().filename() == name;
            if (matches)
                found.emplace_back(entry.path());
        }
    }
    return found;
}

} // namespace loomfile::testing
