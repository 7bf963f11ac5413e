// The app-icon lookup: which name, which catalogs, which file of the icon set.
#include "index/reading/app_icon.h"
#include "index/reading/tests/project_fixture.h"
#include "platform/fs/testing/folder_fixture.h"
#include "project-file/core/pbxproj.h"
#include "project-file/project/project.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

using files::Path;
using testing::ProjectFixture;

// Three images, the last two naming files, so the expected icon is icon-1024.png. The number in
// "info" lies outside "images" and does not spoil the set.
constexpr const char* kTwoSizes = R"({"images": [
    {"idiom": "mac", "size": "16x16", "scale": "1x"},
    {"idiom": "mac", "size": "512x512", "scale": "1x", "filename": "icon-512.png"},
    {"idiom": "mac", "size": "512x512", "scale": "2x", "filename": "icon-1024.png"}
], "info": {"version": 1, "author": "xcode"}})";

class AppIconTest : public files::testing::FolderFixture {
protected:
    /// Writes the project into "<root>/App.xcodeproj" and looks its icon up.
    std::optional<std::string> lookup(const ProjectFixture& fixture) {
        // The bundle sits directly under root_, and root_ is passed as the source root: the same
        // relation that snapshot derives with bundlePath.parent().
        const Path bundle = root_ / "App.xcodeproj";
        bundle.mkpath();
        (bundle / "project.pbxproj").write(fixture.text());
        const loomfile::PBXProj pbxproj(bundle / "project.pbxproj");
        // This assumes the fixture's project file always yields a root object.
        return appIconPath(*pbxproj.rootObject(), root_);
    }
    // Creates the icon set's folders and overwrites its Contents.json, so a second call on the
    // same path replaces the earlier contents.
    void iconSet(const std::string& relative, const std::string& contents) {
        (root_ / relative).mkpath();
        (root_ / relative / "Contents.json").write(contents);
    }
};

TEST_F(AppIconTest, TheLastNamedFileOfTheTargetsIconSetIsTheIcon) {
    iconSet("App/Assets.xcassets/AppIcon.appiconset", kTwoSizes);
    ProjectFixture fixture;
    // Both levels name a set but only AppIcon exists on disk, so the target's setting must win
    // over the project's.
    fixture.targetSettings = {"ASSETCATALOG_COMPILER_APPICON_NAME = AppIcon;"};
    fixture.projectSettings = {"ASSETCATALOG_COMPILER_APPICON_NAME = Other;"};
    // Main.storyboard lacks "xcassets" and is skipped; the catalog resolves to
    // "App/Assets.xcassets" under root_.
    fixture.resources = {"Main.storyboard", "Assets.xcassets"};
    EXPECT_EQ(lookup(fixture), (root_ / "App/Assets.xcassets/AppIcon.appiconset/icon-1024.png").string());
}

TEST_F(AppIconTest, TheProjectsNameServesWhenTheTargetNamesNone) {
    iconSet("App/Assets.xcassets/ProjectIcon.appiconset", kTwoSizes);
    ProjectFixture fixture;
    fixture.projectSettings = {"ASSETCATALOG_COMPILER_APPICON_NAME = ProjectIcon;"};
    fixture.resources = {"Assets.xcassets"};
    EXPECT_EQ(lookup(fixture), (root_ / "App/Assets.xcassets/ProjectIcon.appiconset/icon-1024.png").string());
    // Only the default configuration counts: the Debug one names another set.
    fixture.projectSettings.clear();
    // A DebugIcon set now exists, yet the result is none, so a name held only outside the default
    // configuration is not used.
    iconSet("App/Assets.xcassets/DebugIcon.appiconset", kTwoSizes);
    EXPECT_EQ(lookup(fixture), std::nullopt);
}

TEST_F(AppIconTest, ACatalogWhoseSetIsMissingOrMalformedGivesWayToTheNext) {
    // "appearances" holds a list, not text, so this set is rejected and the search moves on.
    iconSet("App/Broken.xcassets/AppIcon.appiconset",
            R"({"images": [{"filename": "a.png", "appearances": [{"value": "dark"}]}]})");
    iconSet("App/Good.xcassets/AppIcon.appiconset", kTwoSizes);
    ProjectFixture fixture;
    fixture.targetSettings = {"ASSETCATALOG_COMPILER_APPICON_NAME = AppIcon;"};
    // Missing.xcassets has no icon set on disk, so its read fails, and Broken is refused; Good is
    // the first catalog to yield a file.
    fixture.resources = {"Missing.xcassets", "Broken.xcassets", "Good.xcassets"};
    EXPECT_EQ(lookup(fixture), (root_ / "App/Good.xcassets/AppIcon.appiconset/icon-1024.png").string());
}

TEST_F(AppIconTest, IconSetsThatGiveNoFile) {
    ProjectFixture fixture;
    fixture.targetSettings = {"ASSETCATALOG_COMPILER_APPICON_NAME = AppIcon;"};
    fixture.resources = {"Assets.xcassets"};
    const std::pair<const char*, const char*> cases[] = {
        {"not JSON", "{"},
        {"a list at the top", R"([{"filename": "a.png"}])"},
        {"no images", R"({"info": {}})"},
        {"images not a list", R"({"images": {"filename": "a.png"}})"},
        {"an image that is no object", R"({"images": ["a.png"]})"},
        {"a number among the values", R"({"images": [{"filename": "a.png", "size": 16}]})"},
        {"no file named", R"({"images": [{"idiom": "mac"}]})"},
    };
    // Each case overwrites the same Contents.json and must give none on its own.
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        iconSet("App/Assets.xcassets/AppIcon.appiconset", contents);
        EXPECT_EQ(lookup(fixture), std::nullopt);
    }
}

