// Simple case folding over UTF-8 and the string operators of predicates.
#include "platform/persistence/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace persistence::text {
namespace {

// Each entry is a run of code points first..last that fold by adding delta. The binary search in
// foldCodePoint needs the runs sorted by first.
struct FoldRange {
    char32_t first;
    char32_t last;
    std::int32_t delta;
};

constexpr FoldRange foldRanges[] = {
#include "platform/persistence/case_folding_table.inc"
};

// ASCII is folded inline. Otherwise upper_bound finds the first run that starts after c, so the
// run just before it is the only one that can hold c. If c lies before every run, or past that
// run's last, it is returned unchanged.
char32_t foldCodePoint(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    const auto* end = std::end(foldRanges);
    const auto* it = std::upper_bound(std::begin(foldRanges), end, c,
                                      [](char32_t value, const FoldRange& r) { return value < r.first; });
    if (it == std::begin(foldRanges))
        return c;
    --it;
    return c <= it->last ? static_cast<char32_t>(static_cast<std::int32_t>(c) + it->delta) : c;
}

// Encodes one code point as 1 to 4 UTF-8 bytes, for example 0xE4 as 0xC3 0xA4. Callers pass only
// decoded or folded values.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one well-formed UTF-8 sequence at text[i]; returns its length, or 0 when the bytes there
// are not one.
std::size_t decode(std::string_view text, std::size_t i, char32_t& c) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length;
    char32_t min;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above are rejected here. Continuation bytes (0x80–0xBF)
    // also fall to the final branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not decoded.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below min 0x800), values past U+10FFFF, and
    // surrogates.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

// An undecodable byte is copied alone and scanning resumes at the next byte, so one bad byte never
// swallows the valid characters after it. The output length can differ from the input, since a
// folded code point may encode to a different number of bytes.
std::string fold(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : static_cast<char>(b));
            ++i;
            continue;
        }
        char32_t c;
        const std::size_t length = decode(utf8, i, c);
        if (length == 0) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        appendUtf8(out, foldCodePoint(c));
        i += length;
    }
    return out;
}

// The folded strings are locals that outlive the views rebound to them, so lhs and rhs stay valid
// through the switch.
bool matches(Operation operation, bool caseInsensitive, std::string_view lhs, std::string_view rhs) {
    std::string foldedLhs, foldedRhs;
    if (caseInsensitive) {
        foldedLhs = fold(lhs);
        foldedRhs = fold(rhs);
        lhs = foldedLhs;
        rhs = foldedRhs;
    }
    switch (operation) {
    case Operation::equal:
        return lhs == rhs;
    case Operation::beginsWith:
        // An empty right side returns false even though starts_with("") would be true; endsWith
        // and contains follow the same rule.
        return !rhs.empty() && lhs.starts_with(rhs);
    case Operation::endsWith:
        return !rhs.empty() && lhs.ends_with(rhs);
    case Operation::contains:
        return !rhs.empty() && lhs.find(rhs) != std::string_view::npos;
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

} // namespace persistence::text
