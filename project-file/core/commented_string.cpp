// The project-file spelling of texts: bare, YES / NO, or quoted with escapes.
#include "project-file/core/commented_string.h"

#include <array>
#include <cstdint>

namespace loomfile {

namespace {

enum : std::uint8_t { kBare = 1, kEscape = 2 };

constexpr std::array<std::uint8_t, 256> makeCharacterClasses() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = kBare;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = kBare;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = kBare;
    table['_'] = table['$'] = table['.'] = table['/'] = kBare;
    table['\t'] = table['\n'] = table['"'] = table['\\'] = kEscape;
    return table;
}

constexpr std::array<std::uint8_t, 256> kCharacterClasses = makeCharacterClasses();

// Bare texts hold only unquoted-safe characters and neither "//" nor "___".
// One pass: a character that repeats the one before it is looked at twice.
bool isBare(std::string_view text) {
    char before = '\0';
    std::size_t underscores = 0;
    for (char ch : text) {
        if (!(kCharacterClasses[static_cast<unsigned char>(ch)] & kBare))
            return false;
        if (ch == before) {
            if (ch == '/')
                return false;
            if (ch == '_' && ++underscores == 2)
                return false;
        } else {
            underscores = 0;
        }
        before = ch;
    }
    return true;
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
