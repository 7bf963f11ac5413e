// Reading, writing and equality of the small scheme elements, driven by their attribute tables.
#include "project-file/schemes/elements.h"

#include "project-file/core/object.h"
#include "project-file/schemes/tables.h"

#include <functional>

namespace loomfile::scheme {

// Buildable references.

BuildableReference::BuildableReference(std::string container, const PBXObject* blueprint,
                                       std::string buildable, std::optional<std::string> blueprintNameText,
                                       std::string identifier)
    : referencedContainer(std::move(container)), buildableName(std::move(buildable)),
      buildableIdentifier(std::move(identifier)), blueprintName(std::move(blueprintNameText)) {
    // A null blueprint pointer leaves both the object reference and the text unset, so
    // `blueprintIdentifier()` yields nothing and the blueprint attribute comes from
    // `blueprintText` as absent.
    if (blueprint)
        setBlueprint(*blueprint);
}

// Keeps the blueprint only as text, with no object reference. `operator==` therefore never matches
// this against a reference built from an object, even when both carry the same identifier text.
BuildableReference::BuildableReference(std::string container, std::optional<std::string> blueprint,
                                       std::string buildable, std::optional<std::string> blueprintNameText,
                                       std::string identifier)
    : referencedContainer(std::move(container)), buildableName(std::move(buildable)),
      buildableIdentifier(std::move(identifier)), blueprintName(std::move(blueprintNameText)),
      blueprintText_(std::move(blueprint)) {}

// Every field, the blueprint text included, is filled from `kBuildableReferenceAttributes`. A
// missing required attribute makes this reader fail, which the testable-reference reader relies
// on.
BuildableReference::BuildableReference(const xml::Element& xmlElement) {
    readAttributes(kBuildableReferenceAttributes, *this, xmlElement);
}

// Serves as the blueprint attribute's accessor for the attribute table; the rule argument is
// ignored. An object reference takes precedence over text. `setBlueprint` clears the text, so
// after it only the object's value is seen.
std::optional<std::string_view> BuildableReferenceRows::blueprintText(const BuildableReference& owner,
                                                                      const xf::Rule&) {
    if (owner.blueprintReference_)
        return std::string_view(owner.blueprintReference_->value());
    if (owner.blueprintText_)
        return std::string_view(*owner.blueprintText_);
    return std::nullopt;
}

// Copies the view into an owned string, because the view points into this reference's own storage.
std::optional<std::string> BuildableReference::blueprintIdentifier() const {
    if (const std::optional<std::string_view> text = BuildableReferenceRows::blueprintText(*this, {}))
        return std::string(*text);
    return std::nullopt;
}

// The text is cleared first, so a reference that once held text and then gets an object compares
// and writes as object-made only.
void BuildableReference::setBlueprint(const PBXObject& object) {
    blueprintText_.reset();
    blueprintReference_ = object.reference();
}

// The blueprint attribute is written through `blueprintText`, so an object-made reference writes
// its object's current value.
xml::Element BuildableReference::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "BuildableReference", kBuildableReferenceAttributes, *this);
}

bool operator==(const BuildableReference& a, const BuildableReference& b) {
    // The table attributes and the identifiers are compared first. For example, a text blueprint
    // "X" against an object whose value is "X" passes this check, but then fails below because
    // only one side holds an object reference.
    if (!xf::equal(kBuildableReferenceAttributes, a, b) || a.blueprintIdentifier() != b.blueprintIdentifier())
        return false;
    // A text blueprint never equals one made from an object, even with the same identifier.
    if (a.blueprintReference_ || b.blueprintReference_)
        return a.blueprintReference_ && b.blueprintReference_ &&
               *a.blueprintReference_ == *b.blueprintReference_;
    // Both sides are text-only here. Two references with no blueprint at all compare equal.
    return a.blueprintText_ == b.blueprintText_;
}

// Mixes field hashes with the common hash-combine step. Only the identifier text is hashed, not
// whether it came from text or an object, so two unequal references may share a hash, which
// hashing permits.
std::size_t BuildableReference::hash() const {
    std::size_t seed = 0;
    const auto combine = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    combine(std::hash<std::string>()(referencedContainer));
    const std::optional<std::string> identifier = blueprintIdentifier();
    // A presence flag goes in first, so an absent identifier (0) and a present empty one (1
    // followed by the empty string's hash) mix differently.
    combine(identifier ? 1 : 0);
    if (identifier)
        combine(std::hash<std::string>()(*identifier));
    combine(std::hash<std::string>()(buildableName));
    combine(std::hash<std::optional<std::string>>()(blueprintName));
    return seed;
}

