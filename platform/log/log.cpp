// The system log over syslog(3), with a replaceable sink, and the escaping of what is printed.
#include "platform/log/log.h"

#include "platform/fs/path.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <syslog.h>

namespace systemlog {
namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

Sink& sink() {
    static Sink s;
    return s;
}

void writeEscaped(const std::string& text) {
    std::lock_guard lock(mutex());
    if (sink()) {
        sink()(text);
        return;
    }
    // The message goes as an argument, never as the format.
    ::syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());
}

} // namespace

void write(std::string_view message) {
    writeEscaped(escapingControlCharacters(message));
}

void writeAndPrint(std::string_view message) {
    const std::string text = escapingControlCharacters(message);
    writeEscaped(text);
    std::fprintf(stderr, "%s\n", text.c_str());
}

Sink setSink(Sink replacement) {
    std::lock_guard lock(mutex());
    Sink previous = std::move(sink());
    sink() = std::move(replacement);
    return previous;
}

std::string escapingControlCharacters(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](std::string_view bytes) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            out += "\\n";
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            escape(text.substr(i, 1));
            ++i;
        } else if (byte < 0x80) {
            out += text[i++];
        } else {
            // The valid sequence that starts here (2 to 4 bytes), else this one byte escaped.
            std::size_t length = 0;
            for (std::size_t n = 2; n <= 4 && i + n <= text.size(); ++n)
                if (files::isValidUTF8(text.substr(i, n))) {
                    length = n;
                    break;
                }
            if (length == 0) {
                escape(text.substr(i, 1));
                ++i;
                continue;
            }
            // U+0080 to U+009F are control characters too (a terminal may act on them), and a text
            // view breaks the line at U+2028 and U+2029, the line and paragraph separators.
            const std::string_view sequence = text.substr(i, length);
            if ((length == 2 && byte == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0) ||
                sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9")
                escape(sequence);
            else
                out += sequence;
            i += length;
        }
    }
    return out;
}

} // namespace systemlog
