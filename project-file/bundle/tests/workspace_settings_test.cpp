// Workspace settings: decoding defaults, the keys written, failures and the corpus files.
#include "platform/coding/decoder.h"
#include "platform/plist/reader.h"
#include "project-file/bundle/errors.h"
#include "project-file/bundle/tests/temp_folder.h"
#include "project-file/bundle/workspace_settings.h"

using namespace loomfile;
using files::Path;
using loomfile::testing::errorOf;
using BuildSystem = WorkspaceSettings::BuildSystem;
using Style = WorkspaceSettings::DerivedDataLocationStyle;

namespace {

// Wraps a body in the plist XML declaration, doctype and root element, so each test gives only the
// top-level value; the body must end with its own newline because the closing tag is appended
// straight after it.
std::string plistText(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "</plist>\n";
}

// Fixture whose helper reads settings from a body written into the per-test folder.
class WorkspaceSettingsTest : public loomfile::testing::TempFolder {
protected:
    WorkspaceSettings readBody(const std::string& body) {
        // Every call writes the same file name, so a later body in a test replaces the earlier one
        // rather than adding a second file.
        return WorkspaceSettings::at(put("WorkspaceSettings.xcsettings", plistText(body)));
    }
};

// Raw values must match exactly: "original" in lower case and "absolutePath" do not fail, they
// fall back to newSystem and defaultStyle, as an absent key does.
TEST_F(WorkspaceSettingsTest, DecodingTakesExactRawValuesAndDefaultsTheRest) {
    struct Case {
        const char* body;
        BuildSystem buildSystem;
        Style style;
    } cases[] = {
        {"<dict/>\n", BuildSystem::newSystem, Style::defaultStyle},
        {"<dict><key>BuildSystemType</key><string>Original</string></dict>\n", BuildSystem::original,
         Style::defaultStyle},
        {"<dict><key>BuildSystemType</key><string>New</string></dict>\n", BuildSystem::newSystem,
         Style::defaultStyle},
        {"<dict><key>BuildSystemType</key><string>original</string></dict>\n", BuildSystem::newSystem,
         Style::defaultStyle},
        {"<dict><key>DerivedDataLocationStyle</key><string>absolutePath</string></dict>\n",
         BuildSystem::newSystem, Style::defaultStyle},
        {"<dict><key>DerivedDataLocationStyle</key><string>WorkspaceRelativePath</string></dict>\n",
         BuildSystem::newSystem, Style::workspaceRelativePath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each body is decoded from a freshly written file, so the rows do not affect one another.
        const WorkspaceSettings settings = readBody(c.body);
        EXPECT_EQ(settings.buildSystem, c.buildSystem);
        EXPECT_EQ(settings.derivedDataLocationStyle, c.style);
        // No row sets a custom location or the autocreate flag, so both stay empty in every case.
        EXPECT_EQ(settings.derivedDataCustomLocation, std::nullopt);
        EXPECT_EQ(settings.autoCreateSchemes, std::nullopt);
    }
}

// PreviewsEnabled is not kept by the model and vanishes from the output, while
// DerivedDataLocationStyle appears as Default although the input lacked it, since decoding always
// gives the style a value.
TEST_F(WorkspaceSettingsTest, WritesOnlyTheKeysThatHaveValues) {
    const Path file = root / "out.xcsettings";
    readBody("<dict><key>BuildSystemType</key><string>Original</string>"
             "<key>PreviewsEnabled</key><false/></dict>\n")
        .write(file, true);
    EXPECT_EQ(file.read(), plistText("<dict>\n"
                                     "\t<key>BuildSystemType</key>\n\t<string>Original</string>\n"
                                     "\t<key>DerivedDataLocationStyle</key>\n\t<string>Default</string>\n"
                                     "</dict>\n"));
    // The new build system writes no key; a style without value writes none either.
    WorkspaceSettings(BuildSystem::newSystem, std::nullopt, "/tmp/dd", true).write(file, false);
    // With the new build system and no style, only the custom location and the autocreate flag are
    // written, in that order, each key and value on its own tab-indented line.
    EXPECT_EQ(file.read(),
              plistText("<dict>\n"
                        "\t<key>DerivedDataCustomLocation</key>\n\t<string>/tmp/dd</string>\n"
                        "\t<key>IDEWorkspaceSharedSettings_AutocreateContextsIfNeeded</key>\n\t<true/>\n"
                        "</dict>\n"));
    // Read, written and read again, the settings are the same.
    const WorkspaceSettings first =
        readBody("<dict><key>DerivedDataLocationStyle</key><string>AbsolutePath</string>"
                 "<key>DerivedDataCustomLocation</key><string>dd</string>"
                 "<key>IDEWorkspaceSharedSettings_AutocreateContextsIfNeeded</key>"
                 "<false/></dict>\n");
    // A copy is written so that the comparison below is against the object that was read, not the
    // one written.
    WorkspaceSettings(first).write(file, true);
    // Equality covers all four fields, so AbsolutePath, the location "dd" and a false flag must
    // each survive writing and reading.
    EXPECT_EQ(WorkspaceSettings::at(file), first);
}

// Parsing is case-sensitive and differs by type: the build system takes "new" but not "New", the
// style takes "AbsolutePath" but not "absolutePath".
TEST_F(WorkspaceSettingsTest, RawValuesAndEquality) {
    EXPECT_EQ(buildSystemFromRawValue("Original"), BuildSystem::original);
    EXPECT_EQ(buildSystemFromRawValue("new"), BuildSystem::newSystem);
    EXPECT_EQ(buildSystemFromRawValue("New"), std::nullopt);
    EXPECT_EQ(derivedDataLocationStyleFromRawValue("AbsolutePath"), Style::absolutePath);
    EXPECT_EQ(derivedDataLocationStyleFromRawValue("absolutePath"), std::nullopt);
    const WorkspaceSettings a(BuildSystem::newSystem, Style::defaultStyle, std::nullopt, std::nullopt);
    // Settings that differ only in the custom location are unequal.
    EXPECT_NE(a, WorkspaceSettings(BuildSystem::newSystem, Style::defaultStyle, "x", std::nullopt));
    // An absent style is not equal to defaultStyle, so the optional being empty is itself part of
    // the value.
    EXPECT_NE(a, WorkspaceSettings(BuildSystem::newSystem, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(a, WorkspaceSettings(BuildSystem::newSystem, Style::defaultStyle, std::nullopt, std::nullopt));
}

// Each layer throws its own type: a missing file gives WorkspaceSettingsError carrying the path, a
// wrong value type gives coding::DecodingError, malformed text gives plist::ParseError, and a
// blocked write gives std::system_error.
TEST_F(WorkspaceSettingsTest, FailuresComeFromTheirLayer) {
    const Path missing = root / "missing.xcsettings";
    try {
        (void)WorkspaceSettings::at(missing);
        FAIL() << "no error";
    } catch (const WorkspaceSettingsError& e) {
        EXPECT_EQ(e.path(), missing);
    }
    // A text where a boolean belongs, and a top level that is no dictionary: the decoder's errors.
    EXPECT_THROW(readBody("<dict><key>IDEWorkspaceSharedSettings_AutocreateContextsIfNeeded</key>"
                          "<string>YES</string></dict>\n"),
                 coding::DecodingError);
    // A top-level array instead of a dictionary is rejected by the decoder, not by the plist
    // reader.
    EXPECT_THROW(readBody("<array/>\n"), coding::DecodingError);
    EXPECT_THROW(readBody("<dict><key>BuildSystemType</key><integer>1</integer></dict>\n"),
                 coding::DecodingError);
    // The text is never closed, so parsing fails before decoding starts.
    EXPECT_THROW(WorkspaceSettings::at(put("broken.xcsettings", "<plist><dict>")), plist::ParseError);
    // A folder where the file should go stays.
    put("folder.xcsettings/keep", "x");
    WorkspaceSettings settings(BuildSystem::original, std::nullopt, std::nullopt, std::nullopt);
    // A folder holding a file stands at the target path, so the write fails; the next check shows
    // its content is left in place.
    EXPECT_THROW(settings.write(root / "folder.xcsettings", true), std::system_error);
    EXPECT_EQ((root / "folder.xcsettings" / "keep").read(), "x");
}

// Every settings file of the corpus reads; written back, it keeps the keys the settings model and
// drops the others, so it reads back equal.
TEST_F(WorkspaceSettingsTest, CorpusFilesReadAndWriteBack) {
    // Only files inside the bundles folder are walked, and each is matched by its exact file name.
    const Path corpus = loomfile::testing::corpus("bundles");
    if (corpus.empty())
        GTEST_SKIP() << "corpus not present";
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus.native())) {
        if (entry.path().filename() != "WorkspaceSettings.xcsettings")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++count;
        const WorkspaceSettings settings = WorkspaceSettings::at(Path(entry.path()));
        const Path copy = root / "copy.xcsettings";
        // Each corpus file is copied into the same temp file, which every iteration overwrites.
        WorkspaceSettings(settings).write(copy, true);
        EXPECT_EQ(WorkspaceSettings::at(copy), settings);
        const plist::Value original = plist::parse(Path(entry.path()).read());
        const plist::Value written = plist::parse(copy.read());
        // Only keys present in the written file are compared, so keys the model drops may be
        // missing from the copy without failing.
        for (const auto& [key, value] : *written.asDictionary()) {
            if (key == "DerivedDataLocationStyle") // the one key decoding always gives a value
                continue;
            const plist::Value* before = original.asDictionary()->find(key);
            // Every other written key must have been in the original with an equal value, so
            // writing adds nothing but the style.
            ASSERT_NE(before, nullptr) << key;
            EXPECT_EQ(*before, value) << key;
        }
    }
    // Without this check a corpus holding no settings files would pass with no assertion made.
    EXPECT_GT(count, 0u);
}

} // namespace