namespace {

// A reference that stands in the file is read, and its faults are reported; only an absent one is
// left unset (a reference dropped on reading would vanish from the written file).
std::optional<BuildableReference> optionalReference(const xml::Element& element) {
    // Looks for the reference one level below the given element. ExecutionAction passes its
    // EnvironmentBuildable wrapper here, not ActionContent itself.
    const xml::Element child = element.child("BuildableReference");
    if (!child)
        return std::nullopt;
    // Faults raised by the reader propagate out of the enclosing reader unchanged.
    return BuildableReference(child);
}

} // namespace

// Execution actions.

ExecutionAction::ExecutionAction(std::string script, std::string actionTitle,
                                 std::optional<std::string> shell,
                                 std::optional<BuildableReference> environment)
    : title(std::move(actionTitle)), scriptText(std::move(script)), shellToInvoke(std::move(shell)),
      environmentBuildable(std::move(environment)) {}

// Reads the action's own attributes, then ActionContent's, then the optional environment buildable
// nested inside ActionContent.
ExecutionAction::ExecutionAction(const xml::Element& xmlElement) {
    readAttributes(kExecutionActionAttributes, *this, xmlElement);
    const xml::Element actionContent = xmlElement.child("ActionContent");
    readAttributes(kActionContentAttributes, *this, actionContent);
    environmentBuildable = optionalReference(actionContent.child("EnvironmentBuildable"));
    // Shell-script actions keep `content` empty; all their data lives in the table fields.
    if (actionType == kShellScriptActionType)
        return;
    // Any other action type keeps every ActionContent attribute verbatim, including ones the
    // content table also read, so `makeElement` can reproduce them exactly.
    for (const pugi::xml_attribute attribute : actionContent.attributes())
        content.emplace(attribute.name(), attribute.value());
}

xml::Element ExecutionAction::makeElement(const xml::Element& parent) const {
    const xml::Element element = appendElement(parent, "ExecutionAction", kExecutionActionAttributes, *this);
    const xml::Element actionContent = element.append("ActionContent");
    // A shell script is written from its fields; any other action exactly as its content was read,
    // so that it gains no script attributes it never had.
    if (actionType == kShellScriptActionType)
        xf::write(kActionContentAttributes, *this, actionContent);
    // Runs for every type. For a shell-script action read from a file, `content` is empty and adds
    // nothing. For other types it sets the element's attributes from `content`.
    for (const auto& [name, value] : content)
        actionContent.set(name, value);
    // The buildable is written after the attributes, nested in its own EnvironmentBuildable
    // wrapper, mirroring how `optionalReference` reads it.
    if (environmentBuildable)
        environmentBuildable->makeElement(actionContent.append("EnvironmentBuildable"));
    return element;
}

bool operator==(const ExecutionAction& a, const ExecutionAction& b) {
    // Both tables are compared for every action type, and so is the verbatim `content` map. Two
    // non-shell actions that differ only in the raw attributes they kept are therefore unequal.
    return xf::equal(kExecutionActionAttributes, a, b) && xf::equal(kActionContentAttributes, a, b) &&
           a.environmentBuildable == b.environmentBuildable && a.content == b.content;
}

// Serial actions.

void SerialAction::readSerialActions(const xml::Element& xmlElement) {
    // Pre-actions and post-actions live under separate wrappers, and only ExecutionAction children
    // of each are read.
    preActions = readList<ExecutionAction>(xmlElement.child("PreActions"), "ExecutionAction");
    postActions = readList<ExecutionAction>(xmlElement.child("PostActions"), "ExecutionAction");
}

void SerialAction::appendSerialActions(const xml::Element& element) const {
    // Unlike `CommandLineArguments::makeElement`, no `EmptyList::written` flag is passed here.
    appendList(preActions, "PreActions", element);
    appendList(postActions, "PostActions", element);
}

// Runnables.

Runnable::Runnable(BuildableReference reference, std::string mode)
    : runnableDebuggingMode(std::move(mode)), buildableReference(std::move(reference)) {}

// `kind_` is set in the initialiser before any reading, because the remote-only attributes below
// depend on it.
Runnable::Runnable(const xml::Element& xmlElement, Kind kind) : kind_(kind) {
    readAttributes(kRunnableAttributes, *this, xmlElement);
    if (kind_ == Kind::remote)
        readAttributes(kRemoteRunnableAttributes, *this, xmlElement);
    // The buildable reference is optional. Because `optionalReference` is used, a reference that
    // is present but faulty still throws.
    buildableReference = optionalReference(xmlElement);
}

