// Fuzz target: the OpenStep text property-list reader must give a value or a ParseError, nothing else.
#include "platform/plist/reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const plist::Value value =
            plist::parseText(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)value;
    } catch (const plist::ParseError&) {
    }
    return 0;
}
