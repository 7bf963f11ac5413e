// The attribute tables that read, compare and write the scheme elements, checked against a table of
// their own: every attribute of every element with its type, what it reads as when absent and when
// it is written, written down apart from the code from the file format's description. The corpus
// test explains each difference a write makes with the code's tables, so a wrong default or a
// forgotten attribute there would pass unseen; here it fails.
#include "project-file/schemes/rules.h"
#include "project-file/schemes/tables.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using loomfile::scheme::attributeOutcome;

enum class Type {
    text,        ///< any text, kept as it is
    yesNo,       ///< a Bool: true exactly for one of `trueTexts`; written `trueWord` or `falseWord`
    enumeration, ///< one of `raws`, matched exactly
    fixed,       ///< never read; always written as `fallback`
};

enum class Absent {
    required, ///< the read fails
    value,    ///< reads as `fallback`
    unset,    ///< stays unset
};

enum class When {
    always,        ///< whenever it holds a value
    onlyTrue,      ///< a Bool only when true
    onlyFalse,     ///< a Bool only when false
    unlessDefault, ///< only when it differs from `fallback`
    onlyValue,     ///< only when it is `onlyValue`
};

struct Attribute {
    std::string_view element;
    std::string_view name;
    Type type = Type::text;
    Absent absent = Absent::unset;
    std::string_view fallback = {};
    When when = When::always;
    std::vector<std::string_view> trueTexts = {"YES"};
    std::string_view trueWord = "YES";
    std::string_view falseWord = "NO";
    std::vector<std::string_view> raws = {};
    std::string_view onlyValue = {};
    /// For a Bool read true unless its text is `falseWord` exactly.
    bool trueUnlessFalseWord = false;
};

// Shorthands for the rows below.
Attribute requiredText(std::string_view element, std::string_view name) {
    return {element, name, Type::text, Absent::required};
}
Attribute text(std::string_view element, std::string_view name, std::string_view fallback) {
    return {element, name, Type::text, Absent::value, fallback};
}
Attribute optionalText(std::string_view element, std::string_view name) {
    return {element, name, Type::text, Absent::unset};
}
Attribute yesNo(std::string_view element, std::string_view name, std::string_view fallback) {
    return {element, name, Type::yesNo, Absent::value, fallback};
}
Attribute requiredYesNo(std::string_view element, std::string_view name) {
    return {element, name, Type::yesNo, Absent::required};
}
Attribute optionalYesNo(std::string_view element, std::string_view name) {
    return {element, name, Type::yesNo, Absent::unset};
}
Attribute onlyTrue(std::string_view element, std::string_view name) {
    return {element, name, Type::yesNo, Absent::value, "NO", When::onlyTrue};
}
Attribute askForApp(std::string_view element) {
    Attribute row = optionalYesNo(element, "askForAppToLaunch");
    row.trueTexts = {"YES", "Yes"};
    return row;
}
Attribute enumeration(std::string_view element, std::string_view name, std::vector<std::string_view> raws,
                      std::string_view fallback, When when) {
    Attribute row{element, name, Type::enumeration, Absent::value, fallback, when};
    row.raws = std::move(raws);
    return row;
}

