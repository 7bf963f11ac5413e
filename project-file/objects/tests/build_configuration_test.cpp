// Tests of build configurations, the file values of settings, and configuration lists.
#include "project-file/objects/tests/builds_support.h"

#include <gtest/gtest.h>

using namespace loomfile;
using loomfile::testing::decodeOne;
using loomfile::testing::errorOf;
using loomfile::testing::field;
using loomfile::testing::ObjectSet;
using loomfile::testing::text;

// Scalars become text: 42 gives "42", -3 gives "-3", 1.5 gives "1.5" and booleans "true" or
// "false", while data and date values are dropped at every depth.
TEST(PlistValueOfSettings, ConvertsScalarsNestsAndLeavesOutWhatHasNoText) {
    const plist::Dictionary settings{
        {"TEXT", "YES"},
        {"NUMBER", 42},
        {"NEGATIVE", plist::Value(std::int64_t{-3})},
        {"HUGE", plist::Integer{-1, true}},
        {"REAL", 1.5},
        {"FLAG", true},
        {"OFF", false},
        {"LIST", plist::Array{"a", 2.0, plist::Data{1}, plist::Array{"n"}}},
        {"NESTED", plist::Dictionary{{"inner", "x"}, {"when", plist::Date{}}}},
        {"DATE", plist::Date{}},
    };
    // In LIST the real 2.0 becomes "2", the data element is gone and the inner array stays nested;
    // NESTED loses "when" and the DATE key is missing entirely.
    const PlistValue expected(PlistDictionary{
        {"TEXT", PlistValue("YES")},
        {"NUMBER", PlistValue("42")},
        {"NEGATIVE", PlistValue("-3")},
        {"HUGE", PlistValue("18446744073709551615")},
        {"REAL", PlistValue("1.5")},
        {"FLAG", PlistValue("true")},
        {"OFF", PlistValue("false")},
        {"LIST", PlistValue(PlistValue::Array{PlistValue("a"), PlistValue("2"),
                                              PlistValue(PlistValue::Array{PlistValue("n")})})},
        {"NESTED", PlistValue(PlistDictionary{{"inner", PlistValue("x")}})},
    });
    EXPECT_EQ(plistValue(settings), expected);
    // An empty dictionary maps to an empty one, and a vector of strings maps to an array of texts
    // in the same order.
    EXPECT_EQ(plistValue(plist::Dictionary{}), PlistValue(PlistDictionary{}));
    EXPECT_EQ(plistValue(std::vector<std::string>{"en", "Base"}),
              PlistValue(PlistValue::Array{PlistValue("en"), PlistValue("Base")}));
}

TEST(XCBuildConfiguration, DecodesAndWritesBackItsSettingsUnchanged) {
    ObjectSet set(R"plist({
        C = {isa = XCBuildConfiguration; name = Debug; baseConfigurationReference = X;
             buildSettings = { SWIFT_VERSION = 5.0; FLAGS = ("-a", "$(inherited)"); NESTED = { "key[sdk=*]" = (b, a); }; }; };
        X = {isa = PBXFileReference; path = Config/Debug.xcconfig; sourceTree = "<group>"; };
    })plist");
    auto configuration = set.get<XCBuildConfiguration>("C");
    EXPECT_EQ(configuration->name, "Debug");
    // The base reference resolves to the stored file reference object X itself.
    EXPECT_EQ(configuration->baseConfiguration(), set.get<PBXFileReference>("X").get());
    // The unquoted 5.0 is kept as the text "5.0", not turned into a number.
    EXPECT_EQ(*configuration->buildSettings.find("SWIFT_VERSION"), plist::Value("5.0"));

    PlistEntry entry = set.entry("C");
    // The entry key carries the configuration's name as its comment.
    EXPECT_EQ(entry.key, CommentedString("C", "Debug"));
    // The base reference is written with the file's path as comment, and the nested list keeps its
    // decoded order, "b" before "a".
    const PlistDictionary expected{
        {"isa", PlistValue("XCBuildConfiguration")},
        {"name", PlistValue("Debug")},
        {"baseConfigurationReference", PlistValue(CommentedString("X", "Config/Debug.xcconfig"))},
        {"buildSettings",
         PlistValue(PlistDictionary{
             {"SWIFT_VERSION", PlistValue("5.0")},
             {"FLAGS", PlistValue(PlistValue::Array{PlistValue("-a"), PlistValue("$(inherited)")})},
             {"NESTED", PlistValue(PlistDictionary{{"key[sdk=*]", PlistValue(PlistValue::Array{
                                                                      PlistValue("b"), PlistValue("a")})}})},
         })},
    };
    EXPECT_EQ(*entry.value.asDictionary(), expected);
}