TEST_F(AppIconTest, NoIconWithoutANameAResourcesPhaseOrATextSetting) {
    iconSet("App/Assets.xcassets/AppIcon.appiconset", kTwoSizes);
    ProjectFixture fixture;
    fixture.resources = {"Assets.xcassets"};
    EXPECT_EQ(lookup(fixture), std::nullopt) << "no name anywhere";

    // The setting is a list, so the text check rejects it even though an AppIcon set exists.
    fixture.targetSettings = {"ASSETCATALOG_COMPILER_APPICON_NAME = (AppIcon, Other);"};
    EXPECT_EQ(lookup(fixture), std::nullopt) << "a list is no name";

    ProjectFixture aggregate;
    // An aggregate first target has no resources phase, so even a project-level name finds no
    // catalog.
    aggregate.targetClass = "PBXAggregateTarget";
    aggregate.productType = "";
    aggregate.projectSettings = {"ASSETCATALOG_COMPILER_APPICON_NAME = AppIcon;"};
    EXPECT_EQ(lookup(aggregate), std::nullopt) << "an aggregate first target has no resources";

    ProjectFixture unnamed;
    // As the message below states, the empty default name leaves no default configuration, so the
    // target's setting is never read.
    unnamed.defaultConfigurationName = "";
    unnamed.targetSettings = {"ASSETCATALOG_COMPILER_APPICON_NAME = AppIcon;"};
    unnamed.resources = {"Assets.xcassets"};
    EXPECT_EQ(lookup(unnamed), std::nullopt) << "no default configuration";
}

// Names from the project file and the icon set that would lead out of the catalog or the set name
// no icon, and nothing outside is read.
TEST_F(AppIconTest, NamesThatWouldLeaveTheCatalogNameNoIcon) {
    iconSet("Cat.xcassets/Icon.appiconset", kTwoSizes);
    iconSet("Outside.appiconset", kTwoSizes);
    const std::string catalog = (root_ / "Cat.xcassets").string();
    std::vector<std::string> read;
    const FileReadObserver observer = [&](const std::string& path) { read.push_back(path); };
    // Once ".appiconset" is appended, every one of these names still holds "/", so each fails the
    // plain-name check.
    for (const char* name : {"/etc/passwd", "../Outside", "Icon.appiconset/../../Outside", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(appIconFile(catalog, name, observer), std::nullopt);
    }
    // The observer heard no path, which shows the rejection comes before any read.
    EXPECT_EQ(read, std::vector<std::string>{});
    EXPECT_EQ(appIconFile(catalog, "Icon"), (root_ / "Cat.xcassets/Icon.appiconset/icon-1024.png").string());

    // Here the icon-set name is plain but the named file is not: three of the names hold "/" and
    // one is "..", so the final check refuses each.
    for (const char* file : {"/etc/passwd", "..", "../../Outside.appiconset/icon-512.png", "sub/icon.png"}) {
        SCOPED_TRACE(file);
        iconSet("Cat.xcassets/Icon.appiconset",
                R"({"images": [{"filename": ")" + std::string(file) + R"("}]})");
        EXPECT_EQ(appIconFile(catalog, "Icon"), std::nullopt);
    }
}

// A "Contents.json" that is a FIFO, a link to a device or larger than 1 MiB gives no icon, at once.
TEST_F(AppIconTest, ContentsThatAreNoRegularFileOrTooLargeGiveNoIcon) {
    const std::string catalog = (root_ / "Cat.xcassets").string();
    const Path contents = root_ / "Cat.xcassets/Icon.appiconset/Contents.json";
    contents.parent().mkpath();
    // A FIFO with no writer would block an ordinary read; the lookup must return none instead of
    // waiting.
    ASSERT_EQ(::mkfifo(contents.string().c_str(), 0600), 0);
    EXPECT_EQ(appIconFile(catalog, "Icon"), std::nullopt);
    contents.remove();
    // A link to /dev/zero gives endless data behind a path that is no regular file.
    ASSERT_EQ(::symlink("/dev/zero", contents.string().c_str()), 0);
    EXPECT_EQ(appIconFile(catalog, "Icon"), std::nullopt);
    contents.remove();
    std::string large = R"({"images": [{"filename": "a.png"}]})";
    // Pads the text to exactly (1 << 20) + 1 bytes: its length S plus 2^20 − S + 1 spaces, one
    // byte over the read limit.
    large.append((std::size_t{1} << 20) - large.size() + 1, ' ');
    contents.write(large);
    EXPECT_EQ(appIconFile(catalog, "Icon"), std::nullopt);
    // Dropping one space leaves exactly 1 << 20 bytes, which is within the limit. Trailing spaces
    // are valid JSON, so a.png is found.
    large.pop_back();
    contents.write(large);
    EXPECT_EQ(appIconFile(catalog, "Icon"), (root_ / "Cat.xcassets/Icon.appiconset/a.png").string());
}

} // namespace
} // namespace orvanta