/// Every attribute of the elements of a scheme's actions, element by element.
std::vector<Attribute> transcribed() {
    std::vector<Attribute> rows = {
        // Buildable references.
        requiredText("BuildableReference", "BuildableIdentifier"),
        optionalText("BuildableReference", "BlueprintIdentifier"),
        requiredText("BuildableReference", "BuildableName"),
        requiredText("BuildableReference", "BlueprintName"),
        requiredText("BuildableReference", "ReferencedContainer"),
        // Execution actions and their content.
        {"ExecutionAction", "ActionType", Type::fixed, Absent::value,
         "Xcode.IDEStandardExecutionActionsCore.ExecutionActionType.ShellScriptAction"},
        text("ActionContent", "title", "Run Script"),
        text("ActionContent", "scriptText", ""),
        optionalText("ActionContent", "shellToInvoke"),
        // The build action and its entries; an entry is built for each action whose attribute is
        // absent or "YES", and all five are written.
        yesNo("BuildAction", "parallelizeBuildables", "YES"),
        yesNo("BuildAction", "buildImplicitDependencies", "YES"),
        optionalYesNo("BuildAction", "runPostActionsOnFailure"),
        yesNo("BuildActionEntry", "buildForTesting", "YES"),
        yesNo("BuildActionEntry", "buildForRunning", "YES"),
        yesNo("BuildActionEntry", "buildForProfiling", "YES"),
        yesNo("BuildActionEntry", "buildForArchiving", "YES"),
        yesNo("BuildActionEntry", "buildForAnalyzing", "YES"),
        // Runnables.
        text("BuildableProductRunnable", "runnableDebuggingMode", "0"),
        text("Runnable", "runnableDebuggingMode", "0"),
        text("RemoteRunnable", "runnableDebuggingMode", "0"),
        text("RemoteRunnable", "BundleIdentifier", ""),
        optionalText("RemoteRunnable", "RemotePath"),
        text("PathRunnable", "runnableDebuggingMode", "0"),
        text("PathRunnable", "FilePath", ""),
        // The launch action.
        text("LaunchAction", "buildConfiguration", "Debug"),
        text("LaunchAction", "selectedDebuggerIdentifier", "Xcode.DebuggerFoundation.Debugger.LLDB"),
        text("LaunchAction", "selectedLauncherIdentifier", "Xcode.DebuggerFoundation.Launcher.LLDB"),
        enumeration("LaunchAction", "launchStyle", {"0", "1", "2"}, "0", When::always),
        askForApp("LaunchAction"),
        optionalText("LaunchAction", "customWorkingDirectory"),
        yesNo("LaunchAction", "useCustomWorkingDirectory", "NO"),
        yesNo("LaunchAction", "ignoresPersistentStateOnLaunch", "NO"),
        yesNo("LaunchAction", "debugDocumentVersioning", "YES"),
        text("LaunchAction", "debugServiceExtension", "internal"),
        yesNo("LaunchAction", "allowLocationSimulation", "YES"),
        enumeration("LaunchAction", "enableGPUFrameCaptureMode", {"0", "1", "2", "3"}, "0",
                    When::unlessDefault),
        enumeration("LaunchAction", "enableGPUValidationMode", {"0", "1", "2"}, "0", When::unlessDefault),
        onlyTrue("LaunchAction", "enableAddressSanitizer"),
        onlyTrue("LaunchAction", "enableASanStackUseAfterReturn"),
        onlyTrue("LaunchAction", "enableThreadSanitizer"),
        onlyTrue("LaunchAction", "stopOnEveryThreadSanitizerIssue"),
        onlyTrue("LaunchAction", "enableUBSanitizer"),
        onlyTrue("LaunchAction", "stopOnEveryUBSanitizerIssue"),
        onlyTrue("LaunchAction", "disableMainThreadChecker"),
        onlyTrue("LaunchAction", "disablePerformanceAntipatternChecker"),
        onlyTrue("LaunchAction", "stopOnEveryMainThreadCheckerIssue"),
        optionalText("LaunchAction", "language"),
        optionalText("LaunchAction", "region"),
        optionalText("LaunchAction", "launchAutomaticallySubstyle"),
        optionalText("LaunchAction", "customLaunchCommand"),
        optionalText("LaunchAction", "customLLDBInitFile"),
        // Launch arguments and references.
        requiredText("CommandLineArgument", "argument"),
        requiredYesNo("CommandLineArgument", "isEnabled"),
        requiredText("EnvironmentVariable", "key"),
        requiredText("EnvironmentVariable", "value"),
        requiredYesNo("EnvironmentVariable", "isEnabled"),
        requiredText("AdditionalOption", "key"),
        requiredText("AdditionalOption", "value"),
        yesNo("AdditionalOption", "isEnabled", "NO"),
        requiredText("LocationScenarioReference", "identifier"),
        requiredText("LocationScenarioReference", "referenceType"),
        requiredText("StoreKitConfigurationFileReference", "identifier"),
        // The profile action.
        text("ProfileAction", "buildConfiguration", "Release"),
        yesNo("ProfileAction", "shouldUseLaunchSchemeArgsEnv", "YES"),
        text("ProfileAction", "savedToolIdentifier", ""),
        onlyTrue("ProfileAction", "ignoresPersistentStateOnLaunch"),
        optionalText("ProfileAction", "customWorkingDirectory"),
        yesNo("ProfileAction", "useCustomWorkingDirectory", "NO"),
        yesNo("ProfileAction", "debugDocumentVersioning", "YES"),
        askForApp("ProfileAction"),
        optionalText("ProfileAction", "launchAutomaticallySubstyle"),
        // The analyze and archive actions.
        text("AnalyzeAction", "buildConfiguration", "Debug"),
        text("ArchiveAction", "buildConfiguration", "Release"),
        yesNo("ArchiveAction", "revealArchiveInOrganizer", "YES"),
        optionalText("ArchiveAction", "customArchiveName"),
        // The test action.
        text("TestAction", "buildConfiguration", "Debug"),
        text("TestAction", "selectedDebuggerIdentifier", "Xcode.DebuggerFoundation.Debugger.LLDB"),
        text("TestAction", "selectedLauncherIdentifier", "Xcode.DebuggerFoundation.Launcher.LLDB"),
        yesNo("TestAction", "shouldUseLaunchSchemeArgsEnv", "YES"),
        onlyTrue("TestAction", "codeCoverageEnabled"),
        optionalYesNo("TestAction", "onlyGenerateCoverageForSpecifiedTargets"),
        onlyTrue("TestAction", "enableAddressSanitizer"),
        onlyTrue("TestAction", "enableASanStackUseAfterReturn"),
        onlyTrue("TestAction", "enableThreadSanitizer"),
        onlyTrue("TestAction", "enableUBSanitizer"),
        onlyTrue("TestAction", "disableMainThreadChecker"),
        optionalText("TestAction", "language"),
        optionalText("TestAction", "region"),
        optionalText("TestAction", "customLLDBInitFile"),
        // Testables, their tests, and test plans.
        yesNo("TestableReference", "skipped", "NO"),
        onlyTrue("TestableReference", "parallelizable"),
        yesNo("TestableReference", "useTestSelectionWhitelist", "NO"),
        requiredText("Test", "Identifier"),
        requiredText("TestPlanReference", "reference"),
        onlyTrue("TestPlanReference", "default"),
    };

    // "enableTestabilityWhenProfilingTests" is false only for exactly "No", and written "No" only then.
    Attribute testability = yesNo("ProfileAction", "enableTestabilityWhenProfilingTests", "YES");
    testability.when = When::onlyFalse;
    testability.falseWord = "No";
    testability.trueUnlessFalseWord = true;
    rows.push_back(testability);
    // "testExecutionOrdering" is true exactly for "random", and written "random" only then.
    Attribute ordering = onlyTrue("TestableReference", "testExecutionOrdering");
    ordering.trueTexts = {"random"};
    ordering.trueWord = "random";
    ordering.falseWord = "";
    ordering.fallback = "";
    rows.push_back(ordering);
    // The attachment lifetimes: unset for any other text; the user's is written only when kept always.
    Attribute system =
        enumeration("TestAction", "systemAttachmentLifetime", {"keepAlways", "keepNever"}, {}, When::always);
    system.absent = Absent::unset;
    rows.push_back(system);
    Attribute user = system;
    user.name = "userAttachmentLifetime";
    user.when = When::onlyValue;
    user.onlyValue = "keepAlways";
    rows.push_back(user);
    return rows;
}