// The three references name nothing, a group and a variant group, so none reaches a file
// reference.
TEST(XCBuildConfiguration, BaseConfigurationNeedsAFileReferenceButAnyElementNamesIt) {
    ObjectSet set(R"({
        C1 = {isa = XCBuildConfiguration; name = A; baseConfigurationReference = NOWHERE; buildSettings = {}; };
        C2 = {isa = XCBuildConfiguration; name = B; baseConfigurationReference = G; buildSettings = {}; };
        C3 = {isa = XCBuildConfiguration; name = C; baseConfigurationReference = V; buildSettings = {}; };
        G = {isa = PBXGroup; name = Configs; path = cfg; children = (); sourceTree = "<group>"; };
        V = {isa = PBXVariantGroup; path = loc; children = (); sourceTree = "<group>"; };
    })");
    struct Case {
        const char* identifier;
        CommentedString written;
    };
    const Case cases[] = {
        {"C1", CommentedString("NOWHERE")},
        {"C2", CommentedString("G", "Configs")},
        {"C3", CommentedString("V", "loc")},
    };
    for (const Case& c : cases) {
        // The getter returns null for all three, yet the written reference is still commented: the
        // group by its name, the variant group by its path since it has no name, and the dangling
        // one bare.
        EXPECT_EQ(set.get<XCBuildConfiguration>(c.identifier)->baseConfiguration(), nullptr) << c.identifier;
        EXPECT_EQ(*field(set.entry(c.identifier), "baseConfigurationReference"), PlistValue(c.written))
            << c.identifier;
    }
    auto configuration = set.get<XCBuildConfiguration>("C1");
    // Clearing the base empties the reference and drops the key from the written entry.
    configuration->setBaseConfiguration(nullptr);
    EXPECT_EQ(configuration->baseConfigurationReference, nullptr);
    EXPECT_EQ(field(set.entry("C1"), "baseConfigurationReference"), nullptr);
}

TEST(XCBuildConfiguration, DecodingNeedsSettingsAndName) {
    // A missing buildSettings or name fails with keyNotFound naming that key; lists where text or
    // a dictionary is expected throw DecodingError.
    EXPECT_EQ(errorOf([] { decodeOne<XCBuildConfiguration>("{name = Debug;}"); }),
              "keyNotFound at ID: No value associated with key \"buildSettings\".");
    EXPECT_EQ(errorOf([] { decodeOne<XCBuildConfiguration>("{buildSettings = {};}"); }),
              "keyNotFound at ID: No value associated with key \"name\".");
    EXPECT_THROW(decodeOne<XCBuildConfiguration>("{name = D; buildSettings = (a);}"), coding::DecodingError);
    EXPECT_THROW(decodeOne<XCBuildConfiguration>("{name = (D); buildSettings = {};}"), coding::DecodingError);
    EXPECT_THROW(
        decodeOne<XCBuildConfiguration>("{name = D; buildSettings = {}; baseConfigurationReference = (X);}"),
        coding::DecodingError);
    auto empty = decodeOne<XCBuildConfiguration>("{name = D; buildSettings = {};}");
    EXPECT_TRUE(empty->buildSettings.empty());
    // Empty settings are still written, as an empty dictionary.
    EXPECT_EQ(*field(empty->plistEntry("ID"), "buildSettings"), PlistValue(PlistDictionary{}));
}

