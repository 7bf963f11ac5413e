// Private to the readers: every error text of the three formats, and the position helpers.
#pragma once

#include "platform/plist/reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plist::detail {

// Error texts, side by side so that they read alike.
namespace msg {
// Text (OpenStep) format.
inline constexpr std::string_view kEmpty = "The property list is empty";
inline constexpr std::string_view kUnterminatedString = "Unterminated quoted string";
inline constexpr std::string_view kUnterminatedComment = "Unterminated comment";
inline constexpr std::string_view kInvalidEscape = "Invalid escape sequence";
inline constexpr std::string_view kUnpairedSurrogate = "Unpaired UTF-16 surrogate in \\U escape";
inline constexpr std::string_view kInvalidUTF8 = "Invalid UTF-8";
inline constexpr std::string_view kDictionaryNotClosed = "Dictionary is not closed";
inline constexpr std::string_view kArrayNotClosed = "Array is not closed";
inline constexpr std::string_view kDataNotClosed = "Data is not closed";
inline constexpr std::string_view kInvalidData = "Invalid character in data";
inline constexpr std::string_view kOddData = "Data has an odd number of hex digits";
inline constexpr std::string_view kExpectedKey = "Expected a string as dictionary key";
inline constexpr std::string_view kExpectedEquals = "Expected '=' after dictionary key";
inline constexpr std::string_view kExpectedSemicolon = "Expected ';' after dictionary value";
inline constexpr std::string_view kExpectedCommaOrParen = "Expected ',' or ')' in array";
inline constexpr std::string_view kUnexpectedCharacter = "Unexpected character";
inline constexpr std::string_view kTrailingText = "Unexpected text after the root value";
inline constexpr std::string_view kTooDeep = "Nesting is deeper than 512 levels";
inline constexpr std::string_view kTooLarge = "The property list is larger than 4 GiB";

// XML format.
inline constexpr std::string_view kXMLSyntax = "Malformed XML";
inline constexpr std::string_view kXMLNoRoot = "No property-list element";
inline constexpr std::string_view kXMLPlistChildren = "The plist element must hold exactly one value";
inline constexpr std::string_view kXMLUnknownElement = "Unknown element";
inline constexpr std::string_view kXMLExpectedKey = "Expected <key> in dictionary";
inline constexpr std::string_view kXMLMissingValue = "Missing value for key";
inline constexpr std::string_view kXMLBadInteger = "Invalid integer";
inline constexpr std::string_view kXMLBadReal = "Invalid real number";
inline constexpr std::string_view kXMLBadDate = "Invalid date";
inline constexpr std::string_view kXMLBadData = "Invalid base64 data";
inline constexpr std::string_view kXMLUnexpectedContent = "Unexpected content in element";

// Binary format.
inline constexpr std::string_view kBinTooShort = "Binary property list is too short";
inline constexpr std::string_view kBinBadTrailer = "Invalid trailer";
inline constexpr std::string_view kBinBadOffset = "Object offset out of range";
inline constexpr std::string_view kBinBadRef = "Object reference out of range";
inline constexpr std::string_view kBinTruncated = "Object runs past the end of the object area";
inline constexpr std::string_view kBinCycle = "Object contains itself";
inline constexpr std::string_view kBinBadMarker = "Unsupported object type";
inline constexpr std::string_view kBinBadCount = "Invalid object count";
inline constexpr std::string_view kBinBadInteger = "Integer does not fit in 64 bits";
inline constexpr std::string_view kBinBadString = "Invalid string";
inline constexpr std::string_view kBinKeyNotString = "Dictionary key is not a string";
inline constexpr std::string_view kBinTooLarge = "Shared objects expand beyond the size limit";
} // namespace msg

/// 1-based line and column (in characters) of a byte offset in UTF-8 text.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};
TextPosition positionOf(std::string_view text, std::size_t offset);

/// Throws a ParseError "<what> at line L, column C" for a position in text.
[[noreturn]] void failAt(std::string_view text, std::size_t offset, std::string_view what,
                         std::string_view detail = {});

/// Length of the valid UTF-8 sequence starting at p (whose first byte is >= 0x80), or 0.
inline std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    const std::size_t avail = static_cast<std::size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF)
        return (avail >= 2 && (p[1] & 0xC0) == 0x80) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (avail < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
            return 0;
        if (c == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (c == 0xED && p[1] >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (avail < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
            return 0;
        if (c == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        if (c == 0xF4 && p[1] >= 0x90)
            return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

/// The offset of the first byte that does not begin a valid UTF-8 character, or npos when all of
/// the bytes are valid UTF-8.
std::size_t invalidUTF8At(std::string_view bytes);

/// Appends a code point as UTF-8.
inline void appendUTF8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace plist::detail
