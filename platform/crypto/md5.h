// MD5 digests (RFC 1321), used to derive stable object identifiers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace crypto {

/// The 16-byte MD5 digest of the bytes.
std::array<std::uint8_t, 16> md5(std::string_view bytes);

/// The digest as 32 lower-case hexadecimal digits, high nibble first.
std::string md5Hex(std::string_view bytes);

} // namespace crypto
