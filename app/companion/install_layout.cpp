// The relative folders come from the build: the install directories, and where the build tree
// holds each program.
#include "app/companion/install_layout.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <vector>

#if !defined(ORVANTA_INSTALL_BIN_DIR) || !defined(ORVANTA_INSTALL_COMPANION_DIR) ||                          \
    !defined(ORVANTA_INSTALL_RESOURCES_DIR)
#error "the build names the install folders of the programs, the companion and the resources"
#endif
#if !defined(ORVANTA_BUILD_DIR_ORVANTA) || !defined(ORVANTA_BUILD_DIR_TRAYBELL) ||                           \
    !defined(ORVANTA_BUILD_DIR_PEEKWELL)
#error "the build names the folders of its programs relative to the top of the build tree"
#endif

namespace orvanta {

namespace {

struct Place {
    const char* installFolder; // relative to the prefix
    const char* buildFolder;   // relative to the top of the build tree
    const char* name;
};

const Place& placeOf(Program program) {
    static const Place orvanta{ORVANTA_INSTALL_BIN_DIR, ORVANTA_BUILD_DIR_ORVANTA, "orvanta"};
    static const Place traybell{ORVANTA_INSTALL_COMPANION_DIR, ORVANTA_BUILD_DIR_TRAYBELL, "traybell"};
    static const Place peekwell{ORVANTA_INSTALL_BIN_DIR, ORVANTA_BUILD_DIR_PEEKWELL, "peekwell-preview"};
    switch (program) {
    case Program::orvanta:
        return orvanta;
    case Program::traybell:
        return traybell;
    case Program::peekwell:
        return peekwell;
    }
    return orvanta;
}

std::vector<std::string> componentsOf(const char* relative) {
    std::vector<std::string> components;
    for (const std::filesystem::path& part : std::filesystem::path(relative).lexically_normal())
        if (!part.empty() && part != ".")
            components.push_back(part.string());
    return components;
}

files::Path joined(const files::Path& folder, const std::filesystem::path& relative) {
    std::string text = (folder.native() / relative).lexically_normal().string();
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return files::Path(text);
}

// The folder `depth` levels above.
files::Path up(const files::Path& folder, std::size_t depth) {
    std::filesystem::path relative(".");
    for (std::size_t i = 0; i < depth; ++i)
        relative /= "..";
    return joined(folder, relative);
}

// The top of the build tree when `folder` is the build tree's folder of the program.
std::optional<files::Path> buildTreeAbove(const files::Path& folder, const Place& place) {
    const std::vector<std::string> expected = componentsOf(place.buildFolder);
    std::vector<std::string> actual;
    for (const std::filesystem::path& part : folder.native().lexically_normal())
        if (!part.empty() && part != "/")
            actual.push_back(part.string());
    // A program the build puts outside its tree has no place in it to be found by.
    if (expected.size() > actual.size() ||
        std::find(expected.begin(), expected.end(), "..") != expected.end())
        return std::nullopt;
    if (!std::equal(expected.begin(), expected.end(), actual.end() - static_cast<long>(expected.size())))
        return std::nullopt;
    const files::Path top = up(folder, expected.size());
    if (!(top / "CMakeCache.txt").exists())
        return std::nullopt;
    return top;
}

} // namespace

InstallLayout::InstallLayout(files::Path programFolder, Program program)
    : programFolder_(std::move(programFolder)), program_(program) {
    const Place& place = placeOf(program);
    if (std::optional<files::Path> top = buildTreeAbove(programFolder_, place)) {
        buildTree_ = true;
        root_ = std::move(*top);
    } else {
        root_ = up(programFolder_, componentsOf(place.installFolder).size());
    }
}

InstallLayout InstallLayout::ofRunningProgram(Program program) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return InstallLayout(files::Path("/nonexistent"), program);
    return InstallLayout(files::Path(std::string(buffer, static_cast<std::size_t>(length))).parent(),
                         program);
}

files::Path InstallLayout::executable(Program program) const {
    const Place& place = placeOf(program);
    return joined(root_, buildTree_ ? place.buildFolder : place.installFolder) / place.name;
}

files::Path InstallLayout::companionInformation() const {
    return companionExecutable().parent() / "traybell.plist";
}

files::Path InstallLayout::resourcesFolder() const {
    // The build tree has no resources of its own: they are where an installation beside the
    // program would hold them, as before.
    const files::Path prefix = up(programFolder_, componentsOf(placeOf(program_).installFolder).size());
    return joined(prefix, ORVANTA_INSTALL_RESOURCES_DIR);
}

} // namespace orvanta
