// Tests of the attribute tables: absent attributes, Bool words, enumerations, writing rules, equality.
#include "project-file/schemes/xml_fields.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

namespace xf = loomfile::xmlfields;

// Its three values map by position to the texts "0", "1" and "2" in EnumTexts below.
enum class Mode { zero, one, two };

// Each field exercises one kind of rule in the table. "ignored" is left out of equality.
struct Item {
    std::string key;
    bool enabled = false;
    bool parallel = false;
    std::optional<std::string> note;
    std::optional<bool> flag;
    Mode mode = Mode::zero;
    std::optional<Mode> lifetime;
    bool testable = true;
    std::optional<std::string> ignored;
};

} // namespace

template <> struct loomfile::xmlfields::EnumTexts<Mode> {
    static constexpr std::string_view texts[] = {"0", "1", "2"};
};

namespace {

// The rules work as follows. required calls the missing callback. defaulted is always written.
// onlyWhen is written only for its second text. optional is written only when set. withWords
// limits which texts read as true. unlessDefault skips writing the default. optionalOnlyWhen is
// written only for its given text. notCompared is skipped by equal.
constexpr xf::Attribute<Item> kItemAttributes[] = {
    xf::field<&Item::key>("key", xf::required()),
    xf::field<&Item::enabled>("isEnabled", xf::defaulted("NO")),
    xf::field<&Item::parallel>("parallelizable", xf::onlyWhen("NO", "YES")),
    xf::field<&Item::note>("note", xf::optional()),
    xf::field<&Item::flag>("flag", xf::optional().withWords({"YES", "NO", "Yes"})),
    xf::field<&Item::mode>("mode", xf::unlessDefault("0")),
    xf::field<&Item::lifetime>("lifetime", xf::optionalOnlyWhen("1")),
    xf::field<&Item::testable>("testable", xf::onlyWhen("YES", "No").withWords({"YES", "No", {}, true})),
    xf::field<&Item::ignored>("ignored", xf::optional().notCompared()),
};

// Carries the missing attribute's name as its message.
struct Missing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Item readItem(const std::string& attributes) {
    const xml::Document document = xml::Document::parse("<Item " + attributes + "/>");
    Item item;
    // The callback throws, so a missing required attribute ends the read.
    xf::read(kItemAttributes, item, document.root(),
             [](std::string_view name) { throw Missing(std::string(name)); });
    return item;
}

// Lists the attributes in the order the element holds them, each followed by a space.
std::string written(const Item& item) {
    xml::Document document;
    const xml::Element element = document.appendRoot("Item");
    xf::write(kItemAttributes, item, element);
    std::string out;
    for (const pugi::xml_attribute attribute : element.attributes())
        out += std::string(attribute.name()) + "=" + attribute.value() + " ";
    return out;
}

TEST(XMLFields, AbsentAttributesTakeTheirRule) {
    // Only key and the defaulted isEnabled are written back.
    const Item item = readItem("key='k'");
    EXPECT_EQ(item.key, "k");
    EXPECT_FALSE(item.enabled);
    EXPECT_FALSE(item.note.has_value());
    EXPECT_FALSE(item.flag.has_value());
    EXPECT_EQ(item.mode, Mode::zero);
    EXPECT_TRUE(item.testable);
    EXPECT_EQ(written(item), "key=k isEnabled=NO ");
}

TEST(XMLFields, AbsentRequiredAttributeIsReportedInTableOrder) {
    try {
        // isEnabled is present, but the absent key is still reported.
        readItem("isEnabled='YES'");
        FAIL() << "read without key";
    } catch (const Missing& missing) {
        EXPECT_STREQ(missing.what(), "key");
    }
}

TEST(XMLFields, BoolWordsAndEnumerationsReadAsTheirRulesSay) {
    struct Case {
        std::string attributes;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"key='k' isEnabled='YES'", "key=k isEnabled=YES "},
        {"key='k' isEnabled='Yes'", "key=k isEnabled=NO "},
        {"key='k' flag='Yes'", "key=k isEnabled=NO flag=YES "},
        {"key='k' flag='yes'", "key=k isEnabled=NO flag=NO "},
        {"key='k' parallelizable='YES'", "key=k isEnabled=NO parallelizable=YES "},
        {"key='k' parallelizable='NO'", "key=k isEnabled=NO "},
        {"key='k' mode='2'", "key=k isEnabled=NO mode=2 "},
        {"key='k' mode='7'", "key=k isEnabled=NO "},
        {"key='k' lifetime='1'", "key=k isEnabled=NO lifetime=1 "},
        {"key='k' lifetime='2'", "key=k isEnabled=NO "},
        {"key='k' testable='No'", "key=k isEnabled=NO testable=No "},
        {"key='k' testable='NO'", "key=k isEnabled=NO "},
        {"key='k' note=''", "key=k isEnabled=NO note= "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(readItem(c.attributes)), c.written) << c.attributes;
    // An unknown text leaves the optional enumeration absent, while "2" reads but is not written
    // because only "1" is.
    EXPECT_EQ(readItem("key='k' lifetime='7'").lifetime, std::nullopt);
    EXPECT_EQ(readItem("key='k' lifetime='2'").lifetime, Mode::two);
}

TEST(XMLFields, EqualityComparesOnlyComparedRows) {
    Item a = readItem("key='k' ignored='x'");
    Item b = readItem("key='k' ignored='y'");
    EXPECT_TRUE(xf::equal(kItemAttributes, a, b));
    // The rows that are compared still count: absent and false differ.
    b.flag = false;
    EXPECT_FALSE(xf::equal(kItemAttributes, a, b));
}

TEST(XMLFields, RewrittenGivesWhatAReadAndWriteMakeOfAText) {
    // rewritten runs one row's read and write on a text. For isEnabled, "yes" is not a true word,
    // so it comes out "NO".
    EXPECT_EQ(xf::rewritten(kItemAttributes[1], std::nullopt), "NO");
    EXPECT_EQ(xf::rewritten(kItemAttributes[1], "yes"), "NO");
    EXPECT_EQ(xf::rewritten(kItemAttributes[2], std::nullopt), std::nullopt);
    EXPECT_EQ(xf::rewritten(kItemAttributes[4], "Yes"), "YES");
    // An absent required attribute gives nullopt here, not an error.
    EXPECT_EQ(xf::rewritten(kItemAttributes[0], std::nullopt), std::nullopt);
}

} // namespace