/// Where the code departs from the rows above on purpose, and why.
const std::map<std::pair<std::string_view, std::string_view>, std::string_view> kDepartures = {
    {{"BuildableReference", "BlueprintName"},
     "absent in references the IDE writes for watch apps: read as unset and written only when set"},
    {{"ExecutionAction", "ActionType"},
     "another action type is kept as it stood instead of becoming a script"},
};

/// A Bool, text or case as read, or unset; nothing when the read fails.
struct Read {
    bool fails = false;
    std::optional<std::string> value; ///< the text of a value (a Bool as "YES" or "NO")
};

Read readOf(const Attribute& row, std::optional<std::string_view> input) {
    if (!input) {
        switch (row.absent) {
        case Absent::required:
            return {true, std::nullopt};
        case Absent::unset:
            return {};
        case Absent::value:
            if (row.type == Type::yesNo)
                return {false, std::string(row.fallback == row.trueWord ? "YES" : "NO")};
            return {false, std::string(row.fallback)};
        }
    }
    switch (row.type) {
    case Type::text:
        return {false, std::string(*input)};
    case Type::fixed:
        return {false, std::string(row.fallback)};
    case Type::yesNo: {
        bool value = false;
        if (row.trueUnlessFalseWord)
            value = *input != row.falseWord;
        else
            value = std::find(row.trueTexts.begin(), row.trueTexts.end(), *input) != row.trueTexts.end();
        return {false, std::string(value ? "YES" : "NO")};
    }
    case Type::enumeration:
        if (std::find(row.raws.begin(), row.raws.end(), *input) != row.raws.end())
            return {false, std::string(*input)};
        if (row.absent == Absent::unset)
            return {};
        return {false, std::string(row.fallback)};
    }
    return {};
}

/// What the row writes after reading `input`: nothing when it writes nothing (or the read fails).
std::optional<std::string> writtenOf(const Attribute& row, std::optional<std::string_view> input) {
    const Read read = readOf(row, input);
    if (read.fails || !read.value)
        return std::nullopt;
    const std::string& value = *read.value;
    const auto word = [&]() -> std::string {
        if (row.type != Type::yesNo)
            return value;
        return std::string(value == "YES" ? row.trueWord : row.falseWord);
    };
    switch (row.when) {
    case When::always:
        return word();
    case When::onlyTrue:
        return value == "YES" ? std::optional(word()) : std::nullopt;
    case When::onlyFalse:
        return value == "NO" ? std::optional(word()) : std::nullopt;
    case When::unlessDefault:
        return value != row.fallback ? std::optional(word()) : std::nullopt;
    case When::onlyValue:
        return value == row.onlyValue ? std::optional(word()) : std::nullopt;
    }
    return std::nullopt;
}

