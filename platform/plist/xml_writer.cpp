// The XML property-list layout: tabs, sorted keys, self-closing empty containers, base64 data lines.
#include "platform/plist/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace plist {

namespace {

// One tab per nesting level.
void indent(std::string& out, std::size_t depth) {
    out.append(depth, '\t');
}

// Only '&', '<' and '>' are replaced, which is enough inside element content. Unchanged runs are
// copied in one append each: "a<b" becomes "a", "&lt;", "b".
void appendEscaped(std::string& out, std::string_view text) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view replacement;
        switch (text[i]) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        default:
            continue;
        }
        out.append(text.data() + runStart, i - runStart);
        out.append(replacement);
        runStart = i + 1;
    }
    out.append(text.data() + runStart, text.size() - runStart);
}

// NaN is written without a sign. Infinities carry an explicit sign, which the reader takes off
// before matching "infinity".
void appendReal(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "+infinity" : "-infinity";
        return;
    }
    char buffer[64];
    // Without a format, `to_chars` writes the shortest text that reads back to the same double,
    // e.g. "0.1", so `from_chars` in the reader restores the value exactly.
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, printed.ptr);
}

// Civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Inverse of the reader's `daysFromCivil`, with the same March-based year and 400-year eras.
    // For 11323: z=730791, era=5, doe=306, yoe=0, doy=306, mp=10, so day 1, month 1, year 2001.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

void appendDate(std::string& out, const Date& date) {
    constexpr std::int64_t kReferenceDays = 11323; // 2001-01-01 after 1970-01-01
    // Flooring drops fractions toward the earlier second, and the sign fix below keeps `rest` in
    // 0..86399: -0.5 gives -1 second, which is day -1 and rest 86399, written as
    // 2000-12-31T23:59:59Z.
    const auto seconds = static_cast<std::int64_t>(std::floor(date.secondsSinceReferenceDate));
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days + kReferenceDays, year, month, day);
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                                static_cast<long long>(year), month, day, static_cast<long long>(rest / 3600),
                                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    out.append(buffer, static_cast<std::size_t>(n));
}

// Base64 in lines of at most 76 characters, each indented as the <data> tag.
void appendData(std::string& out, const Data& data, std::size_t depth) {
    // Each 3 bytes become 4 characters; missing bytes are zero-filled and their characters written
    // as '='. One byte 0x41 gives "QQ==".
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::uint32_t a = data[i];
        const std::uint32_t b = i + 1 < data.size() ? data[i + 1] : 0;
        const std::uint32_t c = i + 2 < data.size() ? data[i + 2] : 0;
        const std::uint32_t triple = (a << 16) | (b << 8) | c;
        encoded.push_back(kAlphabet[(triple >> 18) & 63]);
        encoded.push_back(kAlphabet[(triple >> 12) & 63]);
        encoded.push_back(i + 1 < data.size() ? kAlphabet[(triple >> 6) & 63] : '=');
        encoded.push_back(i + 2 < data.size() ? kAlphabet[triple & 63] : '=');
    }
    // The caller has already indented the opening tag; the encoded lines and the closing tag are
    // placed at the same depth. Empty data gives just the two tags on separate lines.
    out += "<data>\n";
    for (std::size_t at = 0; at < encoded.size(); at += 76) {
        indent(out, depth);
        // The count is clamped at the end of the string, so the last line may be shorter than 76.
        out.append(encoded, at, 76);
        out.push_back('\n');
    }
    indent(out, depth);
    out += "</data>";
}

// Declared ahead because containers and values call each other recursively.
void appendValue(std::string& out, const Value& value, std::size_t depth);

void appendDictionary(std::string& out, const Dictionary& dictionary, std::size_t depth) {
    if (dictionary.empty()) {
        out += "<dict/>";
        return;
    }
    // Entries are sorted through pointers, so no keys or values are copied; order comes from the
    // keys' `operator<`.
    std::vector<const Dictionary::Entry*> entries;
    entries.reserve(dictionary.size());
    for (const Dictionary::Entry& entry : dictionary)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const Dictionary::Entry* a, const Dictionary::Entry* b) { return a->first < b->first; });
    out += "<dict>\n";
    for (const Dictionary::Entry* entry : entries) {
        indent(out, depth + 1);
        out += "<key>";
        appendEscaped(out, entry->first);
        out += "</key>\n";
        indent(out, depth + 1);
        // Every value writer starts mid-line after the caller's indent and ends without a newline,
        // so the caller adds both.
        appendValue(out, entry->second, depth + 1);
        out.push_back('\n');
    }
    indent(out, depth);
    out += "</dict>";
}

void appendArray(std::string& out, const Array& array, std::size_t depth) {
    if (array.empty()) {
        out += "<array/>";
        return;
    }
    out += "<array>\n";
    for (const Value& item : array) {
        indent(out, depth + 1);
        appendValue(out, item, depth + 1);
        out.push_back('\n');
    }
    indent(out, depth);
    out += "</array>";
}

// The indentation before the value and the newline after it are the caller's; only data, arrays
// and dictionaries write inner lines, which they indent themselves.
void appendValue(std::string& out, const Value& value, std::size_t depth) {
    switch (value.type()) {
    case Value::Type::String:
        out += "<string>";
        appendEscaped(out, *value.asString());
        out += "</string>";
        return;
    case Value::Type::Integer: {
        const Integer& integer = *value.asInteger();
        out += "<integer>";
        // Values flagged as unsigned print their unsigned form, so a value above INT64_MAX is not
        // written as a negative number.
        out += integer.isUnsigned ? std::to_string(integer.unsignedValue()) : std::to_string(integer.value);
        out += "</integer>";
        return;
    }
    case Value::Type::Real:
        out += "<real>";
        appendReal(out, *value.asReal());
        out += "</real>";
        return;
    case Value::Type::Boolean:
        out += *value.asBoolean() ? "<true/>" : "<false/>";
        return;
    case Value::Type::Date:
        out += "<date>";
        appendDate(out, *value.asDate());
        out += "</date>";
        return;
    case Value::Type::Data:
        appendData(out, *value.asData(), depth);
        return;
    case Value::Type::Array:
        appendArray(out, *value.asArray(), depth);
        return;
    case Value::Type::Dictionary:
        appendDictionary(out, *value.asDictionary(), depth);
        return;
    }
}

} // namespace

std::string writeXML(const Value& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    // The root value is written at depth 0, so its children are indented by one tab; the output
    // ends with a newline.
    appendValue(out, value, 0);
    out += "\n</plist>\n";
    return out;
}

} // namespace plist
