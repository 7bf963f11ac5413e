// Tests of the property-list value: dictionary order, replacement, duplicate folding and equality.
#include "platform/plist/value.h"

#include <gtest/gtest.h>

namespace {

// Keys in iteration order, which is what the order checks compare.
std::vector<std::string> keysOf(const plist::Dictionary& d) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : d)
        keys.push_back(key);
    return keys;
}

TEST(PlistDictionary, KeepsFirstSeenOrderAndReplacesInPlace) {
    // A repeated key in the initializer keeps its first place and takes the last value, 3.
    plist::Dictionary d{{"b", 1}, {"a", 2}, {"b", 3}};
    EXPECT_EQ(keysOf(d), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(*d.find("b"), plist::Value(3));
    // set appends a new key, and for an existing key replaces the value without moving the entry.
    d.set("c", "x");
    d.set("a", "y");
    EXPECT_EQ(keysOf(d), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(*d.find("a")->asString(), "y");
    // erase reports whether the key was present.
    EXPECT_TRUE(d.erase("b"));
    EXPECT_FALSE(d.erase("b"));
    EXPECT_EQ(keysOf(d), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(d.find("missing"), nullptr);
}

TEST(PlistDictionary, RemoveDuplicateKeysKeepsFirstPlaceAndLastValue) {
    // Both the small (linear) and the large (hashed) ways.
    for (const std::size_t size : {4u, 40u, 400u}) {
        plist::Dictionary d;
        for (std::size_t i = 0; i < size; ++i)
            d.appendUnchecked("k" + std::to_string(i), static_cast<int>(i));
        d.appendUnchecked("k1", "late");
        d.appendUnchecked("k0", "later");
        d.appendUnchecked("k1", "last");
        EXPECT_TRUE(d.hasDuplicateKeys());
        d.removeDuplicateKeys();
        EXPECT_FALSE(d.hasDuplicateKeys());
        ASSERT_EQ(d.size(), size) << size;
        EXPECT_EQ(keysOf(d)[0], "k0");
        EXPECT_EQ(keysOf(d)[1], "k1");
        EXPECT_EQ(*d.find("k0")->asString(), "later");
        EXPECT_EQ(*d.find("k1")->asString(), "last");
        EXPECT_EQ(*d.find("k2"), plist::Value(2));
    }
}

TEST(PlistDictionary, EqualityIgnoresOrder) {
    plist::Dictionary a{{"x", 1}, {"y", "s"}};
    plist::Dictionary b{{"y", "s"}, {"x", 1}};
    EXPECT_EQ(a, b);
    // Changing one value breaks equality even though the keys still match.
    b.set("x", 2);
    EXPECT_NE(a, b);
    plist::Dictionary big1, big2;
    for (int i = 0; i < 50; ++i)
        big1.set("k" + std::to_string(i), i);
    for (int i = 49; i >= 0; --i)
        big2.set("k" + std::to_string(i), i);
    EXPECT_EQ(big1, big2);
}

TEST(PlistValue, KeepsKindsApart) {
    // String "1" differs from integer 1, integer from real, and boolean from integer, though each
    // pair looks alike.
    EXPECT_NE(plist::Value("1"), plist::Value(1));
    EXPECT_NE(plist::Value(1), plist::Value(1.0));
    EXPECT_NE(plist::Value(true), plist::Value(1));
    EXPECT_NE(plist::Value(plist::Data{}), plist::Value(plist::Array{}));
    EXPECT_EQ(plist::Value(plist::Date{5}).type(), plist::Value::Type::Date);
    EXPECT_EQ(plist::typeName(plist::Value::Type::Dictionary), "dictionary");
}

} // namespace
