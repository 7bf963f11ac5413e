// Fuzz target: workspace data gives members or one of the readers' errors; what reads writes, and the
// written text reads back equal.
#include "platform/xml/document.h"
#include "project-file/bundle/workspace.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const loomfile::XCWorkspaceData workspace = loomfile::XCWorkspaceData::fromBytes(bytes);
        if (!(loomfile::XCWorkspaceData::fromBytes(workspace.xmlText()) == workspace))
            std::abort();
    } catch (const xml::ParseError&) {
    } catch (const loomfile::Error&) {
    }
    return 0;
}
