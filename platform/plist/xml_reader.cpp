// Reader of XML property lists, over pugixml.
#include "platform/plist/reader.h"
#include "platform/plist/reader_support.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <pugixml.hpp>

namespace plist {

namespace {

using detail::failAt;
namespace msg = detail::msg;

// Holds a view of the input and the parsed pugixml document; `read` parses, checks the encoding,
// finds the top value element and hands it to `readValue`, which recurses through the container
// readers. Any failure leaves through `failAt`, so no partial value is returned.
class XMLReader {
public:
    explicit XMLReader(std::string_view bytes) : bytes_(bytes) {}

    Value read() {
        // parse_ws_pcdata keeps white space that is the whole content of a <string>.
        const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
        // `result.offset` on failure is a position in the input, so the syntax error is reported
        // against the caller's own bytes.
        const pugi::xml_parse_result result = doc_.load_buffer(bytes_.data(), bytes_.size(), options);
        if (!result)
            failAt(bytes_, static_cast<std::size_t>(result.offset), msg::kXMLSyntax, result.description());
        // pugixml passes bytes through as they are; text that is no UTF-8 is refused here, where it
        // stands, as the other formats refuse it. (Other encodings arrive converted, and the texts
        // taken from the document are checked again for what character references spell.)
        if (result.encoding == pugi::encoding_utf8) {
            if (const std::size_t bad = detail::invalidUTF8At(bytes_); bad != std::string_view::npos)
                failAt(bytes_, bad, msg::kInvalidUTF8);
        }
        // The first element child of the document is taken; declarations, the doctype and comments
        // before it are passed over.
        pugi::xml_node top;
        for (pugi::xml_node n : doc_.children())
            if (n.type() == pugi::node_element) {
                top = n;
                break;
            }
        // With no element at all, the failure points at the end of the input.
        if (!top)
            failAt(bytes_, bytes_.size(), msg::kXMLNoRoot);
        // A bare value element without the `<plist>` wrapper is read as the whole value, at depth
        // 0.
        if (std::strcmp(top.name(), "plist") != 0)
            return readValue(top, 0);
        pugi::xml_node only;
        // Exactly one element child is allowed: in `<plist><true/><false/></plist>` the `<false/>`
        // fails. Comments pass, since `isMeaningfulText` counts only character data and CDATA.
        for (pugi::xml_node n : top.children()) {
            if (n.type() == pugi::node_element) {
                if (only)
                    fail(n, msg::kXMLPlistChildren);
                only = n;
            } else if (isMeaningfulText(n)) {
                fail(n, msg::kXMLUnexpectedContent, "<plist>");
            }
        }
        if (!only)
            fail(top, msg::kXMLPlistChildren);
        return readValue(only, 0);
    }

private:
    // `offset_debug` gives -1 when pugixml has no position for a node; that is clamped to 0. Being
    // `[[noreturn]]` lets `readValue` end in `fail` with no return statement.
    [[noreturn]] void fail(pugi::xml_node at, std::string_view what, std::string_view detail = {}) const {
        const std::ptrdiff_t offset = at.offset_debug();
        failAt(bytes_, offset < 0 ? 0 : static_cast<std::size_t>(offset), what, detail);
    }

    // Only character data and CDATA can be meaningful; text is meaningful when it holds anything
    // besides space, tab, LF or CR, which are XML's white-space characters.
    static bool isMeaningfulText(pugi::xml_node n) {
        if (n.type() != pugi::node_pcdata && n.type() != pugi::node_cdata)
            return false;
        for (const char* c = n.value(); *c; ++c)
            if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
                return true;
        return false;
    }

    // The element's text: its character data and CDATA sections joined; no child elements.
    std::string textOf(pugi::xml_node element) const {
        std::string out;
        // Comments and processing instructions match neither branch and are skipped, so
        // `a<!--x-->b` reads as "ab".
        for (pugi::xml_node n : element.children()) {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                out += n.value();
            else if (n.type() == pugi::node_element)
                fail(n, msg::kXMLUnexpectedContent, "<" + std::string(element.name()) + ">");
        }
        // A character reference to a surrogate ("&#xD800;") decodes to no UTF-8.
        if (detail::invalidUTF8At(out) != std::string_view::npos)
            fail(element, msg::kInvalidUTF8);
        return out;
    }

