// Fuzz target: reading a manifest must give a package or the reader's error (noPackage, or too large to
// parse), never a crash or another error.
#include "index/manifest/swift_package_decoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto package =
            orvanta::SwiftPackageDecoder::decodeBytes(std::string(reinterpret_cast<const char*>(data), size));
        (void)package;
    } catch (const orvanta::SwiftPackageDecoder::Error&) {
    }
    return 0;
}
