// Reading, writing and equality of the six scheme actions, driven by their attribute tables.
#include "project-file/schemes/actions.h"

#include "project-file/schemes/tables.h"

namespace loomfile::scheme {

namespace {

// "MacroExpansion" holding a buildable reference; a present reference with a fault fails the read.
std::optional<BuildableReference> macroExpansion(const xml::Element& action) {
    // Looks up the reference two levels down and tests it before reading, so an action with no
    // macro expansion gets an empty optional instead of a fault.
    const xml::Element reference = action.child("MacroExpansion").child("BuildableReference");
    if (!reference)
        return std::nullopt;
    // The constructor reads the found element; any error it raises propagates to the caller and
    // aborts reading the whole action.
    return BuildableReference(reference);
}

// Mirrors macroExpansion on the write side: the "MacroExpansion" wrapper is appended only when a
// reference is set, so no empty wrapper is written and a read-then-write round trip keeps the same
// shape.
void appendMacroExpansion(const std::optional<BuildableReference>& reference, const xml::Element& action) {
    if (reference)
        reference->makeElement(action.append("MacroExpansion"));
}

// The runnable of a launch or profile action: the first "BuildableProductRunnable", else the first
// "RemoteRunnable".
std::optional<Runnable> runnable(const xml::Element& action) {
    // The product runnable is tried first; if an action holds both kinds, the "RemoteRunnable"
    // element is ignored and is dropped on the next write.
    if (const xml::Element product = action.child("BuildableProductRunnable"))
        return BuildableProductRunnable(product);
    if (const xml::Element remote = action.child("RemoteRunnable"))
        return RemoteRunnable(remote);
    return std::nullopt;
}

// An absent element yields nullopt, so "not present" stays distinct from present-but-empty
// arguments when the action is written back.
std::optional<CommandLineArguments> commandLineArguments(const xml::Element& action) {
    if (const xml::Element arguments = action.child("CommandLineArguments"))
        return CommandLineArguments(arguments);
    return std::nullopt;
}

// Same absent-versus-present split as commandLineArguments: a present "EnvironmentVariables"
// element gives a vector even if it has no children, and appendEnvironmentVariables then writes it
// back.
std::optional<std::vector<EnvironmentVariable>> environmentVariables(const xml::Element& action) {
    if (const xml::Element variables = action.child("EnvironmentVariables"))
        return EnvironmentVariable::list(variables);
    return std::nullopt;
}

// Generic writer for optional child elements: nothing is written when unset; T only needs a
// makeElement taking the parent.
template <class T> void appendIfSet(const std::optional<T>& value, const xml::Element& parent) {
    if (value)
        value->makeElement(parent);
}

// nullopt writes nothing, while a set vector, even an empty one, goes through appendList with
// EmptyList::written, unlike the additionalOptions and codeCoverageTargets lists, which use
// appendList's default.
void appendEnvironmentVariables(const std::optional<std::vector<EnvironmentVariable>>& variables,
                                const xml::Element& parent) {
    if (variables)
        appendList(*variables, "EnvironmentVariables", parent, EmptyList::written);
}

} // namespace

// Build action.

std::vector<BuildAction::Entry::BuildFor>& BuildAction::Entry::defaultBuildFor() {
    // Function-local static, built once on first call. It is returned by non-const reference, so
    // every caller shares this one vector and any change made through it is seen by all later
    // callers.
    static std::vector<BuildFor> value{BuildFor::running, BuildFor::testing, BuildFor::archiving,
                                       BuildFor::analyzing};
    return value;
}

// Shared static like defaultBuildFor, with three cases instead of four (no running).
std::vector<BuildAction::Entry::BuildFor>& BuildAction::Entry::indexing() {
    static std::vector<BuildFor> value{BuildFor::testing, BuildFor::analyzing, BuildFor::archiving};
    return value;
}

// Shared static like defaultBuildFor, holding only the testing and analyzing cases.
std::vector<BuildAction::Entry::BuildFor>& BuildAction::Entry::testOnly() {
    static std::vector<BuildFor> value{BuildFor::testing, BuildFor::analyzing};
    return value;
}

// Builds an entry in code; both the reference and the cases are moved in, and the test-plan fields
// keep their default values.
BuildAction::Entry::Entry(std::optional<BuildableReference> reference, std::vector<BuildFor> cases)
    : buildableReference(std::move(reference)), buildFor(std::move(cases)) {}

// Table-driven attributes are read first, then the child elements; the order of the child reads
// below matters only for deciding whether the reference is required.
BuildAction::Entry::Entry(const xml::Element& xmlElement) {
    readAttributes(kBuildActionEntryAttributes, *this, xmlElement);
    // Fetched now but read only after both test-plan checks, since whether a missing reference is
    // an error depends on them.
    const xml::Element reference = xmlElement.child("BuildableReference");
    // Only presence is recorded; the element's contents are not read, and makeElement writes it
    // back as an empty element.
    autocreatedTestPlanReference = xmlElement.child("AutocreatedTestPlanReference").found();
    // Read whenever present, independent of the autocreated flag. Example: no "BuildableReference"
    // but a "TestPlanReference" leaves buildableReference empty; with neither plan nor reference,
    // the constructor below is given the absent element and fails.
    if (const xml::Element plan = xmlElement.child("TestPlanReference"))
        testPlanReference = TestPlanReference(plan);
    // An entry of a test plan (the one the IDE creates by itself, or a test-plan file) names no
    // buildable; any other entry must (an absent reference fails with its missing
    // "BuildableIdentifier").
    if (reference || (!autocreatedTestPlanReference && !testPlanReference))
        buildableReference = BuildableReference(reference);
}

// Attributes come from the same table the reader uses. Children are written in a fixed order:
// autocreated marker, test plan, then buildable reference.
xml::Element BuildAction::Entry::makeElement(const xml::Element& parent) const {
    const xml::Element element =
        appendElement(parent, "BuildActionEntry", kBuildActionEntryAttributes, *this);
    // Written empty because the reader checks only whether this element is found.
    if (autocreatedTestPlanReference)
        element.append("AutocreatedTestPlanReference");
    appendIfSet(testPlanReference, element);
    appendIfSet(buildableReference, element);
    return element;
}

// Compares the four fields directly rather than through xf::equal. buildFor is compared as an
// ordered vector, so the same cases in a different order make two entries unequal.
bool operator==(const BuildAction::Entry& a, const BuildAction::Entry& b) {
    return a.buildableReference == b.buildableReference && a.buildFor == b.buildFor &&
           a.autocreatedTestPlanReference == b.autocreatedTestPlanReference &&
           a.testPlanReference == b.testPlanReference;
}

// runPostActionsOnFailure is optional, so "not stated" (nullopt) stays distinct from an explicit
// false.
BuildAction::BuildAction(std::vector<Entry> entries, std::vector<ExecutionAction> pre,
                         std::vector<ExecutionAction> post, bool parallelize, bool implicitDependencies,
                         std::optional<bool> postActionsOnFailure)
    : SerialAction{std::move(pre), std::move(post)}, buildActionEntries(std::move(entries)),
      parallelizeBuild(parallelize), buildImplicitDependencies(implicitDependencies),
      runPostActionsOnFailure(postActionsOnFailure) {}

// Attributes first, then the entries under "BuildActionEntries", then the pre- and post-actions
// through the SerialAction base.
BuildAction::BuildAction(const xml::Element& xmlElement) {
    readAttributes(kBuildActionAttributes, *this, xmlElement);
    buildActionEntries = readList<Entry>(xmlElement.child("BuildActionEntries"), "BuildActionEntry");
    readSerialActions(xmlElement);
}

// Returns a new action and leaves this one unchanged. Only the entries and parallelizeBuild carry
// over; pre- and post-actions are dropped, buildImplicitDependencies is always false, and
// runPostActionsOnFailure takes the constructor's default.
BuildAction BuildAction::add(Entry buildActionEntry) const {
    std::vector<Entry> entries = buildActionEntries;
    entries.push_back(std::move(buildActionEntry));
    return BuildAction(std::move(entries), {}, {}, parallelizeBuild, /*buildImplicitDependencies=*/false);
}

// Serial actions are written before the entries list; the entries container is always written,
// even when empty.
xml::Element BuildAction::makeElement(const xml::Element& parent) const {
    const xml::Element element = appendElement(parent, "BuildAction", kBuildActionAttributes, *this);
    appendSerialActions(element);
    appendList(buildActionEntries, "BuildActionEntries", element, EmptyList::written);
    return element;
}

// Compares the SerialAction base (pre- and post-actions), then the entries in order, then every
// attribute listed in kBuildActionAttributes.
bool operator==(const BuildAction& a, const BuildAction& b) {
    return static_cast<const SerialAction&>(a) == static_cast<const SerialAction&>(b) &&
           a.buildActionEntries == b.buildActionEntries && xf::equal(kBuildActionAttributes, a, b);
}

// Test action.

TestAction::TestAction(std::string buildConfiguration_, std::optional<BuildableReference> macroExpansion_,
                       std::vector<TestableReference> testables_,
                       std::optional<std::vector<TestPlanReference>> testPlans_,
                       std::vector<ExecutionAction> preActions_, std::vector<ExecutionAction> postActions_,
                       std::string selectedDebuggerIdentifier_, std::string selectedLauncherIdentifier_,
                       bool shouldUseLaunchSchemeArgsEnv_, bool codeCoverageEnabled_,
                       std::vector<BuildableReference> codeCoverageTargets_,
                       std::optional<bool> onlyGenerateCoverageForSpecifiedTargets_,
                       bool enableAddressSanitizer_, bool enableASanStackUseAfterReturn_,
                       bool enableThreadSanitizer_, bool enableUBSanitizer_, bool disableMainThreadChecker_,
                       std::vector<AdditionalOption> additionalOptions_,
                       std::optional<CommandLineArguments> commandlineArguments_,
                       std::optional<std::vector<EnvironmentVariable>> environmentVariables_,
                       std::optional<std::string> language_, std::optional<std::string> region_,
                       std::optional<AttachmentLifetime> systemAttachmentLifetime_,
                       std::optional<AttachmentLifetime> userAttachmentLifetime_,
                       std::optional<std::string> customLLDBInitFile_)
    : SerialAction{std::move(preActions_), std::move(postActions_)}, testables(std::move(testables_)),
      testPlans(std::move(testPlans_)), codeCoverageTargets(std::move(codeCoverageTargets_)),
      buildConfiguration(std::move(buildConfiguration_)),
      selectedDebuggerIdentifier(std::move(selectedDebuggerIdentifier_)),
      selectedLauncherIdentifier(std::move(selectedLauncherIdentifier_)),
      shouldUseLaunchSchemeArgsEnv(shouldUseLaunchSchemeArgsEnv_), codeCoverageEnabled(codeCoverageEnabled_),
      onlyGenerateCoverageForSpecifiedTargets(onlyGenerateCoverageForSpecifiedTargets_),
      enableAddressSanitizer(enableAddressSanitizer_),
      enableASanStackUseAfterReturn(enableASanStackUseAfterReturn_),
      enableThreadSanitizer(enableThreadSanitizer_), enableUBSanitizer(enableUBSanitizer_),
      disableMainThreadChecker(disableMainThreadChecker_), macroExpansion(std::move(macroExpansion_)),
      additionalOptions(std::move(additionalOptions_)),
      commandlineArguments(std::move(commandlineArguments_)),
      environmentVariables(std::move(environmentVariables_)), language(std::move(language_)),
      region(std::move(region_)), systemAttachmentLifetime(systemAttachmentLifetime_),
      userAttachmentLifetime(userAttachmentLifetime_), customLLDBInitFile(std::move(customLLDBInitFile_)) {}

// Reads attributes, then each child collection, then the serial actions last, as the other actions
// do.
TestAction::TestAction(const xml::Element& xmlElement) {
    readAttributes(kTestActionAttributes, *this, xmlElement);
    testables = readList<TestableReference>(xmlElement.child("Testables"), "TestableReference");
    // Read into a local first: zero "TestPlanReference" children (or no "TestPlans" element) leave
    // testPlans as nullopt, so makeElement then writes no "TestPlans" container for that action.
    std::vector<TestPlanReference> plans =
        readList<TestPlanReference>(xmlElement.child("TestPlans"), "TestPlanReference");
    if (!plans.empty())
        testPlans = std::move(plans);
    codeCoverageTargets =
        readList<BuildableReference>(xmlElement.child("CodeCoverageTargets"), "BuildableReference");
    // Qualified because the member macroExpansion hides the free function of the same name inside
    // this constructor; commandLineArguments below differs from its member only in case, so it
    // needs no qualifier.
    macroExpansion = scheme::macroExpansion(xmlElement);
    additionalOptions = readList<AdditionalOption>(xmlElement.child("AdditionalOptions"), "AdditionalOption");
    commandlineArguments = commandLineArguments(xmlElement);
    // Qualified for the same reason as macroExpansion: the member environmentVariables hides the
    // helper.
    environmentVariables = scheme::environmentVariables(xmlElement);
    readSerialActions(xmlElement);
}

// The child order is test plans, macro expansion, testables, arguments, environment, additional
// options, coverage targets; the reader looks children up by name, so this order only shapes the
// output.
xml::Element TestAction::makeElement(const xml::Element& parent) const {
    const xml::Element element = appendElement(parent, "TestAction", kTestActionAttributes, *this);
    appendSerialActions(element);
    // Only a set optional writes the container; a set but empty vector still writes an empty
    // "TestPlans" with EmptyList::written.
    if (testPlans)
        appendList(*testPlans, "TestPlans", element, EmptyList::written);
    appendMacroExpansion(macroExpansion, element);
    appendList(testables, "Testables", element, EmptyList::written);
    appendIfSet(commandlineArguments, element);
    appendEnvironmentVariables(environmentVariables, element);
    // These two lists use appendList's default empty-list handling, unlike Testables just above,
    // which passes EmptyList::written.
    appendList(additionalOptions, "AdditionalOptions", element);
    appendList(codeCoverageTargets, "CodeCoverageTargets", element);
    return element;
}

// The serial actions take no part: the test action is the one action that skips them.
bool operator==(const TestAction& a, const TestAction& b) {
    // testPlans is compared as an optional, so nullopt and a present empty vector (possible only
    // through the code constructor) count as different.
    return a.testables == b.testables && a.testPlans == b.testPlans &&
           xf::equal(kTestActionAttributes, a, b) && a.macroExpansion == b.macroExpansion &&
           a.additionalOptions == b.additionalOptions && a.commandlineArguments == b.commandlineArguments &&
           a.environmentVariables == b.environmentVariables && a.codeCoverageTargets == b.codeCoverageTargets;
}

// Launch action.

LaunchAction::LaunchAction(
    std::optional<Runnable> runnable_, std::string buildConfiguration_,
    std::vector<ExecutionAction> preActions_, std::vector<ExecutionAction> postActions_,
    std::optional<BuildableReference> macroExpansion_, std::string selectedDebuggerIdentifier_,
    std::string selectedLauncherIdentifier_, Style launchStyle_, std::optional<bool> askForAppToLaunch_,
    std::optional<PathRunnable> pathRunnable_, std::optional<std::string> customWorkingDirectory_,
    bool useCustomWorkingDirectory_, bool ignoresPersistentStateOnLaunch_, bool debugDocumentVersioning_,
    std::string debugServiceExtension_, bool allowLocationSimulation_,
    std::optional<LocationScenarioReference> locationScenarioReference_,
    GPUFrameCaptureMode enableGPUFrameCaptureMode_, GPUValidationMode enableGPUValidationMode_,
    bool enableAddressSanitizer_, bool enableASanStackUseAfterReturn_, bool enableThreadSanitizer_,
    bool stopOnEveryThreadSanitizerIssue_, bool enableUBSanitizer_, bool stopOnEveryUBSanitizerIssue_,
    bool disableMainThreadChecker_, bool disablePerformanceAntipatternChecker_,
    bool stopOnEveryMainThreadCheckerIssue_, std::vector<AdditionalOption> additionalOptions_,
    std::optional<CommandLineArguments> commandlineArguments_,
    std::optional<std::vector<EnvironmentVariable>> environmentVariables_,
    std::optional<std::string> language_, std::optional<std::string> region_,
    std::optional<std::string> launchAutomaticallySubstyle_,
    std::optional<StoreKitConfigurationFileReference> storeKitConfigurationFileReference_,
    std::optional<std::string> customLaunchCommand_, std::optional<std::string> customLLDBInitFile_)
    : SerialAction{std::move(preActions_), std::move(postActions_)}, runnable(std::move(runnable_)),
      macroExpansion(std::move(macroExpansion_)),
      selectedDebuggerIdentifier(std::move(selectedDebuggerIdentifier_)),
      selectedLauncherIdentifier(std::move(selectedLauncherIdentifier_)),
      buildConfiguration(std::move(buildConfiguration_)), launchStyle(launchStyle_),
      askForAppToLaunch(askForAppToLaunch_), pathRunnable(std::move(pathRunnable_)),
      customWorkingDirectory(std::move(customWorkingDirectory_)),
      useCustomWorkingDirectory(useCustomWorkingDirectory_),
      ignoresPersistentStateOnLaunch(ignoresPersistentStateOnLaunch_),
      debugDocumentVersioning(debugDocumentVersioning_),
      debugServiceExtension(std::move(debugServiceExtension_)),
      allowLocationSimulation(allowLocationSimulation_),
      locationScenarioReference(std::move(locationScenarioReference_)),
      enableGPUFrameCaptureMode(enableGPUFrameCaptureMode_),
      enableGPUValidationMode(enableGPUValidationMode_), enableAddressSanitizer(enableAddressSanitizer_),
      enableASanStackUseAfterReturn(enableASanStackUseAfterReturn_),
      enableThreadSanitizer(enableThreadSanitizer_),
      stopOnEveryThreadSanitizerIssue(stopOnEveryThreadSanitizerIssue_),
      enableUBSanitizer(enableUBSanitizer_), stopOnEveryUBSanitizerIssue(stopOnEveryUBSanitizerIssue_),
      disableMainThreadChecker(disableMainThreadChecker_),
      disablePerformanceAntipatternChecker(disablePerformanceAntipatternChecker_),
      stopOnEveryMainThreadCheckerIssue(stopOnEveryMainThreadCheckerIssue_),
      additionalOptions(std::move(additionalOptions_)),
      commandlineArguments(std::move(commandlineArguments_)),
      environmentVariables(std::move(environmentVariables_)), language(std::move(language_)),
      region(std::move(region_)), launchAutomaticallySubstyle(std::move(launchAutomaticallySubstyle_)),
      storeKitConfigurationFileReference(std::move(storeKitConfigurationFileReference_)),
      customLaunchCommand(std::move(customLaunchCommand_)),
      customLLDBInitFile(std::move(customLLDBInitFile_)) {}

// The runnable and the path runnable are read independently, so both may be set at once; each
// optional child stays nullopt when its element is absent.
LaunchAction::LaunchAction(const xml::Element& xmlElement) {
    readAttributes(kLaunchActionAttributes, *this, xmlElement);
    // Qualified because the member runnable hides the free helper in this scope.
    runnable = scheme::runnable(xmlElement);
    if (const xml::Element path = xmlElement.child("PathRunnable"))
        pathRunnable = PathRunnable(path);
    // Qualified for the same reason: the member macroExpansion hides the helper of that name.
    macroExpansion = scheme::macroExpansion(xmlElement);
    if (const xml::Element location = xmlElement.child("LocationScenarioReference"))
        locationScenarioReference = LocationScenarioReference(location);
    additionalOptions = readList<AdditionalOption>(xmlElement.child("AdditionalOptions"), "AdditionalOption");
    commandlineArguments = commandLineArguments(xmlElement);
    environmentVariables = scheme::environmentVariables(xmlElement);
    // Read only when the element is present; otherwise the field keeps its default.
    if (const xml::Element storeKit = xmlElement.child("StoreKitConfigurationFileReference"))
        storeKitConfigurationFileReference = StoreKitConfigurationFileReference(storeKit);
    readSerialActions(xmlElement);
}

// Serial actions first, then each optional child only when set, with additional options last; each
// unset optional writes nothing.
xml::Element LaunchAction::makeElement(const xml::Element& parent) const {
    const xml::Element element = appendElement(parent, "LaunchAction", kLaunchActionAttributes, *this);
    appendSerialActions(element);
    appendIfSet(runnable, element);
    appendIfSet(pathRunnable, element);
    appendIfSet(locationScenarioReference, element);
    appendMacroExpansion(macroExpansion, element);
    appendIfSet(commandlineArguments, element);
    appendEnvironmentVariables(environmentVariables, element);
    appendIfSet(storeKitConfigurationFileReference, element);
    appendList(additionalOptions, "AdditionalOptions", element);
    return element;
}

// Covers the SerialAction base, the attribute table and every child field that the reader fills.
bool operator==(const LaunchAction& a, const LaunchAction& b) {
    return static_cast<const SerialAction&>(a) == static_cast<const SerialAction&>(b) &&
           a.runnable == b.runnable && a.macroExpansion == b.macroExpansion &&
           xf::equal(kLaunchActionAttributes, a, b) && a.pathRunnable == b.pathRunnable &&
           a.locationScenarioReference == b.locationScenarioReference &&
           a.additionalOptions == b.additionalOptions && a.commandlineArguments == b.commandlineArguments &&
           a.environmentVariables == b.environmentVariables &&
           a.storeKitConfigurationFileReference == b.storeKitConfigurationFileReference;
}

// Profile action.

ProfileAction::ProfileAction(
    std::optional<Runnable> runnable_, std::string buildConfiguration_,
    std::vector<ExecutionAction> preActions_, std::vector<ExecutionAction> postActions_,
    std::optional<BuildableReference> macroExpansion_, bool shouldUseLaunchSchemeArgsEnv_,
    std::string savedToolIdentifier_, bool ignoresPersistentStateOnLaunch_,
    std::optional<std::string> customWorkingDirectory_, bool useCustomWorkingDirectory_,
    bool debugDocumentVersioning_, std::optional<bool> askForAppToLaunch_,
    std::optional<CommandLineArguments> commandlineArguments_,
    std::optional<std::vector<EnvironmentVariable>> environmentVariables_,
    bool enableTestabilityWhenProfilingTests_, std::optional<std::string> launchAutomaticallySubstyle_)
    : SerialAction{std::move(preActions_), std::move(postActions_)}, runnable(std::move(runnable_)),
      buildConfiguration(std::move(buildConfiguration_)),
      shouldUseLaunchSchemeArgsEnv(shouldUseLaunchSchemeArgsEnv_),
      savedToolIdentifier(std::move(savedToolIdentifier_)),
      ignoresPersistentStateOnLaunch(ignoresPersistentStateOnLaunch_),
      customWorkingDirectory(std::move(customWorkingDirectory_)),
      useCustomWorkingDirectory(useCustomWorkingDirectory_),
      debugDocumentVersioning(debugDocumentVersioning_), askForAppToLaunch(askForAppToLaunch_),
      commandlineArguments(std::move(commandlineArguments_)),
      environmentVariables(std::move(environmentVariables_)), macroExpansion(std::move(macroExpansion_)),
      enableTestabilityWhenProfilingTests(enableTestabilityWhenProfilingTests_),
      launchAutomaticallySubstyle(std::move(launchAutomaticallySubstyle_)) {}

// Reads fewer children than the launch action: no path runnable, location scenario, StoreKit
// reference or additional options.
ProfileAction::ProfileAction(const xml::Element& xmlElement) {
    readAttributes(kProfileActionAttributes, *this, xmlElement);
    runnable = scheme::runnable(xmlElement);
    macroExpansion = scheme::macroExpansion(xmlElement);
    commandlineArguments = commandLineArguments(xmlElement);
    environmentVariables = scheme::environmentVariables(xmlElement);
    readSerialActions(xmlElement);
}

// Returns a pointer into this object's own optional, valid only while the action lives and
// runnable is not reassigned. It is null both when there is no runnable and when the runnable is a
// remote one.
const Runnable* ProfileAction::buildableProductRunnable() const {
    return runnable && runnable->kind() == Runnable::Kind::buildableProduct ? &*runnable : nullptr;
}

// The macro expansion is written last here, whereas the launch action writes it before the
// arguments.
xml::Element ProfileAction::makeElement(const xml::Element& parent) const {
    const xml::Element element = appendElement(parent, "ProfileAction", kProfileActionAttributes, *this);
    appendSerialActions(element);
    appendIfSet(runnable, element);
    appendIfSet(commandlineArguments, element);
    appendEnvironmentVariables(environmentVariables, element);
    appendMacroExpansion(macroExpansion, element);
    return element;
}

// The attribute table comparison covers the scalar fields; the child optionals are compared
// separately, where nullopt differs from a set value.
bool operator==(const ProfileAction& a, const ProfileAction& b) {
    return static_cast<const SerialAction&>(a) == static_cast<const SerialAction&>(b) &&
           a.runnable == b.runnable && xf::equal(kProfileActionAttributes, a, b) &&
           a.commandlineArguments == b.commandlineArguments &&
           a.environmentVariables == b.environmentVariables && a.macroExpansion == b.macroExpansion;
}

// Analyze and archive actions.

AnalyzeAction::AnalyzeAction(std::string configuration) : buildConfiguration(std::move(configuration)) {}

// The analyze action reads only attributes; it has no serial actions and no children.
AnalyzeAction::AnalyzeAction(const xml::Element& xmlElement) {
    readAttributes(kAnalyzeActionAttributes, *this, xmlElement);
}

// Returns the appended element directly, since there are no children to add.
xml::Element AnalyzeAction::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "AnalyzeAction", kAnalyzeActionAttributes, *this);
}

