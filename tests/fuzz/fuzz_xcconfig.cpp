// Fuzz target: a configuration file (written to a private folder, since includes are files) gives
// settings or one of the reader's errors; what reads writes, and the written text reads back equal.
#include "platform/fs/path.h"
#include "project-file/bundle/xcconfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

const files::Path& folder() {
    static const files::Path path = [] {
        std::string name = (std::filesystem::temp_directory_path() / "fuzz-xcconfig-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            std::abort();
        return files::Path(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const files::Path input = folder() / "Input.xcconfig";
    const files::Path output = folder() / "Output.xcconfig";
    input.write(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        loomfile::XCConfig config(input, folder() / "App.xcodeproj");
        (void)config.flattenedBuildSettings();
        config.write(output, true);
        const loomfile::XCConfig again(output, folder() / "App.xcodeproj");
        if (!(again == config) || again.text() != config.text())
            std::abort();
    } catch (const std::system_error&) {
    } catch (const loomfile::Error&) {
    }
    return 0;
}
