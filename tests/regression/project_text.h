// Pieces of project-file text that the generators of large and hostile projects share.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace regression {

/// Identifiers: a two-digit tag and a counter, upper-case hexadecimal, 24 characters.
inline std::string id(unsigned tag, std::size_t n) {
    char text[25];
    std::snprintf(text, sizeof text, "%02X%022zX", tag, n);
    return text;
}

/// The line opening a section of objects of class `isa`, after a blank line, as Xcode writes it.
inline void beginSection(std::string& out, std::string_view isa) {
    out += "\n/* Begin ";
    out += isa;
    out += " section */\n";
}

/// The line closing a section of objects of class `isa`.
inline void endSection(std::string& out, std::string_view isa) {
    out += "/* End ";
    out += isa;
    out += " section */\n";
}

} // namespace regression
