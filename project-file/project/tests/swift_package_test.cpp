// Swift package references (requirements, names, entries) and package product dependencies.
#include "project-file/project/swift_package.h"
#include "project-file/project/tests/project_test_support.h"

#include <gtest/gtest.h>

using namespace loomfile;
using loomfile::testing::Decoded;
using loomfile::testing::entryText;
using loomfile::testing::errorOf;
using Requirement = XCRemoteSwiftPackageReference::VersionRequirement;

TEST(XCRemoteSwiftPackageReference, RequirementsDecodeAndAreWrittenBack) {
    // Each case holds the requirement dictionary as read, the value it must decode to, and the
    // text it must be written back as.
    struct Case {
        std::string requirement;
        Requirement expected;
        std::string written;
    } cases[] = {
        {"{kind = upToNextMajorVersion; minimumVersion = 1.0.0;}", Requirement::upToNextMajorVersion("1.0.0"),
         "{kind = upToNextMajorVersion; minimumVersion = 1.0.0; }"},
        {"{kind = upToNextMinorVersion; minimumVersion = 2.1.0;}", Requirement::upToNextMinorVersion("2.1.0"),
         "{kind = upToNextMinorVersion; minimumVersion = 2.1.0; }"},
        {"{kind = versionRange; minimumVersion = 1.0.0; maximumVersion = 2.0.0;}",
         Requirement::range("1.0.0", "2.0.0"),
         "{kind = versionRange; maximumVersion = 2.0.0; minimumVersion = 1.0.0; }"},
        {"{kind = exactVersion; version = 5.4.2;}", Requirement::exact("5.4.2"),
         "{kind = exactVersion; version = 5.4.2; }"},
        {"{kind = branch; branch = main;}", Requirement::branch("main"), "{branch = main; kind = branch; }"},
        {"{kind = revision; revision = abc123;}", Requirement::revision("abc123"),
         "{kind = revision; revision = abc123; }"},
    };
    // A fresh Decoded per case lets every case reuse identifier R1. The written forms put
    // maximumVersion before minimumVersion and branch before kind, whatever the order they were
    // read in, so requirement keys are written in alphabetical order.
    for (const auto& c : cases) {
        Decoded d;
        auto package = d.decode<XCRemoteSwiftPackageReference>(
            "R1", "{isa = XCRemoteSwiftPackageReference; repositoryURL = \"https://github.com/o/Kit.git\"; "
                  "requirement = " +
                      c.requirement + ";}");
        // ASSERT returns from the whole test, not just this iteration, so the cases after a
        // failing one are not checked.
        ASSERT_TRUE(package->versionRequirement.has_value()) << c.requirement;
        EXPECT_TRUE(*package->versionRequirement == c.expected) << c.requirement;
        // The key comment is the class name plus the package name taken from the URL:
        // ".../Kit.git" gives "Kit".
        EXPECT_EQ(entryText(*package),
                  "R1 /* XCRemoteSwiftPackageReference \"Kit\" */ = {isa = XCRemoteSwiftPackageReference; "
                  "repositoryURL = \"https://github.com/o/Kit.git\"; requirement = " +
                      c.written + "; };");
    }
}

TEST(XCRemoteSwiftPackageReference, RequirementEquality) {
    EXPECT_TRUE(Requirement::range("1.0.0", "2.0.0") == Requirement::range("1.0.0", "2.0.0"));
    EXPECT_FALSE(Requirement::range("1.0.0", "2.0.0") == Requirement::range("1.0.0", "3.0.0"));
    // Same minimum version but different kinds compare unequal, so the kind is part of equality as
    // well as the versions.
    EXPECT_FALSE(Requirement::upToNextMajorVersion("1.0.0") == Requirement::upToNextMinorVersion("1.0.0"));
    EXPECT_FALSE(Requirement::exact("1.0.0") == Requirement::exact("1.0.1"));
}

