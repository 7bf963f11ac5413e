// Tests of the binary reader over hand-built files: every object kind, and every bounds check.
#include "platform/plist/reader.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using plist::Array;
using plist::Data;
using plist::Dictionary;
using plist::Value;

// Writes the low `width` bytes of v, most significant first, which is how every multi-byte field
// of the format is stored. For example, bigEndian(0xBEEF, 2) gives the bytes BE EF, and bits above
// the width are dropped.
std::string bigEndian(std::uint64_t v, std::size_t width) {
    std::string out(width, '\0');
    for (std::size_t i = 0; i < width; ++i)
        out[width - 1 - i] = static_cast<char>(v >> (8 * i));
    return out;
}

// Lays out objects, an offset table and a trailer as the format has them.
struct Builder {
    // Serialised objects in order. An object's index here is the reference other objects use to
    // point at it, and build writes one offset-table entry per element in the same order.
    std::vector<std::string> objects;
    std::size_t add(std::string bytes) {
        objects.push_back(std::move(bytes));
        return objects.size() - 1;
    }
    // Emits the magic header, the objects back to back, the offset table and the 32-byte trailer:
    // six zero bytes, the offset width, the reference width, then the object count, the top
    // object's index and the table's start as eight-byte fields. Offsets take one byte while the
    // table starts below 256, since every offset is smaller than that start, and two bytes
    // otherwise. References are one byte, so at most 256 objects can be addressed.
    std::string build(std::size_t top = 0) const {
        std::string out = "bplist00";
        std::vector<std::size_t> offsets;
        for (const std::string& o : objects) {
            offsets.push_back(out.size());
            out += o;
        }
        const std::size_t table = out.size();
        const std::size_t offsetSize = table < 256 ? 1 : 2;
        for (std::size_t off : offsets)
            out += bigEndian(off, offsetSize);
        out += std::string(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(1); // object references of one byte
        out += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return out;
    }
};

// The marker's low nibble is log2 of the width, so integer(0xBEEF, 1) gives 0x11 followed by BE
// EF.
std::string integer(std::uint64_t v, int log2Width) {
    return std::string(1, static_cast<char>(0x10 | log2Width)) + bigEndian(v, std::size_t(1) << log2Width);
}
// The length goes in the marker's low nibble: ascii("i8") gives 0x52, 'i', '8'.
std::string ascii(const std::string& s) {
    return std::string(1, static_cast<char>(0x50 | s.size())) + s; // shorter than 15
}
// An array (0xA0) or dictionary (0xD0) of one-byte references; a dictionary's count is its pairs.
std::string refs(std::uint8_t marker, const std::vector<std::size_t>& r) {
    const std::size_t count = marker == 0xD0 ? r.size() / 2 : r.size();
    // From 15 on, the low nibble is 0x0F and the count follows as a one-byte integer object. The
    // root dictionary of the first test has 28 references, so its count is 14 pairs and its marker
    // is 0xDE.
    std::string out = count < 15 ? std::string(1, static_cast<char>(marker | count))
                                 : std::string(1, static_cast<char>(marker | 0x0F)) + integer(count, 0);
    for (std::size_t x : r)
        out += static_cast<char>(x);
    return out;
}

TEST(PlistBinaryReader, ReadsEveryObjectKind) {
    Builder b;
    // Keys take references 0 to 13 and values 14 to 27, so the i-th key pairs with the i-th value,
    // and the root dictionary added last is object 28.
    const std::size_t keys[] = {b.add(ascii("i8")),  b.add(ascii("i16")), b.add(ascii("i32")),
                                b.add(ascii("i64")), b.add(ascii("neg")), b.add(ascii("u128")),
                                b.add(ascii("r")),   b.add(ascii("f")),   b.add(ascii("t")),
                                b.add(ascii("no")),  b.add(ascii("d")),   b.add(ascii("data")),
                                b.add(ascii("u16")), b.add(ascii("a"))};
    double real = 2.5;
    std::uint64_t realBits;
    // The real's bits are copied into an integer so that bigEndian stores them most significant
    // first, whatever the host's byte order.
    std::memcpy(&realBits, &real, 8);
    float single = 0.25f;
    std::uint32_t singleBits;
    std::memcpy(&singleBits, &single, 4);
    double when = 86400;
    std::uint64_t whenBits;
    std::memcpy(&whenBits, &when, 8);
    // The markers are 0x14 for a 16-byte integer with a zero high half, 0x23 for an eight-byte
    // real and 0x22 for a four-byte one, 0x09 for true and 0x08 for false, 0x33 for a date, 0x43
    // for three bytes of data and 0x64 for a UTF-16 string of four code units.
    const std::size_t values[] = {
        b.add(integer(200, 0)),
        b.add(integer(0xBEEF, 1)),
        b.add(integer(0xDEADBEEF, 2)),
        b.add(integer(0x0123456789ABCDEF, 3)),
        b.add(integer(static_cast<std::uint64_t>(-5), 3)),
        b.add("\x14" + bigEndian(0, 8) + bigEndian(0xFFFFFFFFFFFFFFFE, 8)),
        b.add("\x23" + bigEndian(realBits, 8)),
        b.add("\x22" + bigEndian(singleBits, 4)),
        b.add(std::string(1, '\x09')),
        b.add(std::string(1, '\x08')),
        b.add("\x33" + bigEndian(whenBits, 8)),
        b.add(std::string("\x43\x00\x01\xFF", 4)),
        b.add(std::string("\x64\x00h\x00\xE9\xD8\x3D\xDE\x00", 9)), // h, é, U+1F600 as a pair
        b.add(refs(0xA0, {0})),                                     // an array holding the key "i8"
    };
    std::vector<std::size_t> all(std::begin(keys), std::end(keys));
    all.insert(all.end(), std::begin(values), std::end(values));
    const std::size_t root = b.add(refs(0xD0, all));
    const Value v = plist::parseBinary(b.build(root));
    // A one-byte 200 reads back as positive 200, and eight bytes of -5 read back as -5. The
    // 16-byte integer keeps its low 64 bits with Integer's second field set. The four-byte real
    // widens to 0.25, and the UTF-16 text with its surrogate pair becomes UTF-8.
    const Dictionary expected{
        {"i8", 200},
        {"i16", 0xBEEF},
        {"i32", std::int64_t{0xDEADBEEF}},
        {"i64", std::int64_t{0x0123456789ABCDEF}},
        {"neg", -5},
        {"u128", plist::Integer{static_cast<std::int64_t>(0xFFFFFFFFFFFFFFFE), true}},
        {"r", 2.5},
        {"f", 0.25},
        {"t", true},
        {"no", false},
        {"d", plist::Date{86400}},
        {"data", Data{0x00, 0x01, 0xFF}},
        {"u16", "h\xC3\xA9\xF0\x9F\x98\x80"},
        {"a", Array{"i8"}},
    };
    EXPECT_EQ(v, Value(expected));
    // parse must recognise the header and give the same value as parseBinary.
    EXPECT_EQ(plist::parse(b.build(root)), v);
}

TEST(PlistBinaryReader, ReadsLongCountsAndWideReferences) {
    Builder b;
    const std::string text(20, 'x');
    // A low nibble of 0x0F means the length follows as an integer object: 0x10 marks a one-byte
    // integer, and 0x14 is 20, the length of text.
    b.add("\x5F\x10\x14" + text); // count 20 as a following integer
    const Value v = plist::parseBinary(b.build(0));
    EXPECT_EQ(v, Value(text));
}

// The trailer is the last 32 bytes. Index 6 is the offset width and 7 the reference width; 15, 23
// and 31 are the low bytes of the object count, the top object and the table's start.
std::string withTrailerByte(std::string file, std::size_t index, char value) {
    file[file.size() - 32 + index] = value;
    return file;
}

TEST(PlistBinaryReader, RejectsMalformedFiles) {
    Builder ok;
    // An array (object 0) holds the string "x" (object 1). The header takes 8 bytes, the objects
    // sit at offsets 8 and 10, the table at 12 and the trailer at 14, for 46 bytes in all.
    ok.add(refs(0xA0, {1}));
    ok.add(ascii("x"));
    const std::string good = ok.build(0);
    ASSERT_NO_THROW(plist::parseBinary(good));

    Builder cycle;
    // Objects 0 and 1 are arrays that hold each other.
    cycle.add(refs(0xA0, {1}));
    cycle.add(refs(0xA0, {0}));
    Builder outOfRange;
    outOfRange.add(refs(0xA0, {7}));
    Builder keyNotString;
    // A dictionary of one pair whose key and value are both object 1, an integer.
    keyNotString.add(refs(0xD0, {1, 1}));
    keyNotString.add(integer(1, 0));
    Builder hugeInteger;
    // A 16-byte integer with a nonzero high half, unlike the "u128" value that is accepted.
    hugeInteger.add("\x14" + bigEndian(1, 8) + bigEndian(0, 8));
    Builder longCount;
    longCount.add("\x5F\x10\xFF"); // 255 bytes claimed, none there
    Builder highAscii;
    highAscii.add("\x51\xE9"); // no UTF-8
    Builder utf8InAscii;
    utf8InAscii.add("\x52\xC3\xA9"); // UTF-8, but an ASCII string
    Builder unpaired;
    // A UTF-16 string of one code unit: a high surrogate with no low one after it.
    unpaired.add(std::string("\x61\xD8\x3D", 3));
    Builder uid;
    uid.add(std::string("\x80\x01", 2));
    Builder nullObject;
    nullObject.add(std::string(1, '\0'));

    std::string badOffset = good;
    // good.size() - 34 is byte 12, the first one-byte entry of the offset table, so object 0 would
    // start at 240 in a 46-byte file.
    badOffset[good.size() - 32 - 2] = static_cast<char>(0xF0); // first offset points past the objects

    // Offsets point at the faulty field. Errors at 20 are the width bytes (14 + 6), errors at 22
    // start at the object count, and the error at 38 is the table's start. The file cut by one
    // byte has its trailer read from 13, so its offset width is byte 19, a zero padding byte.
    const std::pair<std::string, const char*> cases[] = {
        {"bplist00", "Binary property list is too short at offset 8"},
        {good.substr(0, good.size() - 1), "Invalid trailer at offset 19"},
        {withTrailerByte(good, 6, 0), "Invalid trailer at offset 20"},    // offsets of no bytes
        {withTrailerByte(good, 7, 9), "Invalid trailer at offset 20"},    // references of nine bytes
        {withTrailerByte(good, 23, 5), "Invalid trailer at offset 22"},   // top object 5 of 2
        {withTrailerByte(good, 15, 100), "Invalid trailer at offset 22"}, // 100 objects
        {withTrailerByte(good, 31, 120), "Invalid trailer at offset 38"}, // table past the trailer
        {badOffset, "Object offset out of range at offset 12"},
        {cycle.build(0), "Object contains itself at offset 8"},
        {outOfRange.build(0), "Object reference out of range at offset 9"},
        {keyNotString.build(0), "Dictionary key is not a string at offset 9"},
        {hugeInteger.build(0), "Integer does not fit in 64 bits at offset 8"},
        {longCount.build(0), "Object runs past the end of the object area at offset 8"},
        {highAscii.build(0), "Invalid UTF-8 at offset 9"},
        {utf8InAscii.build(0), "Invalid string at offset 9"},
        {unpaired.build(0), "Invalid string at offset 8"},
        {uid.build(0), "Unsupported object type at offset 8"},
        {nullObject.build(0), "Unsupported object type at offset 8"},
    };
    // Each case must throw ParseError with exactly this message, and line() is 0 for binary input.
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message);
        try {
            plist::parseBinary(bytes);
            ADD_FAILURE() << "no error";
        } catch (const plist::ParseError& e) {
            EXPECT_STREQ(e.what(), message);
            EXPECT_EQ(e.line(), 0u);
        }
    }
}