    // Only the four XML white-space characters are trimmed, so a vertical tab or form feed stays
    // and makes the number or date parsers fail.
    static std::string_view trim(std::string_view s) {
        while (!s.empty() &&
               (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    // `depth` counts open containers: `dict` and `array` pass `depth + 1` and check it; scalar
    // elements never nest and skip the check. Element names match case-sensitively.
    Value readValue(pugi::xml_node e, std::size_t depth) {
        const char* name = e.name();
        if (std::strcmp(name, "dict") == 0)
            return readDictionary(e, depth + 1);
        if (std::strcmp(name, "array") == 0)
            return readArray(e, depth + 1);
        if (std::strcmp(name, "string") == 0)
            return Value(textOf(e));
        if (std::strcmp(name, "integer") == 0)
            return readInteger(e);
        if (std::strcmp(name, "real") == 0)
            return readReal(e);
        // Only white space may stand inside `<true>` or `<false>`; the first letter of the name
        // then gives the value.
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            if (!trim(textOf(e)).empty())
                fail(e, msg::kXMLUnexpectedContent, "<" + std::string(name) + ">");
            return Value(name[0] == 't');
        }
        if (std::strcmp(name, "date") == 0)
            return readDate(e);
        if (std::strcmp(name, "data") == 0)
            return readData(e);
        fail(e, msg::kXMLUnknownElement, "<" + std::string(name) + ">");
    }

    // Depth 1 is the outermost container; up to `kMaxNestingDepth` nested containers pass, one
    // more fails, which bounds the recursion through `readValue`.
    void checkDepth(pugi::xml_node e, std::size_t depth) const {
        if (depth > kMaxNestingDepth)
            fail(e, msg::kTooDeep);
    }

    // Children must alternate key, value. While `keyNode` is null a `<key>` is expected;
    // afterwards any element is the value, so `<key>a</key><key>b</key>` reads the second `<key>`
    // as a value and fails as an unknown element.
    Value readDictionary(pugi::xml_node e, std::size_t depth) {
        checkDepth(e, depth);
        Dictionary dict;
        pugi::xml_node keyNode;
        std::string key;
        for (pugi::xml_node n : e.children()) {
            if (n.type() != pugi::node_element) {
                if (isMeaningfulText(n))
                    fail(n, msg::kXMLUnexpectedContent, "<dict>");
                continue;
            }
            if (!keyNode) {
                if (std::strcmp(n.name(), "key") != 0)
                    fail(n, msg::kXMLExpectedKey);
                keyNode = n;
                key = textOf(n);
            } else {
                // After the move the string's contents are unspecified; `key.clear()` below
                // returns it to a known empty state for the next pair.
                dict.appendUnchecked(std::move(key), readValue(n, depth));
                keyNode = pugi::xml_node();
                key.clear();
            }
        }
        // A trailing key without a value fails, naming that key.
        if (keyNode)
            fail(keyNode, msg::kXMLMissingValue, "\"" + key + "\"");
        // Entries are appended without checking so that duplicates are resolved once, after the
        // whole element is read.
        dict.removeDuplicateKeys();
        return Value(std::move(dict));
    }

    Value readArray(pugi::xml_node e, std::size_t depth) {
        checkDepth(e, depth);
        Array array;
        for (pugi::xml_node n : e.children()) {
            if (n.type() != pugi::node_element) {
                if (isMeaningfulText(n))
                    fail(n, msg::kXMLUnexpectedContent, "<array>");
                continue;
            }
            // Element children keep their document order; comments and white space are skipped.
            array.push_back(readValue(n, depth));
        }
        return Value(std::move(array));
    }

    // A leading sign is taken off here because `from_chars` for an unsigned type accepts neither
    // sign. The result spans -2^63 to 2^64-1.
    Value readInteger(pugi::xml_node e) {
        const std::string text = textOf(e);
        std::string_view s = trim(text);
        bool negative = false;
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
            negative = s.front() == '-';
            s.remove_prefix(1);
        }
        int base = 10;
        // The prefix is taken only when digits follow it, so "0x" alone stays base 10 and fails
        // when `from_chars` stops at the 'x'.
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            s.remove_prefix(2);
        }
        std::uint64_t magnitude = 0;
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
        // Empty text, a second sign as in "--5", trailing characters, or a magnitude above 2^64-1
        // (out of range) all fail.
        if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
            fail(e, msg::kXMLBadInteger, "\"" + text + "\"");
        if (negative) {
            constexpr std::uint64_t kMinMagnitude = std::uint64_t(1) << 63;
            if (magnitude > kMinMagnitude)
                fail(e, msg::kXMLBadInteger, "\"" + text + "\"");
            // Subtraction in unsigned arithmetic, then conversion, gives the negative value; a
            // magnitude of 2^63 becomes INT64_MIN without signed overflow.
            return Value(Integer{static_cast<std::int64_t>(0 - magnitude), false});
        }
        // Values above INT64_MAX are kept as their wrapped bit pattern with the flag set:
        // "18446744073709551615" is stored as -1 and flagged, which the writer prints unsigned
        // again.
        const bool above = magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return Value(Integer{static_cast<std::int64_t>(magnitude), above});
    }

