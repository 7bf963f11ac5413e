// Reference proxies: decoding, the remote proxy they point at, entries and equality.
#include "project-file/objects/container_item_proxy.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/objects/tests/file_element_fixture.h"
#include "project-file/project/reference_proxy.h"

#include <gtest/gtest.h>

using namespace loomfile;
using namespace loomfile::testing;

namespace {

// Builds one project whose main group lists five children: FULL sets every key, NOPATH has neither
// path nor fileType, DANGLING's remoteRef names no object at all, and WRONG's remoteRef names SUB,
// which is a file reference rather than a container item proxy. RP is the proxy that FULL and
// NOPATH point at.
std::unique_ptr<PBXProj> proxyProject() {
    return readProject(
        "children = (FULL, NOPATH, DANGLING, WRONG, SUB); sourceTree = \"<group>\";",
        "FULL = {isa = PBXReferenceProxy; fileType = archive.ar; path = libCore.a; remoteRef = RP;"
        " sourceTree = BUILT_PRODUCTS_DIR;};"
        "NOPATH = {isa = PBXReferenceProxy; remoteRef = RP; sourceTree = BUILT_PRODUCTS_DIR;};"
        "DANGLING = {isa = PBXReferenceProxy; path = x.a; remoteRef = NOWHERE; sourceTree = "
        "BUILT_PRODUCTS_DIR;};"
        "WRONG = {isa = PBXReferenceProxy; path = y.a; remoteRef = SUB; sourceTree = BUILT_PRODUCTS_DIR;};"
        "SUB = {isa = PBXFileReference; path = Core.xcodeproj; sourceTree = \"<group>\";};"
        "RP = {isa = PBXContainerItemProxy; containerPortal = SUB; proxyType = 2; remoteGlobalIDString = R;"
        " remoteInfo = Core;};");
}

} // namespace

TEST(PBXReferenceProxy, ReadsAndWritesItsKeysWithThePathAsKeyComment) {
    auto project = proxyProject();
    const auto& proxy = objectOf<PBXReferenceProxy>(*project, "FULL");
    EXPECT_EQ(proxy.fileType, "archive.ar");
    // remote() looks up remoteRef in the store and returns the very RP object the project holds,
    // so the two addresses are equal.
    EXPECT_EQ(proxy.remote(), &objectOf<PBXContainerItemProxy>(*project, "RP"));
    // parent is held weakly, so lock() is needed to reach it; the test expects it to be the group
    // read under MAIN, which lists FULL among its children.
    EXPECT_EQ(proxy.parent.lock().get(), &objectOf<PBXGroup>(*project, "MAIN"));
    const PlistEntry entry = proxy.plistEntry("FULL");
    EXPECT_EQ(entry.key, CommentedString("FULL", "libCore.a"));
    // Exactly the five keys that were read are written, listed here in alphabetical order with isa
    // among them.
    EXPECT_EQ(entryKeys(entry),
              (std::vector<std::string>{"fileType", "isa", "path", "remoteRef", "sourceTree"}));
    EXPECT_EQ(entryText(entry, "isa"), "PBXReferenceProxy");
    EXPECT_EQ(entryText(entry, "fileType"), "archive.ar");
    EXPECT_EQ(entryText(entry, "sourceTree"), "BUILT_PRODUCTS_DIR");
    // The remote reference is written with the class name of its target as the comment, not with
    // remoteInfo.
    EXPECT_EQ(*entryValue(entry, "remoteRef")->asString(), CommentedString("RP", "PBXContainerItemProxy"));
}

TEST(PBXReferenceProxy, WithoutPathOrFileTypeWritesNeither) {
    auto project = proxyProject();
    const PlistEntry entry = objectOf<PBXReferenceProxy>(*project, "NOPATH").plistEntry("NOPATH");
    EXPECT_EQ(entry.key, CommentedString("NOPATH"));
    EXPECT_EQ(entryValue(entry, "fileType"), nullptr);
    EXPECT_EQ(entryValue(entry, "path"), nullptr);
}

TEST(PBXReferenceProxy, RemoteThatDoesNotResolveToAProxyIsAbsentButStillWritten) {
    auto project = proxyProject();
    for (const char* identifier : {"DANGLING", "WRONG"}) {
        const auto& proxy = objectOf<PBXReferenceProxy>(*project, identifier);
        // Neither a missing object (DANGLING) nor an object of another class (WRONG) resolves, so
        // remote() is null in both cases.
        EXPECT_EQ(proxy.remote(), nullptr) << identifier;
        const PlistEntry entry = proxy.plistEntry(identifier);
        // The entry still writes the identifier that was read, with the same class comment, so an
        // unresolved remote is kept on writing rather than dropped.
        EXPECT_EQ(*entryValue(entry, "remoteRef")->asString(),
                  CommentedString(proxy.remoteReference->value(), "PBXContainerItemProxy"));
    }
}

TEST(PBXReferenceProxy, RejectsValuesOfTheWrongType) {
    // Each body puts an array or a dictionary where a string belongs; every case gets its own
    // context and store.
    for (const char* body : {"remoteRef = (A);", "fileType = {a = b;};", "path = (x);"}) {
        ProjectDecodingContext context(PBXObjects::make());
        EXPECT_THROW(decodeObject<PBXReferenceProxy>(context, "P",
                                                     std::string("{isa = PBXReferenceProxy; ") + body + "}"),
                     coding::DecodingError)
            << body;
    }
}

TEST(PBXReferenceProxy, NewProxyKeepsTheGivenFieldsAndComparesThem) {
    auto project = proxyProject();
    const auto& remote = objectOf<PBXContainerItemProxy>(*project, "RP");
    // Made in code rather than read: fileType, path, an empty optional in the third place, the
    // remote proxy and the source tree.
    PBXReferenceProxy a("archive.ar", "libCore.a", std::nullopt, &remote, PBXSourceTree::buildProductsDir);
    EXPECT_TRUE(a.reference()->temporary());
    // The remote reference is taken from the remote proxy's own reference.
    EXPECT_EQ(a.remoteReference, remote.reference());
    EXPECT_FALSE(a.includeInIndex);
    // Same fields as the one read, but that one has a parent group.
    EXPECT_FALSE(a == objectOf<PBXReferenceProxy>(*project, "FULL"));
    PBXReferenceProxy b("archive.ar", "libCore.a", std::nullopt, &remote, PBXSourceTree::buildProductsDir);
    // a and b are separate objects built from the same arguments and compare equal, so equality
    // looks at the fields rather than at object identity.
    EXPECT_TRUE(a == b);
    b.fileType = "wrapper.framework";
    EXPECT_FALSE(a == b);
    b.fileType = a.fileType;
    // Clearing the remote alone makes them unequal, and pointing it back at the same proxy
    // restores equality.
    b.setRemote(nullptr);
    EXPECT_FALSE(a == b);
    b.setRemote(&remote);
    EXPECT_TRUE(a == b);
}
