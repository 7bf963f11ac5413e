// Tests of container item proxies: decoding, typed views of portal and remote object, entry and equality.
#include "project-file/objects/tests/builds_support.h"

#include <gtest/gtest.h>

using namespace loomfile;
using loomfile::testing::decodeOne;
using loomfile::testing::errorOf;
using loomfile::testing::field;
using loomfile::testing::ObjectSet;
using loomfile::testing::text;

using Proxy = PBXContainerItemProxy;

namespace {
// One store shared by the tests below. P is a project, OTHER a file reference with a name,
// PATHONLY a file reference with only a path, and G a group. X1 to X5 are proxies covering each
// portal kind: a remote ID naming a stored object (T), one naming no stored object (ABSENT),
// absent remote IDs, and proxy types 0, 4 and a value that is not a number.
const char* const kProxies = R"({
    P = {isa = PBXProject; buildConfigurationList = L; compatibilityVersion = "Xcode 14.0"; mainGroup = G;
         targets = (T); projectDirPath = ""; projectRoot = ""; attributes = {}; };
    L = {isa = XCConfigurationList; buildConfigurations = (); };
    G = {isa = PBXGroup; children = (); sourceTree = "<group>"; name = Main; };
    T = {isa = PBXNativeTarget; name = App; buildConfigurationList = L; buildPhases = (); buildRules = (); dependencies = (); };
    OTHER = {isa = PBXFileReference; name = "Other.xcodeproj"; path = "../Other/Other.xcodeproj"; sourceTree = "<group>"; };
    PATHONLY = {isa = PBXFileReference; path = "Lib.xcodeproj"; sourceTree = "<group>"; };
    X1 = {isa = PBXContainerItemProxy; containerPortal = P; proxyType = 1; remoteGlobalIDString = T; remoteInfo = App; };
    X2 = {isa = PBXContainerItemProxy; containerPortal = OTHER; proxyType = 2; remoteGlobalIDString = ABSENT; remoteInfo = Lib; };
    X3 = {isa = PBXContainerItemProxy; containerPortal = PATHONLY; proxyType = 0; };
    X4 = {isa = PBXContainerItemProxy; containerPortal = G; proxyType = 4; };
    X5 = {isa = PBXContainerItemProxy; containerPortal = NOWHERE; proxyType = three; };
})";
} // namespace

// Only the codes 1, 2 and 3 map to a ProxyType. Any other code leaves proxyType absent, and so
// does X5's non-numeric value.
TEST(PBXContainerItemProxy, ProxyTypesDecodeOnlyFromKnownCodes) {
    EXPECT_EQ(Proxy::proxyTypeFromRawValue(1), Proxy::ProxyType::nativeTarget);
    EXPECT_EQ(Proxy::proxyTypeFromRawValue(2), Proxy::ProxyType::reference);
    EXPECT_EQ(Proxy::proxyTypeFromRawValue(3), Proxy::ProxyType::other);
    EXPECT_EQ(Proxy::proxyTypeFromRawValue(0), std::nullopt);
    EXPECT_EQ(Proxy::proxyTypeFromRawValue(4), std::nullopt);

    ObjectSet set(kProxies);
    EXPECT_EQ(set.get<Proxy>("X1")->proxyType, Proxy::ProxyType::nativeTarget);
    EXPECT_EQ(set.get<Proxy>("X2")->proxyType, Proxy::ProxyType::reference);
    for (const char* identifier : {"X3", "X4", "X5"}) {
        EXPECT_EQ(set.get<Proxy>(identifier)->proxyType, std::nullopt) << identifier;
        // An absent proxyType is left out of the entry, so the raw 0 or 4 read from the file is
        // not written back.
        EXPECT_EQ(field(set.entry(identifier), "proxyType"), nullptr) << identifier;
    }
}