// Pre- and post-actions go to the SerialAction base; customArchiveName stays nullopt unless a name
// is given.
ArchiveAction::ArchiveAction(std::string configuration, bool reveal, std::optional<std::string> archiveName,
                             std::vector<ExecutionAction> pre, std::vector<ExecutionAction> post)
    : SerialAction{std::move(pre), std::move(post)}, buildConfiguration(std::move(configuration)),
      revealArchiveInOrganizer(reveal), customArchiveName(std::move(archiveName)) {}

// Attributes first, then the pre- and post-actions.
ArchiveAction::ArchiveAction(const xml::Element& xmlElement) {
    readAttributes(kArchiveActionAttributes, *this, xmlElement);
    readSerialActions(xmlElement);
}

// Same shape as the reader: table attributes, then the serial actions.
xml::Element ArchiveAction::makeElement(const xml::Element& parent) const {
    const xml::Element element = appendElement(parent, "ArchiveAction", kArchiveActionAttributes, *this);
    appendSerialActions(element);
    return element;
}

// Compares the serial actions and every attribute in kArchiveActionAttributes.
bool operator==(const ArchiveAction& a, const ArchiveAction& b) {
    return static_cast<const SerialAction&>(a) == static_cast<const SerialAction&>(b) &&
           xf::equal(kArchiveActionAttributes, a, b);
}

