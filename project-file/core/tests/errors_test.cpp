// Tests of the package's error messages and of the equality of the project and encoder errors.
#include "project-file/core/errors.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace loomfile;

// Each case builds an error through its named constructor, holds it through the common base and
// pairs it with the exact message expected. One path serves every path-taking case, so the
// messages differ only in the wording around it.
TEST(PackageErrors, DescribeEveryCaseWithItsPayload) {
    struct Case {
        std::shared_ptr<Error> error;
        std::string message;
    };
    const files::Path path("/tmp/App.xcodeproj");
    // The two invalidGroupPath rows show that an absent element path prints as empty quotes, the
    // same text an empty string would give; the equality test further down shows the two are still
    // told apart.
    const std::vector<Case> cases = {
        {std::make_shared<LoomfileError>(LoomfileError::notFound(path)),
         "The project cannot be found at /tmp/App.xcodeproj"},
        {std::make_shared<LoomfileError>(LoomfileError::pbxprojNotFound(path)),
         "The project doesn't contain a .pbxproj file at path: /tmp/App.xcodeproj"},
        {std::make_shared<LoomfileError>(LoomfileError::xcworkspaceNotFound(path)),
         "The project doesn't contain a .xcworkspace at path: /tmp/App.xcodeproj"},
        {std::make_shared<XCSharedDataError>(XCSharedDataError::notFound(path)),
         "xcshareddata not found at path /tmp/App.xcodeproj"},
        {std::make_shared<XCUserDataError>(XCUserDataError::notFound(path)),
         "xcuserdata not found at path /tmp/App.xcodeproj"},
        {std::make_shared<XCWorkspaceError>(XCWorkspaceError::notFound(path)),
         "The project cannot be found at /tmp/App.xcodeproj"},
        {std::make_shared<XCWorkspaceDataError>(XCWorkspaceDataError::notFound(path)),
         "Workspace not found at /tmp/App.xcodeproj"},
        {std::make_shared<LoomfileEditingError>(LoomfileEditingError::unexistingFile("a/b.swift")),
         "The file at path a/b.swift doesn't exist"},
        {std::make_shared<LoomfileWritingError>(
             LoomfileWritingError::invalidType("PBXGroup", "PBXFileReference")),
         "Invalid type for object PBXGroup that expects a PBXFileReference"},
        {std::make_shared<XCBreakpointListError>(XCBreakpointListError::notFound(path)),
         "Breakpoints_v2.xcbkptlist couldn't be found at path /tmp/App.xcodeproj"},
        {std::make_shared<XCBreakpointListError>(XCBreakpointListError::missing("scope")),
         "Property scope missing"},
        {std::make_shared<XCConfigError>(XCConfigError::notFound("Base.xcconfig")),
         ".xcconfig file not found at Base.xcconfig"},
        {std::make_shared<PBXProjError>(PBXProjError::notFound(path)),
         ".pbxproj not found at path /tmp/App.xcodeproj"},
        {std::make_shared<PBXProjError>(PBXProjError::invalidGroupPath("/src", std::string("Group/file.m"))),
         "Cannot calculate full path for file element \"Group/file.m\" in source root: \"/src\""},
        {std::make_shared<PBXProjError>(PBXProjError::invalidGroupPath("/src", std::nullopt)),
         "Cannot calculate full path for file element \"\" in source root: \"/src\""},
        {std::make_shared<PBXProjError>(PBXProjError::targetNotFound("App")),
         "Could not find target with App"},
        {std::make_shared<PBXProjError>(PBXProjError::frameworksBuildPhaseNotFound("App")),
         "Could not find frameworks build phase for target App"},
        {std::make_shared<PBXProjError>(PBXProjError::sourcesBuildPhaseNotFound("App")),
         "Could not find sources build phase for target App"},
        {std::make_shared<PBXProjError>(PBXProjError::pathIsAbsolute("/abs/path")),
         "Path must be relative, but path /abs/path is absolute"},
        {std::make_shared<PBXProjError>(PBXProjError::multipleLocalPackages("Kit")),
         "Found multiple top-level packages named Kit"},
        {std::make_shared<PBXProjError>(PBXProjError::multipleRemotePackages("Kit")),
         "Can not resolve dependency Kit - conflicting version requirements"},
        {std::make_shared<PBXProjEncoderError>(PBXProjEncoderError::emptyProjectReference()),
         "PBXProj should contain a reference to the root object that represents the project"},
    };
    // Both description() and what() are checked against the same text, so the message reached
    // through what() must match description() character for character.
    for (const Case& c : cases) {
        EXPECT_EQ(c.error->description(), c.message);
        EXPECT_STREQ(c.error->what(), c.message.c_str());
    }
}

