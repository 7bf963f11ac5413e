// Opening found items within bounds: a file past its kind's bound fails its item with a reason that
// names the bound, and the files read at once stay within a budget of bytes.
#include "index/discovery/content_types.h"
#include "index/storage/projects_storage.h"
#include "platform/fs/testing/folder_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace orvanta {
namespace {

using files::Path;

class Opening : public files::testing::FolderFixture {
protected:
    /// A sparse file of `size` bytes that begins with `head`: it takes no room on disk.
    Path sparse(const std::string& relative, std::string_view head, std::size_t size) const {
        const Path path = root_ / relative;
        path.parent().mkpath();
        path.write(head);
        EXPECT_EQ(::truncate(path.string().c_str(), static_cast<off_t>(size)), 0) << relative;
        return path;
    }
    File found(const std::string& relative, std::string_view type) const {
        File file;
        file.path = (root_ / relative).string();
        file.contentType = std::string(type);
        return file;
    }
};

// The sanitizer this build runs under that keeps shadow memory, or null. Its shadow of what the
// program touches counts as resident, so no bound on the process's resident size holds there.
constexpr const char* shadowingSanitizer() {
#if defined(__SANITIZE_THREAD__)
    return "ThreadSanitizer";
#elif defined(__SANITIZE_ADDRESS__)
    return "AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return "ThreadSanitizer";
#elif __has_feature(address_sanitizer)
    return "AddressSanitizer";
#elif __has_feature(memory_sanitizer)
    return "MemorySanitizer";
#else
    return nullptr;
#endif
#else
    return nullptr;
#endif
}

// One kilobyte-scale field of "/proc/self/status" ("VmRSS", "VmHWM"), in bytes; 0 when absent.
std::size_t statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// A project file, workspace data or manifest one byte past its kind's bound fails its item, unread,
// with the bound in the reason: a manifest cut short would read as a package without targets.
TEST_F(Opening, AnItemWhoseFileIsPastItsKindsBoundFailsWithTheBoundInTheReason) {
    const std::string header = "// !$*UTF8*$!\n{ archiveVersion = 1; objects = {}; rootObject = X; }\n";
    struct Case {
        const char* item;
        const char* file;
        std::string_view type;
        std::string head;
        std::size_t bound;
        const char* boundText;
    };
    const Case cases[] = {
        {"Big.xcodeproj", "Big.xcodeproj/project.pbxproj", contentTypes::project, header,
         std::size_t{256} << 20, "256 MiB"},
        {"Big.xcworkspace", "Big.xcworkspace/contents.xcworkspacedata", contentTypes::workspace,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workspace version = \"1.0\">\n</Workspace>\n",
         std::size_t{4} << 20, "4 MiB"},
        {"Big/Package.swift", "Big/Package.swift", contentTypes::swiftSource,
         "let package = Package(name: \"Big\", targets: [.target(name: \"Big\")])\n",
         SwiftPackageDecoder::kManifestReadLimit, "4 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const Path file = sparse(c.file, c.head, c.bound + 1);
        const ProjectsStorage::FoundItems items = ProjectsStorage::openItems({found(c.item, c.type)}, 1);
        ASSERT_EQ(items.unopened.size(), 1u);
        ASSERT_EQ(items.unopenedReasons.size(), 1u);
        // The reason names the file past its bound, unless it is the item, which the caller names.
        const std::string within = std::string_view(c.file) == c.item ? "" : file.string() + ": ";
        EXPECT_EQ(items.unopenedReasons.front(), within + "larger than " + c.boundText);
        EXPECT_TRUE(items.swiftPackages.empty());
    }
}

// Eight project files of 160 MiB, each within its bound, opened on eight threads: they are read one
// at a time, so the memory the run takes stays near one file's size instead of eight.
TEST_F(Opening, LargeFilesAreReadOneAtATimeWhateverTheThreads) {
    if (const char* sanitizer = shadowingSanitizer())
        GTEST_SKIP() << "the resident size under " << sanitizer
                     << " counts its shadow memory, so it says nothing of what the opening holds";
    constexpr std::size_t kSize = std::size_t{160} << 20;
    std::vector<File> files;
    for (int i = 0; i < 8; ++i) {
        const std::string bundle = "P" + std::to_string(i) + ".xcodeproj";
        sparse(bundle + "/project.pbxproj", "// !$*UTF8*$!\n{", kSize);
        files.push_back(found(bundle, contentTypes::project));
    }
    // Writing 5 there starts the process's peak resident size over from what it holds now.
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        if (!clear)
            GTEST_SKIP() << "the peak resident size cannot be reset here (/proc/self/clear_refs)";
    }
    const std::size_t before = statusBytes("VmRSS");
    ASSERT_GT(before, 0u) << "no VmRSS in /proc/self/status";
    const ProjectsStorage::FoundItems items = ProjectsStorage::openItems(files, 8);
    const std::size_t peak = statusBytes("VmHWM");
    EXPECT_EQ(items.unopened.size(), 8u);
    EXPECT_LT(peak - before, 3 * kSize) << "peak " << (peak >> 20) << " MiB over " << (before >> 20) << " MiB";
}

} // namespace
} // namespace orvanta