// containerPortal() resolves the stored reference in the store and classifies what it finds: a
// PBXProject, a PBXFileReference, or anything else as unknownObject. A missing object also counts
// as unknownObject.
TEST(PBXContainerItemProxy, PortalReadsAsProjectFileReferenceOrUnknownObject) {
    ObjectSet set(kProxies);
    Proxy::ContainerPortal project = set.get<Proxy>("X1")->containerPortal();
    EXPECT_EQ(project.kind(), Proxy::ContainerPortal::Case::project);
    EXPECT_EQ(project.asProject(), set.get<PBXProject>("P").get());

    Proxy::ContainerPortal file = set.get<Proxy>("X2")->containerPortal();
    EXPECT_EQ(file.kind(), Proxy::ContainerPortal::Case::fileReference);
    EXPECT_EQ(file.asFileReference(), set.get<PBXFileReference>("OTHER").get());

    Proxy::ContainerPortal group = set.get<Proxy>("X4")->containerPortal();
    EXPECT_EQ(group.kind(), Proxy::ContainerPortal::Case::unknownObject);
    EXPECT_EQ(group.object(), set.get<PBXObject>("G").get());

    // NOWHERE names no stored object, so the portal is unknownObject holding null. That portal
    // equals a freshly made null unknownObject but not the group's portal, so the compared object
    // matters.
    Proxy::ContainerPortal nowhere = set.get<Proxy>("X5")->containerPortal();
    EXPECT_EQ(nowhere.kind(), Proxy::ContainerPortal::Case::unknownObject);
    EXPECT_EQ(nowhere.object(), nullptr);
    EXPECT_TRUE(nowhere == Proxy::ContainerPortal::unknownObject(nullptr));
    EXPECT_FALSE(nowhere == group);

    // The group read back cannot be stored; the portal keeps its value.
    auto proxy = set.get<Proxy>("X4");
    // setContainerPortal refuses unknown objects and names their isa in the message. With a null
    // object the name is empty, which leaves the double space.
    EXPECT_EQ(errorOf([&] { proxy->setContainerPortal(group); }), "The element PBXGroup is not supported.");
    EXPECT_EQ(errorOf([&] { proxy->setContainerPortal(nowhere); }), "The element  is not supported.");
    EXPECT_EQ(proxy->containerPortalReference->value(), "G");
    // A project portal is accepted and replaces the stored reference with the project's
    // identifier.
    proxy->setContainerPortal(project);
    EXPECT_EQ(proxy->containerPortalReference->value(), "P");
}

// remoteGlobalID() yields the stored object when the identifier names one (X1's T). It yields the
// identifier text when it does not (X2's ABSENT), and nothing when the key was absent (X3).
TEST(PBXContainerItemProxy, RemoteObjectReadsAsObjectOrIdentifier) {
    ObjectSet set(kProxies);
    auto local = set.get<Proxy>("X1")->remoteGlobalID();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->asObject(), set.get<PBXObject>("T").get());

    auto remote = set.get<Proxy>("X2")->remoteGlobalID();
    ASSERT_TRUE(remote && remote->asString());
    EXPECT_EQ(*remote->asString(), "ABSENT");
    EXPECT_EQ(set.get<Proxy>("X3")->remoteGlobalID(), std::nullopt);

    auto proxy = set.get<Proxy>("X3");
    // Setting a string stores the string form, and the entry then writes that text under
    // remoteGlobalIDString.
    proxy->setRemoteGlobalID(Proxy::RemoteGlobalID::string("ELSEWHERE"));
    ASSERT_TRUE(proxy->remoteGlobalIDReference && proxy->remoteGlobalIDReference->asString());
    EXPECT_EQ(text(field(proxy->plistEntry("X3"), "remoteGlobalIDString")), "ELSEWHERE");
    // Setting an object stores the reference form, which reads back as that same object. Setting
    // nullopt afterwards clears the stored form entirely.
    proxy->setRemoteGlobalID(Proxy::RemoteGlobalID::object(*set.get<PBXObject>("T")));
    ASSERT_TRUE(proxy->remoteGlobalIDReference && proxy->remoteGlobalIDReference->asReference());
    EXPECT_EQ(proxy->remoteGlobalID()->asObject(), set.get<PBXObject>("T").get());
    proxy->setRemoteGlobalID(std::nullopt);
    EXPECT_EQ(proxy->remoteGlobalIDReference, std::nullopt);
}

