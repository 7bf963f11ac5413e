// The checking tool's kind "manifest" over the manifest reader.
#include "manifest_check.h"

#include "index/manifest/swift_package_decoder.h"

#include <cstdio>
#include <exception>

// The decoder's own Error is caught before the generic std::exception handler, so a file that is
// no package prints noPackage rather than the error line.
int checkManifest(const std::string& file) {
    try {
        const auto package = orvanta::SwiftPackageDecoder::decode(files::Path(file));
        std::printf("%s ok %s dependencies %zu targets %zu\n", file.c_str(), package.name.c_str(),
                    package.dependencies.size(), package.targets.size());
        return 0;
    } catch (const orvanta::SwiftPackageDecoder::Error&) {
        std::printf("%s noPackage\n", file.c_str());
    } catch (const std::exception& error) {
        std::printf("%s error: %s\n", file.c_str(), error.what());
    }
    // Both failure paths fall through to here, so every file that did not decode reports 1.
    return 1;
}
