// Tests of the keyed and unkeyed decoders: strict scalars, numbers, and the exact error texts.
#include "platform/coding/decoder.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using coding::CodingKey;
using coding::DecodingError;
using coding::KeyedDecoder;
using coding::UnkeyedDecoder;
using plist::Array;
using plist::Dictionary;
using plist::Value;

// The function-local static is built once and outlives every decoder, which matters because
// decoders hold pointers into it. "big" is Integer{-1, true}, which reads as 18446744073709551615
// through unsignedValue(). "when" and "blob" exist to produce the "a date" and "data" wording.
const Dictionary& sample() {
    static const Dictionary d{
        {"s", "text"},
        {"i", 42},
        {"neg", -3},
        {"big", plist::Integer{-1, true}},
        {"r", 2.0},
        {"half", 0.5},
        {"b", true},
        {"list", Array{"a", "b"}},
        {"mixed", Array{"a", 7}},
        {"nested", Dictionary{{"isa", "PBXGroup"}, {"children", Array{Dictionary{{"x", "y"}}, 3}}}},
        {"when", plist::Date{1}},
        {"blob", plist::Data{1}},
    };
    return d;
}

TEST(KeyedDecoder, DecodesStrictScalars) {
    const KeyedDecoder d(sample());
    EXPECT_EQ(d.decodeString("s"), "text");
    EXPECT_EQ(d.decodeInt64("i"), 42);
    // The real 2.0 passes toInt64's integral and range checks and casts to 2.
    EXPECT_EQ(d.decodeInt64("r"), 2); // an integral real reads as an integer
    EXPECT_EQ(d.decodeUInt64("big"), 18446744073709551615u);
    EXPECT_DOUBLE_EQ(d.decodeDouble("i"), 42.0); // an integer reads as a real
    EXPECT_DOUBLE_EQ(d.decodeDouble("half"), 0.5);
    EXPECT_TRUE(d.decodeBool("b"));
    EXPECT_EQ(d.decodeStringArray("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.decodeStringIfPresent("missing"), std::nullopt);
    EXPECT_EQ(d.decodeInt64IfPresent("missing"), std::nullopt);
    EXPECT_EQ(d.decodeStringArrayIfPresent("missing"), std::nullopt);
    EXPECT_EQ(d.decodeStringIfPresent("s"), "text");
    EXPECT_EQ(d.decodeBoolIfPresent("b"), true);
    // A signed, non-negative integer is accepted by the unsigned reader.
    EXPECT_EQ(d.decodeUInt64IfPresent("i"), 42u);
    EXPECT_EQ(d.decodeDoubleIfPresent("r"), 2.0);
}

// The path grows one step per container: "nested", then "children", then "Index 0". Opening
// element 0 moves the unkeyed position to 1, and element 1 is the integer 3, read as a double.
TEST(KeyedDecoder, NestedContainersCarryTheirPath) {
    const KeyedDecoder d(sample());
    const KeyedDecoder nested = d.nestedContainer("nested");
    EXPECT_EQ(nested.decodeString("isa"), "PBXGroup");
    UnkeyedDecoder children = nested.nestedUnkeyedContainer("children");
    EXPECT_EQ(children.count(), 2u);
    const KeyedDecoder first = children.nestedContainer();
    EXPECT_EQ(coding::describe(first.codingPath()), "nested.children.Index 0");
    EXPECT_EQ(first.decodeString("x"), "y");
    EXPECT_EQ(children.currentIndex(), 1u);
    EXPECT_DOUBLE_EQ(children.decodeDouble(), 3.0);
    EXPECT_TRUE(children.isAtEnd());
}

// `call` must throw a DecodingError. The test then compares `kind` and the exact `what` text.
struct ErrorCase {
    const char* name;
    std::function<void()> call;
    DecodingError::Kind kind;
    const char* what;
};

TEST(DecodingErrors, HaveExactMessagesAndPaths) {
    const Dictionary& root = sample();
    const KeyedDecoder d(root);
    const KeyedDecoder nested = d.nestedContainer("nested");
    using K = DecodingError::Kind;
    const ErrorCase cases[] = {
        {"missing key", [&] { d.decodeString("nope"); }, K::keyNotFound,
         "keyNotFound at <root>: No value associated with key \"nope\"."},
        {"missing nested key", [&] { nested.decodeString("name"); }, K::keyNotFound,
         "keyNotFound at nested: No value associated with key \"name\"."},
        {"string for number", [&] { d.decodeString("i"); }, K::typeMismatch,
         "typeMismatch at i: Expected to decode String but found a number instead."},
        {"number for string", [&] { d.decodeInt64("s"); }, K::typeMismatch,
         "typeMismatch at s: Expected to decode Int64 but found a string instead."},
        {"bool for number", [&] { d.decodeBool("i"); }, K::typeMismatch,
         "typeMismatch at i: Expected to decode Bool but found a number instead."},
        {"bool for string", [&] { d.decodeBoolIfPresent("s"); }, K::typeMismatch,
         "typeMismatch at s: Expected to decode Bool but found a string instead."},
        {"number for boolean", [&] { d.decodeUInt64("b"); }, K::typeMismatch,
         "typeMismatch at b: Expected to decode UInt64 but found a boolean instead."},
        {"double for date", [&] { d.decodeDouble("when"); }, K::typeMismatch,
         "typeMismatch at when: Expected to decode Double but found a date instead."},
        {"string for data", [&] { d.decodeString("blob"); }, K::typeMismatch,
         "typeMismatch at blob: Expected to decode String but found data instead."},
        {"dictionary for array", [&] { d.nestedContainer("list"); }, K::typeMismatch,
         "typeMismatch at list: Expected to decode Dictionary<String, Any> but found an array instead."},
        {"array for dictionary", [&] { d.nestedUnkeyedContainer("nested"); }, K::typeMismatch,
         "typeMismatch at nested: Expected to decode Array<Any> but found a dictionary instead."},
        {"string array element", [&] { d.decodeStringArray("mixed"); }, K::typeMismatch,
         "typeMismatch at mixed.Index 1: Expected to decode String but found a number instead."},
        {"fraction for integer", [&] { d.decodeInt64("half"); }, K::dataCorrupted,
         "dataCorrupted at half: Parsed number <0.5> does not fit in Int64."},
        {"negative for unsigned", [&] { d.decodeUInt64("neg"); }, K::dataCorrupted,
         "dataCorrupted at neg: Parsed number <-3> does not fit in UInt64."},
        {"huge for signed", [&] { d.decodeInt64("big"); }, K::dataCorrupted,
         "dataCorrupted at big: Parsed number <18446744073709551615> does not fit in Int64."},
        {"custom corruption", [&] { nested.throwDataCorrupted("isa", "Unknown isa."); }, K::dataCorrupted,
         "dataCorrupted at nested.isa: Unknown isa."},
        {"unkeyed at end",
         [&] {
             // nestedContainer consumes index 0 and decodeDouble consumes index 1. decodeString
             // then finds index 2 equal to the size, so peek throws at "nested.children.Index 2".
             UnkeyedDecoder u = nested.nestedUnkeyedContainer("children");
             u.nestedContainer();
             u.decodeDouble();
             u.decodeString();
         },
         K::dataCorrupted, "dataCorrupted at nested.children.Index 2: Unkeyed container is at end."},
        {"unkeyed mismatch",
         [&] {
             UnkeyedDecoder u = nested.nestedUnkeyedContainer("children");
             // Element 0 of "children" is a dictionary, so reading a Bool there mismatches at
             // Index 0 without advancing.
             u.decodeBool();
         },
         K::typeMismatch,
         "typeMismatch at nested.children.Index 0: Expected to decode Bool but found a dictionary instead."},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels any failing expectation with the case name. ADD_FAILURE catches a
        // call that returns without throwing.
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_STREQ(e.what(), c.what);
        }
    }
}

TEST(DecodingErrors, KeepPathAndDescription) {
    const KeyedDecoder d(sample());
    try {
        // A string read as Int64 inside "nested" gives a two-step path, the container key with no
        // intValue and then "isa". debugDescription holds only the sentence, without the kind and
        // path prefix that what() adds.
        d.nestedContainer("nested").decodeInt64("isa");
        FAIL() << "no error";
    } catch (const DecodingError& e) {
        ASSERT_EQ(e.codingPath().size(), 2u);
        EXPECT_EQ(e.codingPath()[0], (CodingKey{"nested", std::nullopt}));
        EXPECT_EQ(e.codingPath()[1].stringValue, "isa");
        EXPECT_EQ(e.debugDescription(), "Expected to decode Int64 but found a string instead.");
    }
    EXPECT_EQ(CodingKey::index(3), (CodingKey{"Index 3", 3}));
    EXPECT_EQ(coding::describe({}), "<root>");
}

TEST(UnkeyedDecoder, AdvancesOnlyOnSuccess) {
    const Array a{"x", true};
    UnkeyedDecoder u(a, {CodingKey{"list", std::nullopt}});
    // "x" is not a boolean, so decodeBool throws and the position stays at 0. The string and the
    // boolean are then read in order.
    EXPECT_THROW(u.decodeBool(), DecodingError);
    EXPECT_EQ(u.currentIndex(), 0u);
    EXPECT_EQ(u.decodeString(), "x");
    EXPECT_TRUE(u.decodeBool());
    EXPECT_TRUE(u.isAtEnd());
}

} // namespace