// Texts each attribute is read from: absence, the Bool words in their cases, the enumerations'
// raw texts with near misses, and plain texts.
const std::vector<std::optional<std::string_view>> kProbes = {
    std::nullopt, "YES",        "NO",        "Yes",       "yes",      "No",    "no",
    "",           "random",     "Random",    "0",         "1",        "2",     "3",
    "7",          "keepAlways", "keepNever", "KeepNever", "internal", "Debug", "x y",
};

TEST(SchemeAttributeRules, EveryAttributeReadsAndWritesAsTranscribed) {
    for (const Attribute& row : transcribed()) {
        const auto departure = kDepartures.find({row.element, row.name});
        SCOPED_TRACE(std::string(row.element) + " " + std::string(row.name));
        for (const std::optional<std::string_view>& probe : kProbes) {
            const loomfile::scheme::AttributeOutcome outcome = attributeOutcome(row.element, row.name, probe);
            EXPECT_TRUE(outcome.modelled) << "not in the element's table";
            if (departure != kDepartures.end())
                continue;
            EXPECT_EQ(outcome.written, writtenOf(row, probe))
                << "read from " << (probe ? "\"" + std::string(*probe) + "\"" : "nothing");
        }
    }
}

// What the departures make of an attribute, so that they stay as small as they are said to be.
TEST(SchemeAttributeRules, TheDeparturesAreTheOnesNamed) {
    EXPECT_EQ(attributeOutcome("BuildableReference", "BlueprintName", std::nullopt).written, std::nullopt);
    EXPECT_EQ(attributeOutcome("BuildableReference", "BlueprintName", "App").written, "App");
    const std::string script = "Xcode.IDEStandardExecutionActionsCore.ExecutionActionType.ShellScriptAction";
    EXPECT_EQ(attributeOutcome("ExecutionAction", "ActionType", std::nullopt).written, script);
    EXPECT_EQ(attributeOutcome("ExecutionAction", "ActionType", script).written, script);
}

/// The names of a code table's rows.
template <class Table> std::set<std::string> namesOf(const Table& table) {
    std::set<std::string> names;
    for (const auto& row : table)
        names.insert(std::string(row.name));
    return names;
}

// No table of the code holds an attribute the transcription lacks: each element's table has
// exactly the transcribed attributes.
TEST(SchemeAttributeRules, EveryTableHoldsExactlyTheTranscribedAttributes) {
    using namespace loomfile::scheme;
    std::map<std::string, std::set<std::string>, std::less<>> expected;
    for (const Attribute& row : transcribed())
        expected[std::string(row.element)].insert(std::string(row.name));
    std::set<std::string> remote = namesOf(kRunnableAttributes);
    remote.merge(namesOf(kRemoteRunnableAttributes));
    const std::map<std::string, std::set<std::string>, std::less<>> actual = {
        {"BuildableReference", namesOf(kBuildableReferenceAttributes)},
        {"ExecutionAction", namesOf(kExecutionActionAttributes)},
        {"ActionContent", namesOf(kActionContentAttributes)},
        {"BuildAction", namesOf(kBuildActionAttributes)},
        {"BuildActionEntry", namesOf(kBuildActionEntryAttributes)},
        {"BuildableProductRunnable", namesOf(kRunnableAttributes)},
        {"Runnable", namesOf(kRunnableAttributes)},
        {"RemoteRunnable", remote},
        {"PathRunnable", namesOf(kPathRunnableAttributes)},
        {"LaunchAction", namesOf(kLaunchActionAttributes)},
        {"CommandLineArgument", namesOf(kCommandLineArgumentAttributes)},
        {"EnvironmentVariable", namesOf(kEnvironmentVariableAttributes)},
        {"AdditionalOption", namesOf(kAdditionalOptionAttributes)},
        {"LocationScenarioReference", namesOf(kLocationScenarioReferenceAttributes)},
        {"StoreKitConfigurationFileReference", namesOf(kStoreKitConfigurationAttributes)},
        {"ProfileAction", namesOf(kProfileActionAttributes)},
        {"AnalyzeAction", namesOf(kAnalyzeActionAttributes)},
        {"ArchiveAction", namesOf(kArchiveActionAttributes)},
        {"TestAction", namesOf(kTestActionAttributes)},
        {"TestableReference", namesOf(kTestableReferenceAttributes)},
        {"Test", namesOf(kTestItemAttributes)},
        {"TestPlanReference", namesOf(kTestPlanReferenceAttributes)},
    };
    EXPECT_EQ(actual, expected);
}

} // namespace