TEST(XCBuildConfiguration, AppendAddsToTextsAndListsAndLeavesOtherKindsAlone) {
    struct Case {
        const char* name;
        std::optional<plist::Value> before;
        std::string value;
        std::optional<plist::Value> after;
    };
    // An absent key gains "$(inherited) " before the value, except that "$(inherited)" itself or
    // "" leaves it absent; text gets a space and the value unless equal or empty; lists gain the
    // value unless present and lose repeats; number lists and dictionaries stay as they were.
    const Case cases[] = {
        {"absent", std::nullopt, "-lz", plist::Value("$(inherited) -lz")},
        {"absent, inherited itself", std::nullopt, "$(inherited)", std::nullopt},
        {"absent, empty value", std::nullopt, "", std::nullopt},
        {"text", plist::Value("-a"), "-b", plist::Value("-a -b")},
        {"same text", plist::Value("-a"), "-a", plist::Value("-a")},
        {"empty value", plist::Value("-a"), "", plist::Value("-a")},
        {"list", plist::Value(plist::Array{"a", "b"}), "c", plist::Value(plist::Array{"a", "b", "c"})},
        {"list holding it", plist::Value(plist::Array{"a", "b"}), "a", plist::Value(plist::Array{"a", "b"})},
        {"list with repeats", plist::Value(plist::Array{"a", "b", "a"}), "c",
         plist::Value(plist::Array{"a", "b", "c"})},
        {"list of numbers", plist::Value(plist::Array{1.0}), "c", plist::Value(plist::Array{1.0})},
        {"dictionary", plist::Value(plist::Dictionary{{"k", "v"}}), "c",
         plist::Value(plist::Dictionary{{"k", "v"}})},
    };
    for (const Case& c : cases) {
        XCBuildConfiguration configuration("Debug");
        if (c.before)
            configuration.buildSettings.set("S", *c.before);
        configuration.append("S", c.value);
        const plist::Value* after = configuration.buildSettings.find("S");
        // Presence is asserted first, so the value is only compared when both sides have one.
        ASSERT_EQ(after != nullptr, c.after.has_value()) << c.name;
        if (after) {
            EXPECT_EQ(*after, *c.after) << c.name;
        }
    }
}

TEST(XCBuildConfiguration, EqualityComparesSettingsByKindAndContent) {
    // Key order does not matter, but the number 1 differs from the text "1", and a different name
    // or base reference breaks equality.
    XCBuildConfiguration text("Debug", nullptr, plist::Dictionary{{"A", "1"}, {"B", "2"}});
    XCBuildConfiguration reordered("Debug", nullptr, plist::Dictionary{{"B", "2"}, {"A", "1"}});
    XCBuildConfiguration number("Debug", nullptr, plist::Dictionary{{"A", 1}, {"B", "2"}});
    XCBuildConfiguration renamed("Release", nullptr, plist::Dictionary{{"A", "1"}, {"B", "2"}});
    auto base = std::make_shared<PBXFileReference>();
    XCBuildConfiguration based("Debug", base.get(), plist::Dictionary{{"A", "1"}, {"B", "2"}});
    EXPECT_TRUE(text == reordered);
    EXPECT_FALSE(text == number);
    EXPECT_FALSE(text == renamed);
    EXPECT_FALSE(text == based);
}

namespace {
// LT lists a dangling reference GONE, D2, the group G and D; LX carries the text "nope" as its
// flag; LP names Release as default.
const char* const kLists = R"({
    P = {isa = PBXProject; name = Demo; buildConfigurationList = LP; compatibilityVersion = "Xcode 14.0"; mainGroup = G;
         targets = (T); projectDirPath = ""; projectRoot = ""; attributes = {}; };
    G = {isa = PBXGroup; children = (); sourceTree = "<group>"; };
    T = {isa = PBXNativeTarget; name = App; buildConfigurationList = LT; buildPhases = (); buildRules = (); dependencies = (); };
    A = {isa = PBXAggregateTarget; name = "All Docs"; buildConfigurationList = LA; buildPhases = (); dependencies = (); };
    LP = {isa = XCConfigurationList; buildConfigurations = (D, R); defaultConfigurationIsVisible = 0; defaultConfigurationName = Release; };
    LT = {isa = XCConfigurationList; buildConfigurations = (GONE, D2, G, D); defaultConfigurationIsVisible = 1; };
    LA = {isa = XCConfigurationList; buildConfigurations = (); };
    LX = {isa = XCConfigurationList; buildConfigurations = (); defaultConfigurationIsVisible = nope; };
    D = {isa = XCBuildConfiguration; name = Debug; buildSettings = {}; };
    D2 = {isa = XCBuildConfiguration; name = Debug; buildSettings = {A = 1;}; };
    R = {isa = XCBuildConfiguration; name = Release; buildSettings = {}; };
})";
} // namespace

