// The attribute tables of every scheme element, and the reading of attributes with the scheme's error.
#pragma once

#include "project-file/schemes/actions.h"
#include "project-file/schemes/errors.h"
#include "project-file/schemes/scheme.h"
#include "project-file/schemes/xml_fields.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace loomfile::xmlfields {

// The tests pair these texts with the cases: Style automatic "0", wait "1", custom "2";
// GPUFrameCaptureMode autoEnabled "0", metal "1", openGL "2", disabled "3"; GPUValidationMode
// enabled "0", disabled "1", extended "2". Only exact texts convert, so " 1" or "4" gives no case.
template <> struct EnumTexts<scheme::LaunchAction::Style> {
    static constexpr std::string_view texts[] = {"0", "1", "2"};
};
template <> struct EnumTexts<scheme::LaunchAction::GPUFrameCaptureMode> {
    static constexpr std::string_view texts[] = {"0", "1", "2", "3"};
};
template <> struct EnumTexts<scheme::LaunchAction::GPUValidationMode> {
    static constexpr std::string_view texts[] = {"0", "1", "2"};
};
// Matching is case-sensitive: "KeepNever" converts to no case, and neither does an empty text.
template <> struct EnumTexts<scheme::TestAction::AttachmentLifetime> {
    static constexpr std::string_view texts[] = {"keepAlways", "keepNever"};
};

} // namespace loomfile::xmlfields