xml::Element Runnable::makeElement(const xml::Element& parent) const {
    // `kNames` is indexed by the kind's numeric value. Its order must match the order of `Kind`'s
    // enumerators, or the element would be written under the wrong name.
    static constexpr std::string_view kNames[] = {"Runnable", "BuildableProductRunnable", "RemoteRunnable"};
    const xml::Element element = parent.append(kNames[static_cast<std::size_t>(kind_)]);
    xf::write(kRunnableAttributes, *this, element);
    if (kind_ == Kind::remote)
        xf::write(kRemoteRunnableAttributes, *this, element);
    if (buildableReference)
        buildableReference->makeElement(element);
    return element;
}

bool operator==(const Runnable& a, const Runnable& b) {
    // Only remote versus non-remote is checked. A plain Runnable and a BuildableProductRunnable
    // with the same attributes and reference compare equal.
    const bool aRemote = a.kind_ == Runnable::Kind::remote;
    if (aRemote != (b.kind_ == Runnable::Kind::remote))
        return false;
    if (aRemote && !xf::equal(kRemoteRunnableAttributes, a, b))
        return false;
    return xf::equal(kRunnableAttributes, a, b) && a.buildableReference == b.buildableReference;
}

// The base member-wise constructor takes no kind, so the kind is set afterwards. Otherwise the
// object would write as a plain Runnable.
BuildableProductRunnable::BuildableProductRunnable(BuildableReference reference, std::string mode)
    : Runnable(std::move(reference), std::move(mode)) {
    kind_ = Kind::buildableProduct;
}

BuildableProductRunnable::BuildableProductRunnable(const xml::Element& xmlElement)
    : Runnable(xmlElement, Kind::buildableProduct) {}

// As above, the kind is set after the base constructor. The bundle identifier and path are the
// fields that `kRemoteRunnableAttributes` reads and writes.
RemoteRunnable::RemoteRunnable(BuildableReference reference, std::string identifier, std::string mode,
                               std::optional<std::string> path)
    : Runnable(std::move(reference), std::move(mode)) {
    kind_ = Kind::remote;
    bundleIdentifier = std::move(identifier);
    remotePath = std::move(path);
}

RemoteRunnable::RemoteRunnable(const xml::Element& xmlElement) : Runnable(xmlElement, Kind::remote) {}

PathRunnable::PathRunnable(std::string path, std::string mode)
    : runnableDebuggingMode(std::move(mode)), filePath(std::move(path)) {}

// A path runnable has no buildable reference or kind; its table covers all of its fields.
PathRunnable::PathRunnable(const xml::Element& xmlElement) {
    readAttributes(kPathRunnableAttributes, *this, xmlElement);
}

xml::Element PathRunnable::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "PathRunnable", kPathRunnableAttributes, *this);
}

// Launch arguments.

CommandLineArguments::CommandLineArgument::CommandLineArgument(const xml::Element& xmlElement) {
    readAttributes(kCommandLineArgumentAttributes, *this, xmlElement);
}

xml::Element CommandLineArguments::CommandLineArgument::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "CommandLineArgument", kCommandLineArgumentAttributes, *this);
}

// Passes no child name, so the children of the CommandLineArguments element itself are read as
// arguments.
CommandLineArguments::CommandLineArguments(const xml::Element& xmlElement)
    : arguments(readList<CommandLineArgument>(xmlElement, {})) {}

xml::Element CommandLineArguments::makeElement(const xml::Element& parent) const {
    // Passes `EmptyList::written`, which the serial-action and test lists do not pass.
    return appendList(arguments, "CommandLineArguments", parent, EmptyList::written);
}

EnvironmentVariable::EnvironmentVariable(const xml::Element& xmlElement) {
    readAttributes(kEnvironmentVariableAttributes, *this, xmlElement);
}

// Offers the same list reading as the arguments, for a caller's EnvironmentVariables element,
// since variables have no wrapper type of their own.
std::vector<EnvironmentVariable> EnvironmentVariable::list(const xml::Element& xmlElement) {
    return readList<EnvironmentVariable>(xmlElement, {});
}

xml::Element EnvironmentVariable::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "EnvironmentVariable", kEnvironmentVariableAttributes, *this);
}

AdditionalOption::AdditionalOption(const xml::Element& xmlElement) {
    readAttributes(kAdditionalOptionAttributes, *this, xmlElement);
}

xml::Element AdditionalOption::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "AdditionalOption", kAdditionalOptionAttributes, *this);
}

LocationScenarioReference::LocationScenarioReference(const xml::Element& xmlElement) {
    readAttributes(kLocationScenarioReferenceAttributes, *this, xmlElement);
}

xml::Element LocationScenarioReference::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "LocationScenarioReference", kLocationScenarioReferenceAttributes, *this);
}

StoreKitConfigurationFileReference::StoreKitConfigurationFileReference(const xml::Element& xmlElement) {
    readAttributes(kStoreKitConfigurationAttributes, *this, xmlElement);
}

