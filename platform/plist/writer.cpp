// Writer of XML property lists.
#include "platform/plist/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace plist {

namespace {

// Builds the whole document in out_ by recursive descent from the root; run moves out_ away at the
// end, so one instance serves a single run, and writeXML makes a fresh one per call.
class XMLWriter {
public:
    std::string run(const Value& root) {
        out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n";
        write(root, 0);
        out_ += "</plist>\n";
        return std::move(out_);
    }

private:
    // One tab per nesting level; the root element is at depth 0, directly under the plist element.
    void indent(std::size_t depth) { out_.append(depth, '\t'); }

    // Only &, < and > are replaced; every other byte, including quotes and the bytes of multibyte
    // UTF-8 sequences, is copied as it is.
    void escaped(std::string_view text) {
        for (const char c : text) {
            switch (c) {
            case '&':
                out_ += "&amp;";
                break;
            case '<':
                out_ += "&lt;";
                break;
            case '>':
                out_ += "&gt;";
                break;
            default:
                out_ += c;
            }
        }
    }

    // Writes one whole line: indent, opening tag, escaped text, closing tag and line end. Keys and
    // every scalar except booleans and data go through here.
    void element(std::size_t depth, std::string_view name, std::string_view text) {
        indent(depth);
        out_ += '<';
        out_ += name;
        out_ += '>';
        escaped(text);
        out_ += "</";
        out_ += name;
        out_ += ">\n";
    }

    void write(const Value& v, std::size_t depth) {
        switch (v.type()) {
        case Value::Type::String:
            element(depth, "string", *v.asString());
            break;
        // isUnsigned marks values above INT64_MAX, printed from the same bits read as uint64_t;
        // read as signed they would print negative.
        case Value::Type::Integer: {
            const Integer i = *v.asInteger();
            element(depth, "integer",
                    i.isUnsigned ? std::to_string(i.unsignedValue()) : std::to_string(i.value));
            break;
        }
        case Value::Type::Real:
            element(depth, "real", real(*v.asReal()));
            break;
        // Booleans carry no text, so they are written as self-closing tags rather than through
        // element.
        case Value::Type::Boolean:
            indent(depth);
            out_ += *v.asBoolean() ? "<true/>\n" : "<false/>\n";
            break;
        case Value::Type::Date:
            element(depth, "date", date(*v.asDate()));
            break;
        case Value::Type::Data:
            data(*v.asData(), depth);
            break;
        case Value::Type::Array: {
            const Array& a = *v.asArray();
            indent(depth);
            // An empty container is a single self-closing line; otherwise each item is written one
            // level deeper and the closing tag returns to the container's own indent.
            if (a.empty()) {
                out_ += "<array/>\n";
                break;
            }
            out_ += "<array>\n";
            for (const Value& item : a)
                write(item, depth + 1);
            indent(depth);
            out_ += "</array>\n";
            break;
        }
        case Value::Type::Dictionary: {
            const Dictionary& d = *v.asDictionary();
            indent(depth);
            if (d.empty()) {
                out_ += "<dict/>\n";
                break;
            }
            out_ += "<dict>\n";
            // Pointers are sorted rather than the entries, so the dictionary keeps its stored
            // order while the output lists keys by std::string ordering, which compares bytes as
            // unsigned char.
            std::vector<const Dictionary::Entry*> entries;
            entries.reserve(d.size());
            for (const auto& entry : d)
                entries.push_back(&entry);
            std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
            for (const auto* entry : entries) {
                element(depth + 1, "key", entry->first);
                write(entry->second, depth + 1);
            }
            indent(depth);
            out_ += "</dict>\n";
            break;
        }
        }
    }

    // NaN and infinities get fixed spellings; other values use to_chars with no format or
    // precision, which gives the shortest text that reads back to the same double.
    static std::string real(double d) {
        if (std::isnan(d))
            return "nan";
        if (std::isinf(d))
            return d > 0 ? "+infinity" : "-infinity";
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
        return std::string(buffer, result.ptr);
    }

    // Civil date of a count of days since 1970-01-01 (proleptic Gregorian).
    static void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
        // Shifting the count makes day 0 fall on 0000-03-01, putting February and its leap day at
        // the end of each year; eras are 400-year blocks of 146097 days, and the adjusted division
        // keeps doe between 0 and 146096 for negative days too.
        z += 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const unsigned doe = static_cast<unsigned>(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        d = doy - (153 * mp + 2) / 5 + 1;
        // Months count from March, so mp 10 and 11 are January and February of the next year,
        // hence the added (m <= 2). Example: z = 0 gives era 4, doe 135080, yoe 369, doy 306, mp
        // 10, so day 1, month 1, year 369 + 1600 + 1 = 1970.
        m = mp < 10 ? mp + 3 : mp - 9;
        y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    }

    static std::string date(Date date) {
        constexpr std::int64_t kReferenceSeconds = 978307200; // 2001-01-01 after 1970-01-01
        // Flooring drops fractional seconds toward the past, so -0.5 becomes -1 rather than 0,
        // before the offset moves the count onto 1970.
        const auto seconds =
            static_cast<std::int64_t>(std::floor(date.secondsSinceReferenceDate)) + kReferenceSeconds;
        std::int64_t days = seconds / 86400;
        std::int64_t rest = seconds % 86400;
        // Integer division truncates toward zero, so negative seconds leave a negative remainder;
        // borrowing a day keeps rest in 0 to 86399. Example: -1 gives days -1 and rest 86399,
        // 1969-12-31T23:59:59Z.
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        std::int64_t year;
        unsigned month, day;
        civilFromDays(days, year, month, day);
        char buffer[48];
        // Example: a date of 0 gives 978307200 seconds, day 11323 and rest 0, printed as
        // 2001-01-01T00:00:00Z.
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(year),
                      month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                      static_cast<int>(rest % 60));
        return buffer;
    }

    // Base64 lines as long as fit 76 columns after the indent (a tab counting 8), at least 40.
    void data(const Data& bytes, std::size_t depth) {
        static constexpr char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        indent(depth);
        out_ += "<data>\n";
        std::string encoded;
        encoded.reserve((bytes.size() + 2) / 3 * 4);
        // Each group of three bytes packs into 24 bits and yields four six-bit indices; a last
        // group of one byte writes two characters and two '=', of two bytes three characters and
        // one '='.
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                    (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
            encoded += kAlphabet[(n >> 18) & 63];
            encoded += kAlphabet[(n >> 12) & 63];
            encoded += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
            encoded += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
        }
        // Width is rounded down to a multiple of four so lines break between whole base64 groups.
        // Examples: depth 0 gives 76, depth 1 gives 68, depth 4 gives 44, depth 5 gives room 36,
        // raised to 40.
        const std::ptrdiff_t room = 76 - static_cast<std::ptrdiff_t>(depth) * 8;
        const std::size_t width = static_cast<std::size_t>(std::max<std::ptrdiff_t>(40, room) / 4 * 4);
        // append copies only what remains past at, so the last line may be shorter; empty data
        // writes no lines between the tags.
        for (std::size_t at = 0; at < encoded.size(); at += width) {
            indent(depth);
            out_.append(encoded, at, width);
            out_ += '\n';
        }
        indent(depth);
        out_ += "</data>\n";
    }

    std::string out_;
};

} // namespace

std::string writeXML(const Value& root) {
    return XMLWriter().run(root);
}

} // namespace plist
