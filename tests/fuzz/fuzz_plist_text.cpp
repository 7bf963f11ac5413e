// Fuzz target: the OpenStep text property-list reader gives a value or a ParseError, nothing else,
// and the same whether a large "objects" dictionary is cut into runs for several threads or not.
// The input's first byte picks the thread count (0 for all cores, else 2 to 8), the rest is the text.
#include "tests/fuzz/threaded_input.h"

#include "platform/plist/reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

/// The value, or the error's message.
struct Outcome {
    std::optional<plist::Value> value;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(std::string_view bytes, const plist::ParseOptions& options) {
    Outcome outcome;
    try {
        outcome.value = plist::parseText(bytes, options);
    } catch (const plist::ParseError& e) {
        outcome.error = e.what();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::threadedInput(data, size);
    if (!input)
        return 0;
    const plist::ParseOptions split{input->threads, plist::SplitDictionary{"objects", "\t\t"}};
    if (!(outcomeOf(input->bytes, {}) == outcomeOf(input->bytes, split)))
        __builtin_trap();
    return 0;
}
