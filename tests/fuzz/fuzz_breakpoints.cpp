// Fuzz target: a breakpoint list gives breakpoints or one of the readers' errors; what reads writes,
// and the written text reads back equal.
#include "platform/xml/document.h"
#include "project-file/bundle/breakpoint_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const loomfile::XCBreakpointList list = loomfile::XCBreakpointList::fromBytes(bytes);
        if (!(loomfile::XCBreakpointList::fromBytes(list.xmlText()) == list))
            std::abort();
    } catch (const xml::ParseError&) {
    } catch (const loomfile::Error&) {
    }
    return 0;
}
