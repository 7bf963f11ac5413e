// Tests of MD5 against the RFC 1321 vectors and across the padding boundaries.
#include "platform/crypto/md5.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs an input with its expected digest as lower-case hex text. The inputs run from
// empty, through short texts, to one longer than a 64-byte block.
TEST(MD5, MatchesPublishedVectors) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const auto& [text, hex] : cases)
        EXPECT_EQ(crypto::md5Hex(text), hex) << text;
}

TEST(MD5, PadsAcrossBlockBoundaries) {
    // Lengths around 56 and 64 take one or two padding blocks; digest bytes match the hex text.
    const std::pair<std::size_t, const char*> cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"}, {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},
    };
    // Padding adds at least 9 bytes: 0x80 and an 8-byte length. So 55 bytes still fit one 64-byte
    // block while 56 need a second, and 64 and 65 fill a block and spill into the next.
    for (const auto& [length, hex] : cases) {
        const std::string text(length, 'a');
        EXPECT_EQ(crypto::md5Hex(text), hex) << length;
        const auto digest = crypto::md5(text);
        // Three bytes hold two hex digits and the terminating NUL.
        char buffer[3];
        std::snprintf(buffer, sizeof buffer, "%02x", digest[0]);
        // The first digest byte, printed zero-padded, must match the first two characters of the
        // hex text, so md5 and md5Hex agree on order.
        EXPECT_EQ(std::string(buffer), std::string(hex, 2));
    }
}

} // namespace