TEST(XCConfigurationList, ResolvesConfigurationsInOrderAndFindsTheFirstOfAName) {
    ObjectSet set(kLists);
    auto list = set.get<XCConfigurationList>("LT");
    // Order is kept while GONE and G are skipped, leaving D2 then D.
    EXPECT_EQ(list->buildConfigurations(),
              (std::vector<XCBuildConfiguration*>{set.get<XCBuildConfiguration>("D2").get(),
                                                  set.get<XCBuildConfiguration>("D").get()}));
    // The first configuration named Debug wins; names match case-sensitively, and a reference
    // value is not looked up as a name.
    EXPECT_EQ(list->configuration("Debug"), set.get<XCBuildConfiguration>("D2").get());
    EXPECT_EQ(list->configuration("debug"), nullptr);
    EXPECT_EQ(list->configuration("GONE"), nullptr);
    // LT's 1 reads as true and its missing default name stays nullopt, while LX's "nope" reads as
    // false with no error.
    EXPECT_TRUE(list->defaultConfigurationIsVisible);
    EXPECT_EQ(list->defaultConfigurationName, std::nullopt);
    EXPECT_FALSE(set.get<XCConfigurationList>("LX")->defaultConfigurationIsVisible);
}

TEST(XCConfigurationList, DecodingFailsWithoutConfigurationsOrWithAFlagOtherThanZeroOrOne) {
    // A missing configuration list fails with keyNotFound; the numbers 2 and 7 fail as
    // dataCorrupted with the flag's path; a bare reference or a listed name throws.
    EXPECT_EQ(errorOf([] { decodeOne<XCConfigurationList>("{}"); }),
              "keyNotFound at ID: No value associated with key \"buildConfigurations\".");
    for (const char* number : {"2", "7"})
        EXPECT_EQ(errorOf([&] {
                      decodeOne<XCConfigurationList>(
                          std::string("{buildConfigurations = (); defaultConfigurationIsVisible = ") +
                          number + ";}");
                  }),
                  "dataCorrupted at ID.defaultConfigurationIsVisible: Expected to decode Bool but found a "
                  "number that is "
                  "not 0 or 1");
    EXPECT_THROW(decodeOne<XCConfigurationList>("{buildConfigurations = D;}"), coding::DecodingError);
    EXPECT_THROW(
        decodeOne<XCConfigurationList>("{buildConfigurations = (); defaultConfigurationName = (a);}"),
        coding::DecodingError);
}

TEST(XCConfigurationList, EntryNamesItsOwnerAndWritesEveryReference) {
    ObjectSet set(kLists);
    PlistEntry project = set.entry("LP");
    // The key comment names the owner's isa and its name, and the flag is written as "0".
    EXPECT_EQ(project.key, CommentedString("LP", "Build configuration list for PBXProject \"Demo\""));
    EXPECT_EQ(*project.value.asDictionary(),
              (PlistDictionary{{"isa", PlistValue("XCConfigurationList")},
                               {"buildConfigurations",
                                PlistValue(PlistValue::Array{PlistValue(CommentedString("D", "Debug")),
                                                             PlistValue(CommentedString("R", "Release"))})},
                               {"defaultConfigurationIsVisible", PlistValue("0")},
                               {"defaultConfigurationName", PlistValue("Release")}}));

    PlistEntry target = set.entry("LT");
    EXPECT_EQ(target.key, CommentedString("LT", "Build configuration list for PBXNativeTarget \"App\""));
    // Every reference is written in order, including those that resolve to nothing or to a
    // non-configuration, and only configurations get a name comment.
    EXPECT_EQ(*field(target, "buildConfigurations"),
              PlistValue(PlistValue::Array{PlistValue("GONE"), PlistValue(CommentedString("D2", "Debug")),
                                           PlistValue("G"), PlistValue(CommentedString("D", "Debug"))}));
    EXPECT_EQ(text(field(target, "defaultConfigurationIsVisible")), "1");
    // An absent default name writes no key.
    EXPECT_EQ(field(target, "defaultConfigurationName"), nullptr);

    EXPECT_EQ(set.entry("LA").key.comment, "Build configuration list for PBXAggregateTarget \"All Docs\"");
    // LX belongs to no project object, so its key has no comment and its owner lookup gives null.
    EXPECT_EQ(set.entry("LX").key.comment, std::nullopt);
    EXPECT_EQ(set.get<XCConfigurationList>("LX")->objectWithConfigurationList(), nullptr);
    EXPECT_EQ(set.get<XCConfigurationList>("LP")->objectWithConfigurationList(),
              set.get<PBXObject>("P").get());
}

