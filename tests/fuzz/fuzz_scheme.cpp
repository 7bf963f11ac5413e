// Fuzz target: a scheme read from any bytes gives a scheme or one of the scheme errors, and a scheme
// that reads writes back a text that reads again.
#include "project-file/schemes/scheme.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loomfile::XCScheme scheme;
    try {
        scheme = loomfile::XCScheme::fromBytes(std::string_view(reinterpret_cast<const char*>(data), size),
                                               "Fuzz");
    } catch (const xml::ParseError&) {
        return 0;
    } catch (const loomfile::XCSchemeError&) {
        return 0;
    }
    const loomfile::XCScheme back = loomfile::XCScheme::fromBytes(scheme.fileText(), "Fuzz");
    (void)back;
    return 0;
}