TEST(XCRemoteSwiftPackageReference, RequirementDecodingErrors) {
    // Each message carries the error kind, the coding path built from objects, the identifier and
    // the key, and then the detail.
    struct Case {
        std::string requirement;
        std::string message;
    } cases[] = {
        {"{kind = versionRange; minimumVersion = 1.0.0;}",
         "keyNotFound at objects.R1.requirement: No value associated with key \"maximumVersion\"."},
        {"{minimumVersion = 1.0.0;}",
         "keyNotFound at objects.R1.requirement: No value associated with key \"kind\"."},
        {"{kind = branch;}",
         "keyNotFound at objects.R1.requirement: No value associated with key \"branch\"."},
        {"{kind = UpToNextMajorVersion; minimumVersion = 1.0.0;}",
         "dataCorrupted at objects.R1.requirement.kind: XCRemoteSwiftPackageReference kind "
         "'UpToNextMajorVersion' "
         "not supported"},
        {"{kind = latest;}", "dataCorrupted at objects.R1.requirement.kind: XCRemoteSwiftPackageReference "
                             "kind 'latest' not supported"},
        {"main", "typeMismatch at objects.R1.requirement: Expected to decode Dictionary<String, Any> but "
                 "found a string instead."},
    };
    // Traced: versionRange needs maximumVersion besides minimumVersion, and branch needs its
    // branch key. Kind names are matched with case, so UpToNextMajorVersion is rejected like the
    // unknown latest, at the path of kind itself. A plain string where the dictionary belongs is a
    // type mismatch at the requirement path.
    for (const auto& c : cases) {
        Decoded d;
        // The decode sits in a lambda so the message of the error it throws can be compared with
        // the expected text.
        EXPECT_EQ(errorOf([&] {
                      d.decode<XCRemoteSwiftPackageReference>(
                          "R1",
                          "{isa = XCRemoteSwiftPackageReference; requirement = " + c.requirement + ";}");
                  }),
                  c.message);
    }
}

TEST(XCRemoteSwiftPackageReference, NameIsTheLastPieceWithoutATrailingGit) {
    struct Case {
        std::string url;
        std::optional<std::string> name;
    } cases[] = {
        {"https://github.com/Alamofire/Alamofire.git", "Alamofire"},
        {"https://github.com/owner/repo/", "repo"},
        {"https://github.com/owner/repo", "repo"},
        {"git@github.com:owner/repo.git", "repo"},
        {"https://github.com/owner/my.github.io", "my.github.io"},
        {"https://example.com/owner/tools.git-helpers", "tools.git-helpers"},
        {"https://example.com/owner/.git", ""},
        {"Kit", "Kit"},
        {"", std::nullopt},
        {"///", std::nullopt},
    };
    // Traced: a trailing slash is ignored ("repo/" gives repo), and the part after a colon counts
    // as a path too. Only a final ".git" is cut, so names that merely contain it further in stay
    // whole. "owner/.git" leaves an empty name rather than none, a bare "Kit" with no slash is its
    // own name, and an empty URL or one made only of slashes gives no name.
    for (const auto& c : cases)
        EXPECT_EQ(XCRemoteSwiftPackageReference(c.url).name(), c.name) << c.url;
}

TEST(XCRemoteSwiftPackageReference, WithoutURLOrRequirement) {
    Decoded d;
    // The only key besides isa is comments, so neither a URL nor a requirement is set.
    auto package =
        d.decode<XCRemoteSwiftPackageReference>("R1", "{isa = XCRemoteSwiftPackageReference; comments = c;}");
    EXPECT_EQ(package->repositoryURL, std::nullopt);
    EXPECT_EQ(package->versionRequirement, std::nullopt);
    EXPECT_EQ(package->name(), std::nullopt);
    // With no URL the name is absent, yet the key comment still has its quotes, left empty. The
    // absent URL and requirement are left out of the entry entirely.
    EXPECT_EQ(entryText(*package), "R1 /* XCRemoteSwiftPackageReference \"\" */ = {isa = "
                                   "XCRemoteSwiftPackageReference; comments = c; };");
}

TEST(XCRemoteSwiftPackageReference, Equality) {
    XCRemoteSwiftPackageReference a("https://x/A.git", Requirement::exact("1.0.0"));
    XCRemoteSwiftPackageReference b("https://x/A.git", Requirement::exact("1.0.0"));
    XCRemoteSwiftPackageReference c("https://x/A.git", Requirement::exact("1.0.1"));
    // e has the same URL but no requirement; it differs from a, so an absent requirement is not
    // equal to a set one.
    XCRemoteSwiftPackageReference e("https://x/A.git");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == e);
    // comments takes part in equality too.
    b.comments = "note";
    EXPECT_FALSE(a == b);
    XCSwiftPackageProductDependency product("A");
    // Objects of different classes compare unequal, even through the same operator.
    EXPECT_FALSE(a == product);
}

