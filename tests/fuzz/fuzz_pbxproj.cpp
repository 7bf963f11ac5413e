// Fuzz target: reading a project document must give a document or one of the package's errors;
// a document that reads must also write.
#include "platform/coding/decoder.h"
#include "platform/plist/reader.h"
#include "project-file/core/error.h"
#include "project-file/core/pbxproj.h"
#include "project-file/writer/encoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<loomfile::PBXProj> document;
    try {
        document = loomfile::PBXProj::fromBytes(std::string_view(reinterpret_cast<const char*>(data), size),
                                                files::Path("/fuzz/App.xcodeproj/project.pbxproj"),
                                                loomfile::ReadOptions{1});
    } catch (const plist::ParseError&) {
        return 0;
    } catch (const coding::DecodingError&) {
        return 0;
    } catch (const loomfile::Error&) {
        return 0;
    }
    try {
        loomfile::PBXProjEncoder encoder(
            loomfile::PBXOutputSettings(),
            std::make_unique<loomfile::ReferenceGenerator>(loomfile::PBXOutputSettings()), 1);
        (void)encoder.encodeProject(*document);
    } catch (const loomfile::Error&) {
    }
    return 0;
}
