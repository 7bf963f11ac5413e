// A fresh folder per test, removed afterwards, and small file helpers for the bundle tests.
#pragma once

#include "platform/fs/path.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>

namespace loomfile::testing {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        root = files::Path(std::filesystem::temp_directory_path()) /
               ("orvanta-bundle-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        root.mkpath();
    }
    void TearDown() override {
        if (root.exists())
            root.remove();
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

/// The message of what `f` throws, or "no error".
template <class F> std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

/// The corpus folder, or an empty path when it is not there.
inline files::Path corpus(const std::string& sub) {
    const files::Path path = files::Path(ORVANTA_CORPUS_DIR) / sub;
    return path.isDirectory() ? path : files::Path();
}

} // namespace loomfile::testing
