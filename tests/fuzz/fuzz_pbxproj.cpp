// Fuzz target: reading a project document gives a document or one of the package's errors, and a
// document that reads also writes; both come out the same on one thread and on several. The
// input's first byte picks the thread count (0 for all cores, else 2 to 8), the rest is the file.
#include "tests/fuzz/threaded_input.h"

#include "platform/coding/decoder.h"
#include "platform/plist/reader.h"
#include "project-file/core/error.h"
#include "project-file/core/pbxproj.h"
#include "project-file/writer/encoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

/// What a read and a write give: the written text, or the error that ended either.
struct Outcome {
    std::string written;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

Outcome readAndWrite(std::string_view bytes, std::size_t threads) {
    Outcome outcome;
    std::unique_ptr<loomfile::PBXProj> document;
    try {
        document = loomfile::PBXProj::fromBytes(bytes, files::Path("/fuzz/App.xcodeproj/project.pbxproj"),
                                                loomfile::ReadOptions{threads});
    } catch (const plist::ParseError& e) {
        outcome.error = e.what();
        return outcome;
    } catch (const coding::DecodingError& e) {
        outcome.error = e.what();
        return outcome;
    } catch (const loomfile::Error& e) {
        outcome.error = e.what();
        return outcome;
    }
    try {
        loomfile::PBXProjEncoder encoder(
            loomfile::PBXOutputSettings(),
            std::make_unique<loomfile::ReferenceGenerator>(loomfile::PBXOutputSettings()), threads);
        outcome.written = encoder.encodeProject(*document);
    } catch (const loomfile::Error& e) {
        outcome.error = std::string("write: ") + e.what();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::threadedInput(data, size);
    if (input && !(readAndWrite(input->bytes, 1) == readAndWrite(input->bytes, input->threads)))
        __builtin_trap();
    return 0;
}
