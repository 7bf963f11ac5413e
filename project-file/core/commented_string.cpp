// The project-file spelling of texts: bare, YES / NO, or quoted with escapes.
#include "project-file/core/commented_string.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace loomfile {

namespace {

enum : std::uint8_t { kBare = 1, kEscape = 2, kDoubled = 4 };

constexpr std::array<std::uint8_t, 256> makeCharacterClasses() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = kBare;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = kBare;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = kBare;
    table['$'] = table['.'] = kBare;
    table['_'] = table['/'] = kBare | kDoubled;
    table['\t'] = table['\n'] = table['"'] = table['\\'] = kEscape;
    return table;
}

constexpr std::array<std::uint8_t, 256> kCharacterClasses = makeCharacterClasses();

// Bare texts hold only unquoted-safe characters and neither "//" nor "___". The classes of all
// characters are gathered without a branch per character; only a text that holds "/" or "_" is
// searched for the two runs.
bool isBareByBytes(std::string_view text, bool& doubled) {
    std::uint8_t all = kBare, any = 0;
    for (char ch : text) {
        const std::uint8_t classes = kCharacterClasses[static_cast<unsigned char>(ch)];
        all &= classes;
        any |= classes;
    }
    doubled = any & kDoubled;
    return all & kBare;
}

#if defined(__SSE2__)
// The same sixteen bytes at a time: identifiers and paths, most of what a project file writes,
// are longer than that.
inline __m128i inRange(__m128i v, char low, char high) {
    const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), offset);
}

/// Whether all sixteen bytes at p are bare characters; `doubled` gathers whether any is '/' or '_'.
inline bool bareGroup(const char* p, bool& doubled) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i letter = inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i digit = inRange(v, '0', '9');
    const __m128i slashOrUnderscore =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    const __m128i dollarOrDot =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('$')), _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    const __m128i bare = _mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(slashOrUnderscore, dollarOrDot));
    doubled |= _mm_movemask_epi8(slashOrUnderscore) != 0;
    return _mm_movemask_epi8(bare) == 0xFFFF;
}

bool isBareCharacters(std::string_view text, bool& doubled) {
    doubled = false;
    if (text.size() < 16)
        return isBareByBytes(text, doubled);
    const char* p = text.data();
    const char* last = p + text.size() - 16; // the final group overlaps the one before it
    for (; p < last; p += 16)
        if (!bareGroup(p, doubled))
            return false;
    return bareGroup(last, doubled);
}
#else
bool isBareCharacters(std::string_view text, bool& doubled) {
    return isBareByBytes(text, doubled);
}
#endif

bool isBare(std::string_view text) {
    bool doubled = false;
    if (!isBareCharacters(text, doubled))
        return false;
    return !doubled || (text.find("//") == std::string_view::npos && text.find("___") == std::string_view::npos);
}

void appendQuoted(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    const char* data = text.data();
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = data[i];
        if (!(kCharacterClasses[static_cast<unsigned char>(ch)] & kEscape))
            continue;
        // A carriage return and the line feed after it form one character that starts with the
        // carriage return, which is never escaped: the pair is copied as it is.
        if (ch == '\n' && i > 0 && data[i - 1] == '\r')
            continue;
        out.append(data + runStart, i - runStart);
        out.push_back('\\');
        out.push_back(ch == '\t' ? 't' : ch == '\n' ? 'n' : ch);
        runStart = i + 1;
    }
    out.append(data + runStart, text.size() - runStart);
    out.push_back('"');
}

} // namespace

void appendValidString(std::string& out, std::string_view text) {
    if (text.empty()) {
        out.append("\"\"", 2);
    } else if (text == "false") {
        out.append("NO", 2);
    } else if (text == "true") {
        out.append("YES", 3);
    } else if (isBare(text)) {
        out.append(text);
    } else {
        appendQuoted(out, text);
    }
}

std::string CommentedString::validString() const {
    std::string result;
    appendValidString(result, string);
    return result;
}

} // namespace loomfile
