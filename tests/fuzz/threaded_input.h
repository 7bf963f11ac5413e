// The split of a fuzz input into a thread count and the bytes, for targets that compare one thread
// with several.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fuzz {

struct ThreadedInput {
    std::size_t threads; ///< 0 for all cores, else 2 to 8
    std::string_view bytes;
};

/// The thread count the first byte picks and the bytes after it; none for an empty input.
inline std::optional<ThreadedInput> threadedInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return std::nullopt;
    const std::size_t threads = data[0] % 8 == 0 ? 0 : 1 + data[0] % 8;
    return ThreadedInput{threads, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)};
}

} // namespace fuzz