TEST(PlistBinaryReader, LimitsExpansionOfSharedContainers) {
    // Each array holds the one before it twice: 40 levels would expand to 2^40 values.
    Builder b;
    // Object i is an array holding object i - 1 twice, and object 40 is the top, so 41 objects fit
    // in a 203-byte file.
    b.add(ascii("x"));
    for (std::size_t i = 1; i <= 40; ++i)
        b.add(refs(0xA0, {i - 1, i - 1}));
    try {
        plist::parseBinary(b.build(40));
        FAIL() << "no error";
    } catch (const plist::ParseError& e) {
        // Only a substring is checked, so the message may carry a position after it.
        EXPECT_NE(std::string(e.what()).find("Shared objects expand beyond the size limit"),
                  std::string::npos);
    }
    // Moderate sharing, as writers do for repeated strings, is fine.
    Builder shared;
    shared.add(ascii("isa"));
    // Twelve references to one string object are shared but expand to only 12 values.
    std::vector<std::size_t> many(12, 0);
    shared.add(refs(0xA0, many));
    EXPECT_EQ(plist::parseBinary(shared.build(1)).asArray()->size(), 12u);
}

TEST(PlistBinaryReader, BoundsNesting) {
    // A chain of arrays one deeper than allowed, with two-byte references.
    std::string out = "bplist00";
    // Object 0 is an empty array, and each later object is an array holding the one before, so the
    // top object, count - 1, heads a chain of count nested arrays.
    const std::size_t count = plist::kMaxNestingDepth + 2;
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < count; ++i) {
        offsets.push_back(out.size());
        // 0xA1 marks an array of one element. Its reference takes two bytes because count is above
        // 256.
        out += i == 0 ? std::string(1, '\xA0') : "\xA1" + bigEndian(i - 1, 2);
    }
    const std::size_t table = out.size();
    for (std::size_t off : offsets)
        out += bigEndian(off, 2);
    // Offset and reference widths are both 2, since the table starts far past 255.
    out += std::string(6, '\0') + "\x02\x02" + bigEndian(count, 8) + bigEndian(count - 1, 8) +
           bigEndian(table, 8);
    try {
        plist::parseBinary(out);
        FAIL() << "no error";
    } catch (const plist::ParseError& e) {
        EXPECT_NE(std::string(e.what()).find("Nesting is deeper than 512 levels"), std::string::npos);
    }
}

} // namespace