// Raw values, from the same texts the tables read and write.

namespace {

// Indexes the texts array by the enum's numeric value, so the value must be one of the enum's
// cases, numbered from zero in the same order as texts.
template <class E> std::string_view rawText(E value) {
    return xf::EnumTexts<E>::texts[static_cast<std::size_t>(value)];
}

// Linear, exact, case-sensitive scan; the first match wins. Example: if the text equals the entry
// at index 2, the result is static_cast<E>(2). Any text not in the array gives nullopt rather than
// a default case.
template <class E> std::optional<E> caseOf(std::string_view text) {
    std::size_t index = 0;
    for (const std::string_view raw : xf::EnumTexts<E>::texts) {
        if (raw == text)
            return static_cast<E>(index);
        ++index;
    }
    return std::nullopt;
}

} // namespace

// Each rawValue overload forwards to rawText, so it returns the same text the attribute tables
// write for that case.
std::string_view rawValue(LaunchAction::Style value) {
    return rawText(value);
}
std::string_view rawValue(LaunchAction::GPUFrameCaptureMode value) {
    return rawText(value);
}
std::string_view rawValue(LaunchAction::GPUValidationMode value) {
    return rawText(value);
}
std::string_view rawValue(TestAction::AttachmentLifetime value) {
    return rawText(value);
}

// Each fromRawValue specialization is the inverse of the matching rawValue. Text the tables would
// not produce gives nullopt.
template <> std::optional<LaunchAction::Style> fromRawValue<LaunchAction::Style>(std::string_view text) {
    return caseOf<LaunchAction::Style>(text);
}
template <>
std::optional<LaunchAction::GPUFrameCaptureMode>
fromRawValue<LaunchAction::GPUFrameCaptureMode>(std::string_view text) {
    return caseOf<LaunchAction::GPUFrameCaptureMode>(text);
}
template <>
std::optional<LaunchAction::GPUValidationMode>
fromRawValue<LaunchAction::GPUValidationMode>(std::string_view text) {
    return caseOf<LaunchAction::GPUValidationMode>(text);
}
template <>
std::optional<TestAction::AttachmentLifetime>
fromRawValue<TestAction::AttachmentLifetime>(std::string_view text) {
    return caseOf<TestAction::AttachmentLifetime>(text);
}

} // namespace loomfile::scheme
