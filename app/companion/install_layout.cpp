// The relative folders come from the build's install directories.
#include "app/companion/install_layout.h"

#include <climits>
#include <filesystem>
#include <unistd.h>

#ifndef ORVANTA_COMPANION_FROM_PROGRAM
#error "ORVANTA_COMPANION_FROM_PROGRAM must name the companion's folder relative to the program's"
#endif
#ifndef ORVANTA_RESOURCES_FROM_PROGRAM
#error "ORVANTA_RESOURCES_FROM_PROGRAM must name the resources folder relative to the program's"
#endif

namespace orvanta {

namespace {

files::Path joined(const files::Path& folder, const char* relative) {
    return files::Path((folder.native() / relative).lexically_normal().string());
}

} // namespace

InstallLayout::InstallLayout(files::Path programFolder) : programFolder_(std::move(programFolder)) {}

InstallLayout InstallLayout::ofRunningProgram() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return InstallLayout(files::Path("/nonexistent"));
    return InstallLayout(files::Path(std::string(buffer, static_cast<std::size_t>(length))).parent());
}

files::Path InstallLayout::companionExecutable() const {
    return joined(programFolder_, ORVANTA_COMPANION_FROM_PROGRAM) / "traybell";
}

files::Path InstallLayout::companionInformation() const {
    return joined(programFolder_, ORVANTA_COMPANION_FROM_PROGRAM) / "traybell.plist";
}

files::Path InstallLayout::resourcesFolder() const {
    return joined(programFolder_, ORVANTA_RESOURCES_FROM_PROGRAM);
}

} // namespace orvanta