TEST(XCConfigurationList, AddDefaultConfigurationsFilesThemAndDropsUnresolvableReferences) {
    ObjectSet set(kLists);
    auto list = set.get<XCConfigurationList>("LT");
    const std::size_t before = set.store()->size();
    // Two new configurations, Debug then Release with empty settings, are filed in the store.
    auto made = list->addDefaultConfigurations();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->name, "Debug");
    EXPECT_EQ(made[1]->name, "Release");
    EXPECT_TRUE(made[0]->buildSettings.empty());
    EXPECT_EQ(set.store()->size(), before + 2);
    std::vector<std::string> names;
    for (const ReferencePtr& reference : list->buildConfigurationReferences)
        names.push_back(reference->value());
    // Resolvable references D2 and D stay in order, GONE and G are dropped, and the new ones
    // follow.
    EXPECT_EQ(names, (std::vector<std::string>{"D2", "D", made[0]->uuid(), made[1]->uuid()}));
}

TEST(XCConfigurationList, OutsideAStoreOwnerLookupAndEntryAreOrphaned) {
    XCConfigurationList list;
    const std::string message = "Trying to use object XCConfigurationList with reference '" + list.uuid() +
                                "' before being added to any project";
    // Outside a store both the owner lookup and the entry throw the orphan message carrying the
    // list's own uuid.
    EXPECT_EQ(errorOf([&] { list.objectWithConfigurationList(); }), message);
    EXPECT_EQ(errorOf([&] { list.plistEntry(list.uuid()); }), message);
    // Adding defaults still works outside a store, but the configurations resolve only while
    // `made` keeps them alive.
    auto made = list.addDefaultConfigurations();
    EXPECT_EQ(list.buildConfigurations().size(), 2u) << "found through the objects the caller keeps";
    made.clear();
    // Once the caller lets go they no longer resolve, yet both references stay in the list.
    EXPECT_TRUE(list.buildConfigurations().empty());
    EXPECT_EQ(list.buildConfigurationReferences.size(), 2u);
}

TEST(XCConfigurationList, EqualityComparesReferencesFlagAndName) {
    ObjectSet set(R"({
        A = {isa = XCConfigurationList; buildConfigurations = (D, R); defaultConfigurationName = Release; };
        B = {isa = XCConfigurationList; buildConfigurations = (D, R); defaultConfigurationName = Release; };
        C = {isa = XCConfigurationList; buildConfigurations = (R, D); defaultConfigurationName = Release; };
        E = {isa = XCConfigurationList; buildConfigurations = (D, R); defaultConfigurationName = Release; defaultConfigurationIsVisible = 1; };
        F = {isa = XCConfigurationList; buildConfigurations = (D, R); };
    })");
    auto a = set.get<PBXObject>("A");
    EXPECT_TRUE(*a == *set.get<PBXObject>("B"));
    // Reference order (C), the visibility flag (E) and the default name (F) each break equality
    // with A, while B, identical in all three, compares equal.
    for (const char* other : {"C", "E", "F"})
        EXPECT_FALSE(*a == *set.get<PBXObject>(other)) << other;
}