TEST(XCSwiftPackageProductDependency, DecodesAndWritesItsPackage) {
    Decoded d;
    auto local = d.decode<XCSwiftPackageProductDependency>("D1", "{isa = XCSwiftPackageProductDependency; "
                                                                 "productName = Local;}");
    auto missing = d.decode<XCSwiftPackageProductDependency>(
        "D2", "{isa = XCSwiftPackageProductDependency; productName = Gone; package = R9; comments = c;}");
    auto remote = d.decode<XCSwiftPackageProductDependency>(
        "D3", "{isa = XCSwiftPackageProductDependency; productName = Networking; package = R1;}");
    // R1 is decoded after D3 already names it, yet package() below still finds it, so the
    // reference is looked up when package() is called.
    d.decode<XCRemoteSwiftPackageReference>("R1", "{isa = XCRemoteSwiftPackageReference; "
                                                  "repositoryURL = \"https://github.com/owner/Name.git\";}");

    // Without a package key no reference is held at all, and the entry has no package key.
    EXPECT_EQ(local->packageReference, nullptr);
    EXPECT_EQ(entryText(*local),
              "D1 /* Local */ = {isa = XCSwiftPackageProductDependency; productName = Local; };");

    // D2 holds a reference to R9, but R9 matches nothing, so package() is null. The entry then
    // leaves out package while keeping comments and productName.
    ASSERT_NE(missing->packageReference, nullptr);
    EXPECT_EQ(missing->package(), nullptr);
    EXPECT_EQ(entryText(*missing),
              "D2 /* Gone */ = {isa = XCSwiftPackageProductDependency; comments = c; productName = Gone; };");

    ASSERT_NE(remote->package(), nullptr);
    EXPECT_EQ(remote->package()->uuid(), "R1");
    // A resolved package is written with its own key comment: the class name plus the name taken
    // from its URL.
    EXPECT_EQ(entryText(*remote),
              "D3 /* Networking */ = {isa = XCSwiftPackageProductDependency; "
              "package = R1 /* XCRemoteSwiftPackageReference \"Name\" */; productName = Networking; };");
}

TEST(XCSwiftPackageProductDependency, DecodingErrorsAndEquality) {
    Decoded d;
    EXPECT_EQ(errorOf([&] {
                  // A missing key is reported at the path of the object that lacks it. A value of
                  // the wrong type is reported at the path of the key itself.
                  d.decode<XCSwiftPackageProductDependency>("D1", "{isa = XCSwiftPackageProductDependency;}");
              }),
              "keyNotFound at objects.D1: No value associated with key \"productName\".");
    EXPECT_EQ(
        errorOf([&] {
            d.decode<XCSwiftPackageProductDependency>(
                "D1", "{isa = XCSwiftPackageProductDependency; productName = (a);}");
        }),
        "typeMismatch at objects.D1.productName: Expected to decode String but found an array instead.");

    // d is reused after two failed decodes. decode builds the object before store->add, so a
    // decode that throws adds nothing to the store.
    auto a = d.decode<XCSwiftPackageProductDependency>("A", "{isa = XCSwiftPackageProductDependency; "
                                                            "productName = P; package = R1;}");
    auto b = d.decode<XCSwiftPackageProductDependency>("B", "{isa = XCSwiftPackageProductDependency; "
                                                            "productName = P; package = R1;}");
    auto c = d.decode<XCSwiftPackageProductDependency>("C", "{isa = XCSwiftPackageProductDependency; "
                                                            "productName = P; package = R2;}");
    auto e = d.decode<XCSwiftPackageProductDependency>(
        "E", "{isa = XCSwiftPackageProductDependency; productName = P;}");
    // Equality compares the package references, not what they lead to: neither R1 nor R2 exists in
    // this store, yet a and c differ by them.
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *c);
    EXPECT_FALSE(*a == *e);
    // Checked in both directions, since e has no package reference at all.
    EXPECT_FALSE(*e == *a);
}