    Value readReal(pugi::xml_node e) {
        const std::string text = textOf(e);
        std::string_view s = trim(text);
        bool negative = false;
        // The sign is removed first so that the named infinities and NaNs below match as unsigned
        // words; "-inf" gives negative infinity, and "+1.5" gives 1.5.
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
            negative = s.front() == '-';
            s.remove_prefix(1);
        }
        double value = 0;
        if (s == "inf" || s == "infinity" || s == "Infinity" || s == "INF") {
            value = std::numeric_limits<double>::infinity();
        } else if (s == "nan" || s == "NaN" || s == "NAN") {
            value = std::numeric_limits<double>::quiet_NaN();
        } else {
            const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
            // An out-of-range value such as "1e400" makes `from_chars` report an error and fails.
            if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
                fail(e, msg::kXMLBadReal, "\"" + text + "\"");
        }
        return Value(negative ? -value : value);
    }

    // Days from 1970-01-01 to a civil date (proleptic Gregorian).
    static std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
        // The year is shifted to start in March, so a leap day is the last day of its year. `era`
        // counts 400-year cycles of 146097 days, with floor division for negative years, and
        // 719468 is the count of days from 0000-03-01 to 1970-01-01. For 2001-01-01: y=2000,
        // era=5, yoe=0, doy=306, doe=306, 5*146097+306-719468 = 11323.
        y -= m <= 2;
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    }

    Value readDate(pugi::xml_node e) {
        const std::string text = textOf(e);
        const std::string_view s = trim(text);
        // YYYY-MM-DDTHH:MM:SSZ
        auto digits = [&](std::size_t at, std::size_t n, int& out) {
            out = 0;
            for (std::size_t i = at; i < at + n; ++i) {
                if (s[i] < '0' || s[i] > '9')
                    return false;
                out = out * 10 + (s[i] - '0');
            }
            return true;
        };
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        // Only the exact form "YYYY-MM-DDTHH:MM:SSZ" is accepted, with no fractional seconds and
        // no zone offsets. A second of 60 passes and counts as the first second of the next
        // minute.
        const bool ok = s.size() == 20 && digits(0, 4, year) && s[4] == '-' && digits(5, 2, month) &&
                        s[7] == '-' && digits(8, 2, day) && s[10] == 'T' && digits(11, 2, hour) &&
                        s[13] == ':' && digits(14, 2, minute) && s[16] == ':' && digits(17, 2, second) &&
                        s[19] == 'Z' && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 &&
                        minute <= 59 && second <= 60;
        if (!ok)
            fail(e, msg::kXMLBadDate, "\"" + text + "\"");
        constexpr std::int64_t kReferenceDays = 11323; // 2001-01-01 after 1970-01-01
        const std::int64_t days =
            daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
        // Seconds since 2001-01-01T00:00:00Z: "2001-01-02T00:00:01Z" gives (11324 - 11323) * 86400
        // + 1 = 86401.
        const double seconds =
            static_cast<double>((days - kReferenceDays) * 86400 + hour * 3600 + minute * 60 + second);
        return Value(Date{seconds});
    }

    // Decodes base64, skipping white space. After '=' only further '=' or white space may follow.
    // Each character adds 6 bits, and a byte is emitted as soon as 8 are held, so the bits left
    // after n characters cycle through 6, 4, 2 and 0.
    Value readData(pugi::xml_node e) {
        const std::string text = textOf(e);
        Data out;
        // Three bytes per four characters, counting any white space too, gives an upper bound.
        out.reserve(text.size() * 3 / 4);
        std::uint32_t buffer = 0;
        int bits = 0;
        bool padding = false;
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            int v;
            if (c >= 'A' && c <= 'Z')
                v = c - 'A';
            else if (c >= 'a' && c <= 'z')
                v = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                v = c - '0' + 52;
            else if (c == '+')
                v = 62;
            else if (c == '/')
                v = 63;
            else if (c == '=') {
                padding = true;
                continue;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                continue;
            else
                fail(e, msg::kXMLBadData);
            if (padding)
                fail(e, msg::kXMLBadData); // data after '='
            // At most 14 bits matter at once; bits shifted out of the 32-bit buffer are already
            // emitted.
            buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
            }
        }
        // Six bits remain only when a group ends with a single character: "QUJDR" gives three
        // bytes, then fails.
        if (bits >= 6)
            fail(e, msg::kXMLBadData); // a lone sextet cannot make a byte
        return Value(std::move(out));
    }

    // A view only: the input must outlive the reader, which `parseXML` ensures by using the reader
    // within the call.
    std::string_view bytes_;
    pugi::xml_document doc_;
};

} // namespace

// The temporary reader lives for the whole call, so the input only has to stay alive until it
// returns.
Value parseXML(std::string_view bytes) {
    return XMLReader(bytes).read();
}

} // namespace plist