xml::Element StoreKitConfigurationFileReference::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "StoreKitConfigurationFileReference", kStoreKitConfigurationAttributes,
                         *this);
}

// Tests and test plans.

TestItem::TestItem(const xml::Element& xmlElement) {
    readAttributes(kTestItemAttributes, *this, xmlElement);
}

xml::Element TestItem::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "Test", kTestItemAttributes, *this);
}

TestPlanReference::TestPlanReference(const xml::Element& xmlElement) {
    readAttributes(kTestPlanReferenceAttributes, *this, xmlElement);
}

xml::Element TestPlanReference::makeElement(const xml::Element& parent) const {
    return appendElement(parent, "TestPlanReference", kTestPlanReferenceAttributes, *this);
}

TestableReference::TestableReference(BuildableReference reference, bool isSkipped, bool isParallelizable,
                                     bool random, std::optional<LocationScenarioReference> location,
                                     std::vector<TestItem> skipped_, std::vector<TestItem> selected,
                                     std::optional<bool> whitelist)
    : skipped(isSkipped), parallelizable(isParallelizable), randomExecutionOrdering(random),
      useTestSelectionWhitelist(whitelist), buildableReference(std::move(reference)),
      locationScenarioReference(std::move(location)), skippedTests(std::move(skipped_)),
      selectedTests(std::move(selected)) {}

// The reference is read first (an absent one fails with its missing "BuildableIdentifier"), then
// the attributes, which cannot fail.
TestableReference::TestableReference(const xml::Element& xmlElement)
    : buildableReference(xmlElement.child("BuildableReference")) {
    // Runs only after the reference in the initialiser list has been read successfully.
    readAttributes(kTestableReferenceAttributes, *this, xmlElement);
    // The location is set only when its child exists; otherwise it stays unset rather than
    // becoming an empty reference.
    if (const xml::Element location = xmlElement.child("LocationScenarioReference"))
        locationScenarioReference = LocationScenarioReference(location);
    // Both lists are read whatever the whitelist flag says, so both are available in memory and
    // take part in equality.
    selectedTests = readList<TestItem>(xmlElement.child("SelectedTests"), "Test");
    skippedTests = readList<TestItem>(xmlElement.child("SkippedTests"), "Test");
}

xml::Element TestableReference::makeElement(const xml::Element& parent) const {
    const xml::Element element =
        appendElement(parent, "TestableReference", kTestableReferenceAttributes, *this);
    buildableReference.makeElement(element);
    if (locationScenarioReference)
        locationScenarioReference->makeElement(element);
    // Only one list is written. Selected tests are written when `useTestSelectionWhitelist` is
    // true; skipped tests are written when it is false or absent.
    if (useTestSelectionWhitelist.value_or(false))
        appendList(selectedTests, "SelectedTests", element);
    else
        appendList(skippedTests, "SkippedTests", element);
    return element;
}

bool operator==(const TestableReference& a, const TestableReference& b) {
    // Both test lists are compared, even though only one of them is ever written.
    return xf::equal(kTestableReferenceAttributes, a, b) && a.buildableReference == b.buildableReference &&
           a.locationScenarioReference == b.locationScenarioReference && a.skippedTests == b.skippedTests &&
           a.selectedTests == b.selectedTests;
}

// Member-wise constructors.

CommandLineArguments::CommandLineArgument::CommandLineArgument(std::string argument, bool isEnabled)
    : name(std::move(argument)), enabled(isEnabled) {}

// Arguments keep the given order; `makeElement` writes them in that order.
CommandLineArguments::CommandLineArguments(std::vector<CommandLineArgument> list)
    : arguments(std::move(list)) {}

EnvironmentVariable::EnvironmentVariable(std::string key, std::string text, bool isEnabled)
    : variable(std::move(key)), value(std::move(text)), enabled(isEnabled) {}

AdditionalOption::AdditionalOption(std::string optionKey, std::string text, bool enabled)
    : key(std::move(optionKey)), value(std::move(text)), isEnabled(enabled) {}

LocationScenarioReference::LocationScenarioReference(std::string scenario, std::string type)
    : identifier(std::move(scenario)), referenceType(std::move(type)) {}

StoreKitConfigurationFileReference::StoreKitConfigurationFileReference(std::string file)
    : identifier(std::move(file)) {}

TestItem::TestItem(std::string test) : identifier(std::move(test)) {}

// `defaultPlan` becomes `isDefault`, the plan's default flag as its attribute table writes it.
TestPlanReference::TestPlanReference(std::string plan, bool defaultPlan)
    : reference(std::move(plan)), isDefault(defaultPlan) {}

} // namespace loomfile::scheme
