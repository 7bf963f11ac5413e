// A sort key of identifier texts that orders most identifiers without comparing their bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace loomfile {

/// An identifier's first 24 bytes (all of a usual one, zero-padded) as three numbers in text order.
/// Identifiers that share a long start, as generated ones do, still differ in the key.
struct IdentifierKey {
    std::uint64_t words[3] = {0, 0, 0};

    explicit IdentifierKey(std::string_view identifier) {
        for (std::size_t word = 0; word < 3; ++word) {
            const std::size_t from = word * 8;
            if (identifier.size() >= from + 8) {
                std::uint64_t bytes;
                std::memcpy(&bytes, identifier.data() + from, 8);
                words[word] = std::endian::native == std::endian::little ? __builtin_bswap64(bytes) : bytes;
            } else {
                for (std::size_t i = from; i < from + 8; ++i)
                    words[word] = words[word] << 8 |
                                  (i < identifier.size() ? static_cast<unsigned char>(identifier[i]) : 0u);
            }
        }
    }

    /// Negative, zero or positive as `a` sorts before, with or after `b`, the keys first and the
    /// texts only when the keys are equal.
    static int compare(const IdentifierKey& ka, std::string_view a, const IdentifierKey& kb, std::string_view b) {
        for (std::size_t i = 0; i < 3; ++i)
            if (ka.words[i] != kb.words[i])
                return ka.words[i] < kb.words[i] ? -1 : 1;
        return a.compare(b);
    }
};

} // namespace loomfile