namespace loomfile::scheme {

namespace xf = xmlfields;
using xf::appendElement;
using xf::appendList;
using xf::EmptyList;
using xf::readList;

/// Reads a table's attributes; an absent required attribute fails the scheme.
template <class Table, class Owner>
void readAttributes(const Table& table, Owner& owner, const xml::Element& element) {
    // The callback throws on the first absent required attribute the table reaches, so a table's
    // row order decides which missing attribute is reported, as "Property BuildableIdentifier
    // missing" for an entry with no reference.
    xf::read(table, owner, element,
             [](std::string_view name) { throw XCSchemeError::missing(std::string(name)); });
}

// Bools of the scheme files: "YES" or "NO", true exactly for "YES".
inline constexpr xf::Rule kAbsentYes = xf::defaulted("YES");
// Rows with either default read true only for exactly "YES", so "Yes" turns an absent-YES value
// false; both rules write their attribute every time, as the always-written rows of an empty
// LaunchAction show.
inline constexpr xf::Rule kAbsentNo = xf::defaulted("NO");
/// False when absent, written only when true.
inline constexpr xf::Rule kOnlyWhenTrue = xf::onlyWhen("NO", "YES");
/// "askForAppToLaunch": "Yes" also reads as true.
inline constexpr xf::Rule kAskForApp = xf::optional().withWords({"YES", "NO", "Yes"});

/// The blueprint of a reference is private; its row is hand-written here.
struct BuildableReferenceRows {
    // Stores the text exactly as read in the private member and ignores the rule.
    static void readBlueprint(BuildableReference& owner, std::string_view text, const xf::Rule&) {
        owner.blueprintText_ = std::string(text);
    }
    static std::optional<std::string_view> blueprintText(const BuildableReference& owner, const xf::Rule&);
    // Blueprints compare in operator== itself, with their kinds.
    static bool blueprintEqual(const BuildableReference&, const BuildableReference&) { return true; }
};

// "BlueprintName" is read before "ReferencedContainer" so that the first missing attribute is
// reported in the order BuildableIdentifier, BuildableName, ReferencedContainer.
inline constexpr xf::Attribute<BuildableReference> kBuildableReferenceAttributes[] = {
    xf::field<&BuildableReference::buildableIdentifier>("BuildableIdentifier", xf::required().notCompared()),
    xf::custom<BuildableReference>(
        "BlueprintIdentifier", xf::optional(), &BuildableReferenceRows::readBlueprint,
        &BuildableReferenceRows::blueprintText, &BuildableReferenceRows::blueprintEqual),
    xf::field<&BuildableReference::buildableName>("BuildableName", xf::required()),
    xf::field<&BuildableReference::blueprintName>("BlueprintName", xf::optional()),
    xf::field<&BuildableReference::referencedContainer>("ReferencedContainer", xf::required()),
};

// An execution action without "ActionType" reads as the shell-script type; like the other
// defaulted rows it is written even when it holds that default.
inline constexpr xf::Attribute<ExecutionAction> kExecutionActionAttributes[] = {
    xf::field<&ExecutionAction::actionType>("ActionType", xf::defaulted(kShellScriptActionType)),
};
/// The attributes of an execution action's "ActionContent" child.
inline constexpr xf::Attribute<ExecutionAction> kActionContentAttributes[] = {
    xf::field<&ExecutionAction::title>("title", xf::defaulted("Run Script")),
    xf::field<&ExecutionAction::scriptText>("scriptText", xf::defaulted("")),
    xf::field<&ExecutionAction::shellToInvoke>("shellToInvoke", xf::optional().notCompared()),
};

// A runnable's debugging mode reads "0" when absent.
inline constexpr xf::Attribute<Runnable> kRunnableAttributes[] = {
    xf::field<&Runnable::runnableDebuggingMode>("runnableDebuggingMode", xf::defaulted("0")),
};
// The remote form reads an absent BundleIdentifier as empty text and leaves RemotePath unset.
inline constexpr xf::Attribute<Runnable> kRemoteRunnableAttributes[] = {
    xf::field<&Runnable::bundleIdentifier>("BundleIdentifier", xf::defaulted("")),
    xf::field<&Runnable::remotePath>("RemotePath", xf::optional()),
};

// PathRunnable has its own debugging-mode row with the same "0" default, beside a FilePath that
// reads empty when absent.
inline constexpr xf::Attribute<PathRunnable> kPathRunnableAttributes[] = {
    xf::field<&PathRunnable::runnableDebuggingMode>("runnableDebuggingMode", xf::defaulted("0")),
    xf::field<&PathRunnable::filePath>("FilePath", xf::defaulted("")),
};

// Both attributes are required, so an argument line without "isEnabled" fails the whole read
// instead of defaulting.
inline constexpr xf::Attribute<CommandLineArguments::CommandLineArgument> kCommandLineArgumentAttributes[] = {
    xf::field<&CommandLineArguments::CommandLineArgument::name>("argument", xf::required()),
    xf::field<&CommandLineArguments::CommandLineArgument::enabled>("isEnabled", xf::required()),
};

inline constexpr xf::Attribute<EnvironmentVariable> kEnvironmentVariableAttributes[] = {
    xf::field<&EnvironmentVariable::variable>("key", xf::required()),
    xf::field<&EnvironmentVariable::value>("value", xf::required()),
    xf::field<&EnvironmentVariable::enabled>("isEnabled", xf::required()),
};

// Unlike a variable's, an option's "isEnabled" may be left out and then reads as "NO".
inline constexpr xf::Attribute<AdditionalOption> kAdditionalOptionAttributes[] = {
    xf::field<&AdditionalOption::key>("key", xf::required()),
    xf::field<&AdditionalOption::value>("value", xf::required()),
    xf::field<&AdditionalOption::isEnabled>("isEnabled", kAbsentNo),
};

inline constexpr xf::Attribute<LocationScenarioReference> kLocationScenarioReferenceAttributes[] = {
    xf::field<&LocationScenarioReference::identifier>("identifier", xf::required()),
    xf::field<&LocationScenarioReference::referenceType>("referenceType", xf::required()),
};

inline constexpr xf::Attribute<StoreKitConfigurationFileReference> kStoreKitConfigurationAttributes[] = {
    xf::field<&StoreKitConfigurationFileReference::identifier>("identifier", xf::required()),
};

inline constexpr xf::Attribute<TestItem> kTestItemAttributes[] = {
    xf::field<&TestItem::identifier>("Identifier", xf::required()),
};

// A plan is default only for exactly "YES": default='yes' reads as false. Though "reference" is
// listed first, the layout writes "default" before it, so written order is not row order.
inline constexpr xf::Attribute<TestPlanReference> kTestPlanReferenceAttributes[] = {
    xf::field<&TestPlanReference::reference>("reference", xf::required()),
    xf::field<&TestPlanReference::isDefault>("default", kOnlyWhenTrue),
};

// Written in the order skipped, parallelizable, testExecutionOrdering, useTestSelectionWhitelist,
// the middle two only when true; an ordering of "Random" is not the word "random" and reads as
// false.
inline constexpr xf::Attribute<TestableReference> kTestableReferenceAttributes[] = {
    xf::field<&TestableReference::skipped>("skipped", kAbsentNo),
    xf::field<&TestableReference::parallelizable>("parallelizable", kOnlyWhenTrue),
    // "random" or nothing.
    xf::field<&TestableReference::randomExecutionOrdering>(
        "testExecutionOrdering", xf::onlyWhen("", "random").withWords({"random", ""})),
    // Absent reads as a set false, so that it is written back.
    xf::field<&TestableReference::useTestSelectionWhitelist>("useTestSelectionWhitelist", kAbsentNo),
};

/// The five build-for attributes of an entry, hand-written because they make one list.
struct BuildForRows {
    using Entry = BuildAction::Entry;
    // Absent rows reach this with their "YES" default, so an entry without attributes is built for
    // all five; any other text drops the case. Cases enter in row order whatever the file's order:
    // buildForProfiling "NO" and buildForRunning "Yes" leave testing, archiving, analyzing.
    template <Entry::BuildFor Case> static void read(Entry& entry, std::string_view text, const xf::Rule&) {
        if (text == "YES")
            entry.buildFor.push_back(Case);
    }
    // "YES" is written when the case is anywhere in the list, so the written attributes lose the
    // list's order; a list read back always comes in row order and can compare unequal to one
    // built in another order.
    template <Entry::BuildFor Case>
    static std::optional<std::string_view> text(const Entry& entry, const xf::Rule&) {
        const bool built =
            std::find(entry.buildFor.begin(), entry.buildFor.end(), Case) != entry.buildFor.end();
        return built ? std::string_view("YES") : std::string_view("NO");
    }
    // The list compares as a whole, in order, in Entry's operator==.
    static bool equal(const Entry&, const Entry&) { return true; }
    // Every build-for row shares the absent-YES rule and differs only in its case and name.
    template <Entry::BuildFor Case> static constexpr xf::Attribute<Entry> row(std::string_view name) {
        return xf::custom<Entry>(name, kAbsentYes, &read<Case>, &text<Case>, &equal);
    }
};

// This row order is both the order of the written attributes and the order in which read cases
// enter buildFor.
inline constexpr xf::Attribute<BuildAction::Entry> kBuildActionEntryAttributes[] = {
    BuildForRows::row<BuildAction::Entry::BuildFor::testing>("buildForTesting"),
    BuildForRows::row<BuildAction::Entry::BuildFor::running>("buildForRunning"),
    BuildForRows::row<BuildAction::Entry::BuildFor::profiling>("buildForProfiling"),
    BuildForRows::row<BuildAction::Entry::BuildFor::archiving>("buildForArchiving"),
    BuildForRows::row<BuildAction::Entry::BuildFor::analyzing>("buildForAnalyzing"),
};

// The two build flags read true when absent and are always written; runPostActionsOnFailure stays
// unset when absent and is then not written.
inline constexpr xf::Attribute<BuildAction> kBuildActionAttributes[] = {
    xf::field<&BuildAction::parallelizeBuild>("parallelizeBuildables", kAbsentYes),
    xf::field<&BuildAction::buildImplicitDependencies>("buildImplicitDependencies", kAbsentYes),
    xf::field<&BuildAction::runPostActionsOnFailure>("runPostActionsOnFailure", xf::optional()),
};

// A default action writes only the first four rows. userAttachmentLifetime is written only as
// "keepAlways", so a read "keepNever" is lost on writing, while systemAttachmentLifetime keeps
// either value; onlyGenerateCoverageForSpecifiedTargets takes no part in equality.
inline constexpr xf::Attribute<TestAction> kTestActionAttributes[] = {
    xf::field<&TestAction::buildConfiguration>("buildConfiguration", xf::defaulted("Debug")),
    xf::field<&TestAction::selectedDebuggerIdentifier>("selectedDebuggerIdentifier",
                                                       xf::defaulted(kDefaultDebugger)),
    xf::field<&TestAction::selectedLauncherIdentifier>("selectedLauncherIdentifier",
                                                       xf::defaulted(kDefaultLauncher)),
    xf::field<&TestAction::shouldUseLaunchSchemeArgsEnv>("shouldUseLaunchSchemeArgsEnv", kAbsentYes),
    xf::field<&TestAction::codeCoverageEnabled>("codeCoverageEnabled", kOnlyWhenTrue),
    xf::field<&TestAction::onlyGenerateCoverageForSpecifiedTargets>("onlyGenerateCoverageForSpecifiedTargets",
                                                                    xf::optional().notCompared()),
    xf::field<&TestAction::enableAddressSanitizer>("enableAddressSanitizer", kOnlyWhenTrue),
    xf::field<&TestAction::enableASanStackUseAfterReturn>("enableASanStackUseAfterReturn", kOnlyWhenTrue),
    xf::field<&TestAction::enableThreadSanitizer>("enableThreadSanitizer", kOnlyWhenTrue),
    xf::field<&TestAction::enableUBSanitizer>("enableUBSanitizer", kOnlyWhenTrue),
    xf::field<&TestAction::disableMainThreadChecker>("disableMainThreadChecker", kOnlyWhenTrue),
    xf::field<&TestAction::language>("language", xf::optional()),
    xf::field<&TestAction::region>("region", xf::optional()),
    xf::field<&TestAction::systemAttachmentLifetime>("systemAttachmentLifetime", xf::optional()),
    xf::field<&TestAction::userAttachmentLifetime>("userAttachmentLifetime",
                                                   xf::optionalOnlyWhen("keepAlways")),
    xf::field<&TestAction::customLLDBInitFile>("customLLDBInitFile", xf::optional()),
};

// A default action writes the nine rows with defaulted, absent-YES or absent-NO rules. The two GPU
// modes are written only when not "0", a launchStyle of "7" is written back as "0", and
// askForAppToLaunch also takes "Yes" as true.
inline constexpr xf::Attribute<LaunchAction> kLaunchActionAttributes[] = {
    xf::field<&LaunchAction::buildConfiguration>("buildConfiguration", xf::defaulted("Debug")),
    xf::field<&LaunchAction::selectedDebuggerIdentifier>("selectedDebuggerIdentifier",
                                                         xf::defaulted(kDefaultDebugger)),
    xf::field<&LaunchAction::selectedLauncherIdentifier>("selectedLauncherIdentifier",
                                                         xf::defaulted(kDefaultLauncher)),
    xf::field<&LaunchAction::launchStyle>("launchStyle", xf::defaulted("0")),
    xf::field<&LaunchAction::askForAppToLaunch>("askForAppToLaunch", kAskForApp),
    xf::field<&LaunchAction::useCustomWorkingDirectory>("useCustomWorkingDirectory", kAbsentNo),
    xf::field<&LaunchAction::ignoresPersistentStateOnLaunch>("ignoresPersistentStateOnLaunch", kAbsentNo),
    xf::field<&LaunchAction::debugDocumentVersioning>("debugDocumentVersioning", kAbsentYes),
    xf::field<&LaunchAction::debugServiceExtension>(
        "debugServiceExtension", xf::defaulted(LaunchAction::defaultDebugServiceExtension)),
    xf::field<&LaunchAction::allowLocationSimulation>("allowLocationSimulation", kAbsentYes),
    xf::field<&LaunchAction::enableGPUFrameCaptureMode>("enableGPUFrameCaptureMode", xf::unlessDefault("0")),
    xf::field<&LaunchAction::enableGPUValidationMode>("enableGPUValidationMode", xf::unlessDefault("0")),
    xf::field<&LaunchAction::enableAddressSanitizer>("enableAddressSanitizer", kOnlyWhenTrue),
    xf::field<&LaunchAction::enableASanStackUseAfterReturn>("enableASanStackUseAfterReturn", kOnlyWhenTrue),
    xf::field<&LaunchAction::enableThreadSanitizer>("enableThreadSanitizer", kOnlyWhenTrue),
    xf::field<&LaunchAction::stopOnEveryThreadSanitizerIssue>("stopOnEveryThreadSanitizerIssue",
                                                              kOnlyWhenTrue),
    xf::field<&LaunchAction::enableUBSanitizer>("enableUBSanitizer", kOnlyWhenTrue),
    xf::field<&LaunchAction::stopOnEveryUBSanitizerIssue>("stopOnEveryUBSanitizerIssue", kOnlyWhenTrue),
    xf::field<&LaunchAction::disableMainThreadChecker>("disableMainThreadChecker", kOnlyWhenTrue),
    xf::field<&LaunchAction::disablePerformanceAntipatternChecker>("disablePerformanceAntipatternChecker",
                                                                   kOnlyWhenTrue),
    xf::field<&LaunchAction::stopOnEveryMainThreadCheckerIssue>("stopOnEveryMainThreadCheckerIssue",
                                                                kOnlyWhenTrue),
    xf::field<&LaunchAction::language>("language", xf::optional()),
    xf::field<&LaunchAction::region>("region", xf::optional()),
    xf::field<&LaunchAction::launchAutomaticallySubstyle>("launchAutomaticallySubstyle", xf::optional()),
    xf::field<&LaunchAction::customLaunchCommand>("customLaunchCommand", xf::optional()),
    xf::field<&LaunchAction::customLLDBInitFile>("customLLDBInitFile", xf::optional()),
    xf::field<&LaunchAction::customWorkingDirectory>("customWorkingDirectory", xf::optional()),
};

// Here ignoresPersistentStateOnLaunch is written only when true, while LaunchAction writes it
// always; a default action writes five attributes, savedToolIdentifier among them as empty text.
inline constexpr xf::Attribute<ProfileAction> kProfileActionAttributes[] = {
    xf::field<&ProfileAction::buildConfiguration>("buildConfiguration", xf::defaulted("Release")),
    xf::field<&ProfileAction::shouldUseLaunchSchemeArgsEnv>("shouldUseLaunchSchemeArgsEnv", kAbsentYes),
    xf::field<&ProfileAction::savedToolIdentifier>("savedToolIdentifier", xf::defaulted("")),
    xf::field<&ProfileAction::useCustomWorkingDirectory>("useCustomWorkingDirectory", kAbsentNo),
    xf::field<&ProfileAction::debugDocumentVersioning>("debugDocumentVersioning", kAbsentYes),
    xf::field<&ProfileAction::askForAppToLaunch>("askForAppToLaunch", kAskForApp),
    xf::field<&ProfileAction::ignoresPersistentStateOnLaunch>("ignoresPersistentStateOnLaunch",
                                                              kOnlyWhenTrue),
    // Written "No" when false; only exactly "No" reads as false.
    xf::field<&ProfileAction::enableTestabilityWhenProfilingTests>(
        "enableTestabilityWhenProfilingTests",
        xf::onlyWhen("YES", "No").withWords({"YES", "No", {}, /*trueUnlessFalseText=*/true})),
    xf::field<&ProfileAction::launchAutomaticallySubstyle>("launchAutomaticallySubstyle", xf::optional()),
    xf::field<&ProfileAction::customWorkingDirectory>("customWorkingDirectory", xf::optional()),
};

// Analysis reads "Debug" when the configuration is absent, while archiving below reads "Release".
inline constexpr xf::Attribute<AnalyzeAction> kAnalyzeActionAttributes[] = {
    xf::field<&AnalyzeAction::buildConfiguration>("buildConfiguration", xf::defaulted("Debug")),
};

// revealArchiveInOrganizer reads "Yes" as false and is written "NO"; the layout places
// customArchiveName before it, not in row order.
inline constexpr xf::Attribute<ArchiveAction> kArchiveActionAttributes[] = {
    xf::field<&ArchiveAction::buildConfiguration>("buildConfiguration", xf::defaulted("Release")),
    xf::field<&ArchiveAction::revealArchiveInOrganizer>("revealArchiveInOrganizer", kAbsentYes),
    xf::field<&ArchiveAction::customArchiveName>("customArchiveName", xf::optional()),
};

// All three scheme attributes stay unset when absent and are then not written.
inline constexpr xf::Attribute<XCScheme> kSchemeAttributes[] = {
    xf::field<&XCScheme::lastUpgradeVersion>("LastUpgradeVersion", xf::optional()),
    xf::field<&XCScheme::version>("version", xf::optional()),
    xf::field<&XCScheme::wasCreatedForAppExtension>("wasCreatedForAppExtension", xf::optional()),
};

} // namespace loomfile::scheme