// Throwing the concrete PBXProjError and catching it as const Error& checks that the derived error
// survives being caught through its base, with its message, case and payload intact.
TEST(PackageErrors, ThrownErrorsAreCaughtThroughTheCommonBase) {
    try {
        throw PBXProjError::targetNotFound("App");
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), "Could not find target with App");
        // dynamic_cast recovers the concrete class from the base reference; ASSERT_NE ends the
        // test before a null pointer would be dereferenced below.
        const auto* projectError = dynamic_cast<const PBXProjError*>(&error);
        ASSERT_NE(projectError, nullptr);
        // kind() gives the case the error was made with, and name() gives the payload passed to
        // targetNotFound, here "App".
        EXPECT_EQ(projectError->kind(), PBXProjError::Case::targetNotFound);
        EXPECT_EQ(projectError->name(), "App");
    }
}

// Equality needs both the same case and the same payload: "/a" against "/b" differs by payload,
// and notFound against pathIsAbsolute on the same "/a" differs by case.
TEST(PackageErrors, ProjectErrorsAreEqualByCaseAndPayload) {
    EXPECT_EQ(PBXProjError::notFound("/a"), PBXProjError::notFound("/a"));
    EXPECT_NE(PBXProjError::notFound("/a"), PBXProjError::notFound("/b"));
    EXPECT_NE(PBXProjError::notFound("/a"), PBXProjError::pathIsAbsolute("/a"));
    EXPECT_EQ(PBXProjError::targetNotFound("App"), PBXProjError::targetNotFound("App"));
    EXPECT_NE(PBXProjError::targetNotFound("App"), PBXProjError::sourcesBuildPhaseNotFound("App"));
    EXPECT_NE(PBXProjError::multipleLocalPackages("Kit"), PBXProjError::multipleLocalPackages("Other"));

    // invalidGroupPath carries two fields, the source root and an optional element path, and
    // equality compares both.
    EXPECT_EQ(PBXProjError::invalidGroupPath("/src", std::nullopt),
              PBXProjError::invalidGroupPath("/src", std::nullopt));
    EXPECT_EQ(PBXProjError::invalidGroupPath("/src", std::string("g")),
              PBXProjError::invalidGroupPath("/src", std::string("g")));
    // An absent element path and an empty one print the same message but are not equal.
    EXPECT_NE(PBXProjError::invalidGroupPath("/src", std::nullopt),
              PBXProjError::invalidGroupPath("/src", std::string()))
        << "an absent element path is not an empty one";
    // The source root alone also decides inequality: "/src" and "/other" differ while the element
    // path "g" is the same.
    EXPECT_NE(PBXProjError::invalidGroupPath("/src", std::string("g")),
              PBXProjError::invalidGroupPath("/other", std::string("g")));
}

// emptyProjectReference takes no payload, so any two errors made with it must compare equal, and
// std::hash must give them the same value, because hashed containers rely on equal values hashing
// alike.
TEST(PackageErrors, EncoderErrorsAreAllEqualAndHashAlike) {
    const auto a = PBXProjEncoderError::emptyProjectReference();
    const auto b = PBXProjEncoderError::emptyProjectReference();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<PBXProjEncoderError>{}(a), std::hash<PBXProjEncoderError>{}(b));
}