// The portal key is commented with the file reference's name only for a named file reference
// (OTHER). Every other case is commented "Project object": the project, a path-only file
// reference, a group and a missing object.
TEST(PBXContainerItemProxy, EntryCommentsThePortalWithAFileReferenceNameOrProjectObject) {
    ObjectSet set(kProxies);
    struct Case {
        const char* identifier;
        CommentedString portal;
    };
    const Case cases[] = {
        {"X1", CommentedString("P", "Project object")},
        {"X2", CommentedString("OTHER", "Other.xcodeproj")},
        {"X3", CommentedString("PATHONLY", "Project object")},
        {"X4", CommentedString("G", "Project object")},
        {"X5", CommentedString("NOWHERE", "Project object")},
    };
    for (const Case& c : cases) {
        PlistEntry entry = set.entry(c.identifier);
        EXPECT_EQ(entry.key, CommentedString(c.identifier, "PBXContainerItemProxy"));
        EXPECT_EQ(*field(entry, "containerPortal"), PlistValue(c.portal)) << c.identifier;
    }
    EXPECT_EQ(*set.entry("X1").value.asDictionary(),
              (PlistDictionary{{"isa", PlistValue("PBXContainerItemProxy")},
                               {"containerPortal", PlistValue(CommentedString("P", "Project object"))},
                               {"proxyType", PlistValue("1")},
                               {"remoteGlobalIDString", PlistValue("T")},
                               {"remoteInfo", PlistValue("App")}}));
    EXPECT_EQ(text(field(set.entry("X2"), "remoteGlobalIDString")), "ABSENT");
    // X4 has only a portal and an unknown proxy type, so its entry holds just isa and
    // containerPortal.
    EXPECT_EQ(set.entry("X4").value.asDictionary()->size(), 2u);
}

// containerPortal is the key decoding requires. Its absence gives keyNotFound at the path "ID".
TEST(PBXContainerItemProxy, DecodingNeedsAPortal) {
    EXPECT_EQ(errorOf([] { decodeOne<Proxy>("{proxyType = 1;}"); }),
              "keyNotFound at ID: No value associated with key \"containerPortal\".");
    // A portal or remoteInfo of the wrong shape throws rather than being skipped.
    EXPECT_THROW(decodeOne<Proxy>("{containerPortal = (P);}"), coding::DecodingError);
    EXPECT_THROW(decodeOne<Proxy>("{containerPortal = P; remoteInfo = (a);}"), coding::DecodingError);
}

// Constructing with an unknown-object portal throws the same error that setContainerPortal gives.
TEST(PBXContainerItemProxy, ConstructorStoresReferencesAndRefusesUnknownPortals) {
    auto group = std::make_shared<PBXGroup>();
    EXPECT_EQ(errorOf([&] { Proxy proxy(Proxy::ContainerPortal::unknownObject(group.get())); }),
              "The element PBXGroup is not supported.");

    auto file = std::make_shared<PBXFileReference>();
    auto target = std::make_shared<PBXFileReference>();
    // The portal and remote object are stored as those objects' own references, without any store
    // involved. The proxy itself, added to no store, has a temporary reference.
    Proxy proxy(Proxy::ContainerPortal::fileReference(*file), Proxy::RemoteGlobalID::object(*target),
                Proxy::ProxyType::reference, std::string("Lib"));
    EXPECT_EQ(proxy.containerPortalReference, file->reference());
    EXPECT_EQ(proxy.remoteGlobalID()->asObject(), target.get());
    EXPECT_TRUE(proxy.reference()->temporary());
}

// Equality compares the stored reference forms by identifier, not the resolved objects. C lacks
// remoteGlobalIDString, so its absent form differs from A's.
TEST(PBXContainerItemProxy, EqualityComparesStoredFormsByIdentifier) {
    ObjectSet set(R"({
        A = {isa = PBXContainerItemProxy; containerPortal = P; proxyType = 1; remoteGlobalIDString = T; remoteInfo = App; };
        B = {isa = PBXContainerItemProxy; containerPortal = P; proxyType = 1; remoteGlobalIDString = T; remoteInfo = App; };
        C = {isa = PBXContainerItemProxy; containerPortal = P; proxyType = 1; remoteInfo = App; };
    })");
    auto a = set.get<Proxy>("A");
    EXPECT_TRUE(*a == *set.get<Proxy>("B"));
    EXPECT_FALSE(*a == *set.get<Proxy>("C"));
    // The same identifier as a text is not the same stored form as a reference.
    auto b = set.get<Proxy>("B");
    // Switching B to the string form of "T" makes it unequal to A, even though both name T.
    b->remoteGlobalIDReference = Proxy::RemoteGlobalIDReference::string("T");
    EXPECT_FALSE(*a == *b);
    // A reference form built around a null store still equals A's decoded reference, because only
    // the identifier takes part in the comparison.
    EXPECT_TRUE(Proxy::RemoteGlobalIDReference::reference(
                    std::make_shared<PBXObjectReference>("T", nullptr)) == *a->remoteGlobalIDReference);
}
