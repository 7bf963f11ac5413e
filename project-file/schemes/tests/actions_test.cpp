// Tests of the six actions: defaults of absent elements, Bool words, enumerations, the orders of
// written attributes and children, and equality.
#include "support.h"

namespace {

using namespace schemes_test;
using loomfile::XCScheme;
using BuildAction = XCScheme::BuildAction;
using Entry = BuildAction::Entry;
using BuildFor = Entry::BuildFor;
using LaunchAction = XCScheme::LaunchAction;
using ProfileAction = XCScheme::ProfileAction;
using TestAction = XCScheme::TestAction;

// The attribute names of an element's layout, in the order written.
std::vector<std::string> attributeNames(const std::string& text) {
    // Skips the opening "<Element" line, then takes each line indented by exactly three spaces
    // that is not a child tag, cutting at " = ": for "   launchStyle = \"0\"" the find gives 14,
    // and substr(3, 11) yields "launchStyle".
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.starts_with("   ") && !line.starts_with("   <")) {
        names.push_back(line.substr(3, line.find(" = ") - 3));
        // The last attribute line closes the opening tag with ">", so reading stops there and no
        // child line is mistaken for an attribute.
        if (line.ends_with(">"))
            break;
    }
    return names;
}

// The names of the direct children of an element's layout, in order.
std::vector<std::string> childNames(const std::string& text) {
    // Direct children are the lines opened by "<" after exactly three spaces; grandchildren stand
    // six spaces in, and closing tags are excluded. For "   <TestPlanReference" find_first_of
    // gives npos, so substr takes the rest of the line as the name.
    std::vector<std::string> names;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("   <") && !line.starts_with("   </"))
            names.push_back(line.substr(4, line.find_first_of(" >\n", 4) - 4));
    }
    return names;
}

// One attribute as it stands in a file, and as it is written back ("" when it is not).
struct Rewrite {
    std::string attribute;
    std::string written;
};

// Wraps each attribute in an otherwise empty element, reads it as Action and lays it out again; an
// empty written text demands the name appear nowhere, otherwise the line is sought with its
// three-space indent so it matches the element's own attribute.
template <class Action> void expectRewritten(const std::string& element, const std::vector<Rewrite>& cases) {
    for (const Rewrite& c : cases) {
        const std::string text = layout(read<Action>("<" + element + " " + c.attribute + "/>"));
        // The name is everything before the first space, as "askForAppToLaunch" from
        // "askForAppToLaunch = \"Yes\"".
        const std::string name = c.attribute.substr(0, c.attribute.find(' '));
        if (c.written.empty())
            EXPECT_EQ(text.find(name), std::string::npos) << c.attribute;
        else
            EXPECT_NE(text.find("   " + c.written), std::string::npos) << c.attribute << "\n" << text;
    }
}

TEST(BuildAction, EntryWithOnlyAReferenceIsBuiltForEverything) {
    // With no build-for attributes every row reads its "YES" default, so the list holds all five
    // cases in row order and nothing is written as "NO".
    const Entry entry = read<Entry>("<BuildActionEntry>" + referenceXML() + "</BuildActionEntry>");
    EXPECT_EQ(entry.buildFor,
              (std::vector<BuildFor>{BuildFor::testing, BuildFor::running, BuildFor::profiling,
                                     BuildFor::archiving, BuildFor::analyzing}));
    const std::string text = layout(entry);
    EXPECT_EQ(attributeNames(text),
              (std::vector<std::string>{"buildForTesting", "buildForRunning", "buildForProfiling",
                                        "buildForArchiving", "buildForAnalyzing"}));
    EXPECT_EQ(text.find("\"NO\""), std::string::npos);

    // Both rows drop their case: "NO" outright and "Yes" because only exactly "YES" counts, which
    // leaves three.
    const Entry partial =
        read<Entry>("<BuildActionEntry buildForProfiling = \"NO\" buildForRunning = \"Yes\">" +
                    referenceXML() + "</BuildActionEntry>");
    EXPECT_EQ(partial.buildFor,
              (std::vector<BuildFor>{BuildFor::testing, BuildFor::archiving, BuildFor::analyzing}));
}

TEST(BuildAction, BuildForListsCompareInOrder) {
    // Writing keeps only which cases are present, so the four cases of defaultBuildFor come back
    // in row order as testing, running, archiving, analyzing, and the list compares in order.
    const Entry made(reference(), Entry::defaultBuildFor());
    const Entry back = read<Entry>(layout(made));
    EXPECT_EQ(back.buildFor, (std::vector<BuildFor>{BuildFor::testing, BuildFor::running, BuildFor::archiving,
                                                    BuildFor::analyzing}));
    EXPECT_NE(back, made);
    // These presets keep their own orders: indexing puts archiving after analyzing, which a read
    // list never does.
    EXPECT_EQ(Entry::testOnly(), (std::vector<BuildFor>{BuildFor::testing, BuildFor::analyzing}));
    EXPECT_EQ(Entry::indexing(),
              (std::vector<BuildFor>{BuildFor::testing, BuildFor::analyzing, BuildFor::archiving}));
}

TEST(BuildAction, EntryWithoutReferenceFailsUnlessItStandsForTheAutomaticTestPlan) {
    // Without a reference the entry fails on its first required attribute, unless an
    // AutocreatedTestPlanReference child stands in; then the reference stays unset and only that
    // child is written.
    EXPECT_EQ(errorOf([] { read<Entry>("<BuildActionEntry/>"); }), "Property BuildableIdentifier missing");
    const Entry plan = read<Entry>("<BuildActionEntry><AutocreatedTestPlanReference/></BuildActionEntry>");
    EXPECT_EQ(plan.buildableReference, std::nullopt);
    EXPECT_TRUE(plan.autocreatedTestPlanReference);
    const std::string text = layout(plan);
    EXPECT_EQ(childNames(text), (std::vector<std::string>{"AutocreatedTestPlanReference"}));
    EXPECT_EQ(read<Entry>(text), plan);
}

// Recent IDEs write an entry that stands for a test-plan file; it reads, compares and writes back
// with its reference as it stood, inside a whole scheme too.
TEST(BuildAction, AnEntryOfATestPlanFileKeepsItsReference) {
    // This is exactly what layout writes for the entry read from it, so the output must match byte
    // for byte; a changed reference or an autocreated plan makes entries unequal, and a plan
    // element without "reference" fails the read.
    const std::string entryText = "<BuildActionEntry\n"
                                  "   buildForTesting = \"YES\"\n"
                                  "   buildForRunning = \"YES\"\n"
                                  "   buildForProfiling = \"YES\"\n"
                                  "   buildForArchiving = \"YES\"\n"
                                  "   buildForAnalyzing = \"YES\">\n"
                                  "   <TestPlanReference\n"
                                  "      reference = \"container:App.xctestplan\">\n"
                                  "   </TestPlanReference>\n"
                                  "</BuildActionEntry>\n";
    const Entry plan = read<Entry>(entryText);
    EXPECT_EQ(plan.buildableReference, std::nullopt);
    EXPECT_FALSE(plan.autocreatedTestPlanReference);
    EXPECT_EQ(plan.testPlanReference, XCScheme::TestPlanReference("container:App.xctestplan", false));
    EXPECT_EQ(layout(plan), entryText);
    EXPECT_EQ(read<Entry>(layout(plan)), plan);
    Entry other = plan;
    other.testPlanReference->reference = "container:Other.xctestplan";
    EXPECT_NE(other, plan);
    EXPECT_NE(read<Entry>("<BuildActionEntry><AutocreatedTestPlanReference/></BuildActionEntry>"), plan);

    EXPECT_EQ(errorOf([] { read<Entry>("<BuildActionEntry><TestPlanReference/></BuildActionEntry>"); }),
              "Property reference missing");

    // Nesting steps three spaces per level: Scheme at 0, BuildAction 3, BuildActionEntries 6, the
    // entry 9, TestPlanReference 12 and its attribute 15, the indent the search at the end
    // expects.
    const std::string schemeText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<Scheme\n"
                                   "   LastUpgradeVersion = \"1600\"\n"
                                   "   version = \"1.7\">\n"
                                   "   <BuildAction>\n"
                                   "      <BuildActionEntries>\n"
                                   "         <BuildActionEntry>\n"
                                   "            <TestPlanReference\n"
                                   "               reference = \"container:App.xctestplan\">\n"
                                   "            </TestPlanReference>\n"
                                   "         </BuildActionEntry>\n"
                                   "      </BuildActionEntries>\n"
                                   "   </BuildAction>\n"
                                   "</Scheme>\n";
    const XCScheme scheme = XCScheme::fromBytes(schemeText, "App");
    ASSERT_EQ(scheme.buildAction->buildActionEntries.size(), 1u);
    EXPECT_EQ(scheme.buildAction->buildActionEntries[0].testPlanReference->reference,
              "container:App.xctestplan");
    // The scheme's own text differs from the input, since the attribute-less entry gains its five
    // build-for attributes on writing, so only the reread scheme is compared.
    EXPECT_EQ(XCScheme::fromBytes(scheme.fileText(), "App"), scheme);
    EXPECT_NE(scheme.fileText().find("<TestPlanReference\n"
                                     "               reference = \"container:App.xctestplan\">"),
              std::string::npos);
}

TEST(BuildAction, AbsentAttributesReadAsTrueAndEntriesAreAlwaysWritten) {
    // Both flags default to true and are written as "YES", runPostActionsOnFailure is neither set
    // nor written, and an empty BuildActionEntries element is written anyway.
    const BuildAction action = read<BuildAction>("<BuildAction/>");
    EXPECT_TRUE(action.parallelizeBuild);
    EXPECT_TRUE(action.buildImplicitDependencies);
    EXPECT_EQ(action.runPostActionsOnFailure, std::nullopt);
    EXPECT_EQ(layout(action), "<BuildAction\n"
                              "   parallelizeBuildables = \"YES\"\n"
                              "   buildImplicitDependencies = \"YES\">\n"
                              "   <BuildActionEntries>\n"
                              "   </BuildActionEntries>\n"
                              "</BuildAction>\n");
}

TEST(BuildAction, AddingAnEntryMakesANewActionWithoutImplicitDependencies) {
    // add returns a new action holding both entries, with implicit dependencies off, no
    // pre-actions and runPostActionsOnFailure cleared, and leaves the action it was called on with
    // its one entry.
    BuildAction action({Entry(reference("A"), Entry::defaultBuildFor())});
    action.preActions.emplace_back("echo", "Run Script");
    action.runPostActionsOnFailure = true;
    const BuildAction added = action.add(Entry(reference("B"), Entry::indexing()));
    EXPECT_EQ(added.buildActionEntries.size(), 2u);
    EXPECT_FALSE(added.buildImplicitDependencies);
    EXPECT_TRUE(added.preActions.empty());
    EXPECT_EQ(added.runPostActionsOnFailure, std::nullopt);
    EXPECT_EQ(action.buildActionEntries.size(), 1u);
}

TEST(LaunchAction, AbsentElementReadsDefaultsAndWritesTheNineAlwaysWrittenAttributes) {
    // The layout holds exactly the nine rows that write their defaults; askForAppToLaunch is unset
    // and the capture mode sits at its default, so neither appears.
    const LaunchAction action(xml::Element{});
    EXPECT_EQ(action.buildConfiguration, "Debug");
    EXPECT_EQ(action.selectedDebuggerIdentifier, XCScheme::defaultDebugger);
    EXPECT_EQ(action.launchStyle, LaunchAction::Style::automatic);
    EXPECT_EQ(action.askForAppToLaunch, std::nullopt);
    EXPECT_TRUE(action.debugDocumentVersioning);
    EXPECT_EQ(action.enableGPUFrameCaptureMode, LaunchAction::defaultGPUFrameCaptureMode);
    EXPECT_EQ(layout(action), "<LaunchAction\n"
                              "   buildConfiguration = \"Debug\"\n"
                              "   selectedDebuggerIdentifier = \"Xcode.DebuggerFoundation.Debugger.LLDB\"\n"
                              "   selectedLauncherIdentifier = \"Xcode.DebuggerFoundation.Launcher.LLDB\"\n"
                              "   launchStyle = \"0\"\n"
                              "   useCustomWorkingDirectory = \"NO\"\n"
                              "   ignoresPersistentStateOnLaunch = \"NO\"\n"
                              "   debugDocumentVersioning = \"YES\"\n"
                              "   debugServiceExtension = \"internal\"\n"
                              "   allowLocationSimulation = \"YES\">\n"
                              "</LaunchAction>\n");
}

TEST(LaunchAction, WordsAndEnumerationsReadAndWriteAsTheTableSays) {
    // Each pair is an input and its written form: "Yes" counts for askForAppToLaunch but lowercase
    // "yes" reads false, a launchStyle naming no case falls back to "0", GPU modes of "0" and a
    // sanitizer of "NO" vanish, and allowLocationSimulation takes "Yes" as false.
    const std::vector<Rewrite> cases = {
        {"askForAppToLaunch = \"Yes\"", "askForAppToLaunch = \"YES\""},
        {"askForAppToLaunch = \"yes\"", "askForAppToLaunch = \"NO\""},
        {"launchStyle = \"7\"", "launchStyle = \"0\""},
        {"launchStyle = \"1\"", "launchStyle = \"1\""},
        {"enableGPUFrameCaptureMode = \"0\"", ""},
        {"enableGPUFrameCaptureMode = \"3\"", "enableGPUFrameCaptureMode = \"3\""},
        {"enableGPUValidationMode = \"1\"", "enableGPUValidationMode = \"1\""},
        {"enableGPUValidationMode = \"0\"", ""},
        {"enableAddressSanitizer = \"NO\"", ""},
        {"enableAddressSanitizer = \"YES\"", "enableAddressSanitizer = \"YES\""},
        {"allowLocationSimulation = \"Yes\"", "allowLocationSimulation = \"NO\""},
    };
    expectRewritten<LaunchAction>("LaunchAction", cases);
    EXPECT_EQ(read<LaunchAction>("<LaunchAction launchStyle='1'/>").launchStyle, LaunchAction::Style::wait);
    // The texts map to their cases, "1" to wait and "3" to the disabled capture mode.
    EXPECT_EQ(read<LaunchAction>("<LaunchAction enableGPUFrameCaptureMode='3'/>").enableGPUFrameCaptureMode,
              LaunchAction::GPUFrameCaptureMode::disabled);
}

TEST(LaunchAction, RunnablesReadTheFirstKnownKindOnly) {
    // The RemoteRunnable comes first, yet the BuildableProductRunnable is the runnable kept, and
    // only it is written back.
    const LaunchAction both =
        read<LaunchAction>("<LaunchAction><RemoteRunnable BundleIdentifier='x'/><BuildableProductRunnable>" +
                           referenceXML() + "</BuildableProductRunnable><Runnable/></LaunchAction>");
    ASSERT_TRUE(both.runnable.has_value());
    EXPECT_EQ(both.runnable->kind(), XCScheme::Runnable::Kind::buildableProduct);
    EXPECT_EQ(childNames(layout(both)), (std::vector<std::string>{"BuildableProductRunnable"}));

    // A bare Runnable element, and a plain Runnable written under that name, both read back as no
    // runnable, so this kind does not survive a round trip.
    EXPECT_EQ(read<LaunchAction>("<LaunchAction><Runnable/></LaunchAction>").runnable, std::nullopt);
    LaunchAction plain;
    plain.runnable = XCScheme::Runnable(reference());
    const std::string text = layout(plain);
    EXPECT_EQ(childNames(text), (std::vector<std::string>{"Runnable"}));
    EXPECT_EQ(read<LaunchAction>(text).runnable, std::nullopt);
}

TEST(LaunchAction, PresentReferencesThatCannotBeReadFailTheAction) {
    // The reference has its identifier and name, so the next required row, ReferencedContainer, is
    // reported; a broken reference inside MacroExpansion or a runnable fails the whole action
    // rather than being skipped.
    const std::string broken = "<BuildableReference BuildableIdentifier='p' BuildableName='n'/>";
    EXPECT_EQ(errorOf([&] {
                  read<LaunchAction>("<LaunchAction><MacroExpansion>" + broken +
                                     "</MacroExpansion></LaunchAction>");
              }),
              "Property ReferencedContainer missing");
    EXPECT_EQ(errorOf([&] {
                  read<LaunchAction>("<LaunchAction><BuildableProductRunnable>" + broken +
                                     "</BuildableProductRunnable></LaunchAction>");
              }),
              "Property ReferencedContainer missing");
}

TEST(LaunchAction, ListsKeepTheDifferenceBetweenEmptyAndAbsent) {
    // Empty EnvironmentVariables and CommandLineArguments read as set but empty and are written
    // again, while additional options are a plain list that writes nothing when empty; absent
    // elements leave both optionals unset.
    const LaunchAction empty = read<LaunchAction>(
        "<LaunchAction><EnvironmentVariables/><AdditionalOptions/><CommandLineArguments/></LaunchAction>");
    EXPECT_EQ(empty.environmentVariables, std::vector<XCScheme::EnvironmentVariable>{});
    EXPECT_TRUE(empty.additionalOptions.empty());
    EXPECT_EQ(childNames(layout(empty)),
              (std::vector<std::string>{"CommandLineArguments", "EnvironmentVariables"}));
    const LaunchAction absent = read<LaunchAction>("<LaunchAction/>");
    EXPECT_EQ(absent.environmentVariables, std::nullopt);
    EXPECT_EQ(absent.commandlineArguments, std::nullopt);
}

TEST(LaunchAction, WritesChildrenAndAttributesInTheirOrders) {
    // Post-actions are set before pre-actions to show that the action fixes the written order;
    // among attributes, language goes before launchStyle and customWorkingDirectory right after
    // useCustomWorkingDirectory, unlike their places in the table.
    LaunchAction action;
    action.postActions.emplace_back("b", "B");
    action.preActions.emplace_back("a", "A");
    action.additionalOptions.emplace_back("k", "v", true);
    action.storeKitConfigurationFileReference = XCScheme::StoreKitConfigurationFileReference("../A.storekit");
    action.environmentVariables = std::vector{XCScheme::EnvironmentVariable("K", "V", false)};
    action.commandlineArguments = XCScheme::CommandLineArguments({{"-v", true}});
    action.macroExpansion = reference();
    action.locationScenarioReference = XCScheme::LocationScenarioReference("London, England", "1");
    action.pathRunnable = XCScheme::PathRunnable("/bin/ls");
    action.runnable = XCScheme::BuildableProductRunnable(reference());
    action.language = "en";
    action.enableThreadSanitizer = true;
    action.customWorkingDirectory = "/tmp";
    const std::string text = layout(action);
    EXPECT_EQ(childNames(text),
              (std::vector<std::string>{"PreActions", "PostActions", "BuildableProductRunnable",
                                        "PathRunnable", "LocationScenarioReference", "MacroExpansion",
                                        "CommandLineArguments", "EnvironmentVariables",
                                        "StoreKitConfigurationFileReference", "AdditionalOptions"}));
    EXPECT_EQ(attributeNames(text),
              (std::vector<std::string>{
                  "buildConfiguration", "selectedDebuggerIdentifier", "selectedLauncherIdentifier",
                  "language", "launchStyle", "useCustomWorkingDirectory", "customWorkingDirectory",
                  "ignoresPersistentStateOnLaunch", "debugDocumentVersioning", "debugServiceExtension",
                  "allowLocationSimulation", "enableThreadSanitizer"}));
    EXPECT_EQ(read<LaunchAction>(text), action);
}

TEST(ProfileAction, AbsentElementReadsDefaultsAndWritesFiveAttributes) {
    // A default profile action writes five attributes; enableTestabilityWhenProfilingTests is true
    // when absent and then not written.
    const ProfileAction action(xml::Element{});
    EXPECT_EQ(action.buildConfiguration, "Release");
    EXPECT_TRUE(action.shouldUseLaunchSchemeArgsEnv);
    EXPECT_TRUE(action.enableTestabilityWhenProfilingTests);
    EXPECT_EQ(layout(action), "<ProfileAction\n"
                              "   buildConfiguration = \"Release\"\n"
                              "   shouldUseLaunchSchemeArgsEnv = \"YES\"\n"
                              "   savedToolIdentifier = \"\"\n"
                              "   useCustomWorkingDirectory = \"NO\"\n"
                              "   debugDocumentVersioning = \"YES\">\n"
                              "</ProfileAction>\n");
}

TEST(ProfileAction, WordsOfItsOwnReadAndWriteAsTheTableSays) {
    // enableTestabilityWhenProfilingTests takes only exactly "No" as false and writes it back so,
    // while "NO" and "YES" read true and vanish; ignoresPersistentStateOnLaunch appears only for
    // "YES", and shouldUseLaunchSchemeArgsEnv takes "Yes" as false.
    const std::vector<Rewrite> cases = {
        {"enableTestabilityWhenProfilingTests = \"No\"", "enableTestabilityWhenProfilingTests = \"No\""},
        {"enableTestabilityWhenProfilingTests = \"NO\"", ""},
        {"enableTestabilityWhenProfilingTests = \"YES\"", ""},
        {"ignoresPersistentStateOnLaunch = \"YES\"", "ignoresPersistentStateOnLaunch = \"YES\""},
        {"ignoresPersistentStateOnLaunch = \"NO\"", ""},
        {"askForAppToLaunch = \"Yes\"", "askForAppToLaunch = \"YES\""},
        {"shouldUseLaunchSchemeArgsEnv = \"Yes\"", "shouldUseLaunchSchemeArgsEnv = \"NO\""},
    };
    expectRewritten<ProfileAction>("ProfileAction", cases);
}

TEST(ProfileAction, WritesChildrenAfterItsRowAndKnowsItsProductRunnable) {
    // A profile action writes its runnable first and MacroExpansion last, after arguments and
    // variables, unlike LaunchAction; a set false askForAppToLaunch is still written.
    ProfileAction action;
    action.macroExpansion = reference();
    action.environmentVariables = std::vector<XCScheme::EnvironmentVariable>{};
    action.commandlineArguments = XCScheme::CommandLineArguments();
    action.askForAppToLaunch = false;
    action.launchAutomaticallySubstyle = "2";
    action.runnable = XCScheme::RemoteRunnable(reference(), "com.example");
    // buildableProductRunnable gives null for a remote runnable, and once the runnable is a
    // BuildableProductRunnable it points at a value equal to it.
    EXPECT_EQ(action.buildableProductRunnable(), nullptr);
    const std::string text = layout(action);
    EXPECT_EQ(childNames(text), (std::vector<std::string>{"RemoteRunnable", "CommandLineArguments",
                                                          "EnvironmentVariables", "MacroExpansion"}));
    const std::vector<std::string> names = attributeNames(text);
    // The last two attributes written are the two optional ones that were set.
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"askForAppToLaunch", "launchAutomaticallySubstyle"}));
    EXPECT_EQ(read<ProfileAction>(text), action);
    action.runnable = XCScheme::BuildableProductRunnable(reference());
    ASSERT_NE(action.buildableProductRunnable(), nullptr);
    EXPECT_EQ(*action.buildableProductRunnable(), *action.runnable);
}

TEST(ArchiveAndAnalyzeActions, ReadDefaultsAndWriteTheirAttributes) {
    // Analysis defaults to "Debug"; archiving reads "Yes" for revealArchiveInOrganizer as false,
    // and the layout puts customArchiveName before it.
    EXPECT_EQ(XCScheme::AnalyzeAction(xml::Element{}).buildConfiguration, "Debug");
    const XCScheme::ArchiveAction archive = read<XCScheme::ArchiveAction>(
        "<ArchiveAction revealArchiveInOrganizer = \"Yes\" customArchiveName = \"Nightly\"/>");
    EXPECT_FALSE(archive.revealArchiveInOrganizer);
    EXPECT_EQ(layout(archive), "<ArchiveAction\n"
                               "   buildConfiguration = \"Release\"\n"
                               "   customArchiveName = \"Nightly\"\n"
                               "   revealArchiveInOrganizer = \"NO\">\n"
                               "</ArchiveAction>\n");
}

TEST(TestAction, AbsentElementWritesFourAttributesAndAnEmptyTestables) {
    // No TestPlans come from an empty element, and Testables is written even when it holds
    // nothing.
    const TestAction action(xml::Element{});
    EXPECT_EQ(action.testPlans, std::nullopt);
    EXPECT_EQ(layout(action), "<TestAction\n"
                              "   buildConfiguration = \"Debug\"\n"
                              "   selectedDebuggerIdentifier = \"Xcode.DebuggerFoundation.Debugger.LLDB\"\n"
                              "   selectedLauncherIdentifier = \"Xcode.DebuggerFoundation.Launcher.LLDB\"\n"
                              "   shouldUseLaunchSchemeArgsEnv = \"YES\">\n"
                              "   <Testables>\n"
                              "   </Testables>\n"
                              "</TestAction>\n");
}

TEST(TestAction, AttachmentLifetimesAndTestPlansFollowTheirRules) {
    // A "keepNever" user lifetime is read but only "keepAlways" is written, so it is gone after
    // the round trip while the system lifetime survives; the empty TestPlans element does not
    // survive either, and "KeepNever" with a capital is no lifetime.
    const TestAction read = schemes_test::read<TestAction>(
        "<TestAction userAttachmentLifetime='keepNever' systemAttachmentLifetime='keepNever'>"
        "<TestPlans/></TestAction>");
    EXPECT_EQ(read.userAttachmentLifetime, TestAction::AttachmentLifetime::keepNever);
    const TestAction back = schemes_test::read<TestAction>(layout(read));
    EXPECT_EQ(back.userAttachmentLifetime, std::nullopt);
    EXPECT_EQ(back.systemAttachmentLifetime, TestAction::AttachmentLifetime::keepNever);
    EXPECT_EQ(back.testPlans, std::nullopt);
    EXPECT_EQ(schemes_test::read<TestAction>("<TestAction systemAttachmentLifetime='KeepNever'/>")
                  .systemAttachmentLifetime,
              std::nullopt);

    TestAction made;
    // A set empty list of plans is written, ahead of Testables; lowercase "yes" does not make a
    // plan the default, and a default plan writes "default" before "reference".
    made.testPlans = std::vector<XCScheme::TestPlanReference>{};
    EXPECT_EQ(childNames(layout(made)), (std::vector<std::string>{"TestPlans", "Testables"}));
    const auto plan =
        schemes_test::read<XCScheme::TestPlanReference>("<TestPlanReference reference='r' default='yes'/>");
    EXPECT_FALSE(plan.isDefault);
    EXPECT_EQ(layout(XCScheme::TestPlanReference("container:A.xctestplan", true)),
              "<TestPlanReference\n"
              "   default = \"YES\"\n"
              "   reference = \"container:A.xctestplan\">\n"
              "</TestPlanReference>\n");
}

TEST(TestAction, TestablesWriteTheSelectionTheirRuleChooses) {
    // The ordering "Random" does not match "random" and reads false, and an absent
    // useTestSelectionWhitelist reads as a set false, so it is written.
    const auto plain = read<XCScheme::TestableReference>(
        "<TestableReference testExecutionOrdering='Random'>" + referenceXML() + "</TestableReference>");
    EXPECT_FALSE(plain.randomExecutionOrdering);
    EXPECT_EQ(plain.useTestSelectionWhitelist, false);
    EXPECT_EQ(attributeNames(layout(plain)),
              (std::vector<std::string>{"skipped", "useTestSelectionWhitelist"}));

    XCScheme::TestableReference selected(reference(), false, true, true);
    // With the selection list in use the selected tests are written and the skipped ones are not,
    // so the reread reference has no skipped tests; an empty TestableReference still fails on its
    // missing reference.
    selected.useTestSelectionWhitelist = true;
    selected.selectedTests = {XCScheme::TestItem("A/testOne()"), XCScheme::TestItem("A/testTwo()")};
    selected.skippedTests = {XCScheme::TestItem("B")};
    const std::string text = layout(selected);
    EXPECT_EQ(attributeNames(text),
              (std::vector<std::string>{"skipped", "parallelizable", "testExecutionOrdering",
                                        "useTestSelectionWhitelist"}));
    EXPECT_EQ(childNames(text), (std::vector<std::string>{"BuildableReference", "SelectedTests"}));
    const auto back = read<XCScheme::TestableReference>(text);
    EXPECT_EQ(back.selectedTests.size(), 2u);
    EXPECT_TRUE(back.skippedTests.empty());
    EXPECT_EQ(errorOf([] { read<XCScheme::TestableReference>("<TestableReference/>"); }),
              "Property BuildableIdentifier missing");
}

TEST(TestAction, EqualityLeavesOutSerialActionsAndCoverageTargetChoice) {
    // Pre-actions and the coverage-target choice are left out of TestAction equality, but the
    // coverage targets themselves count.
    TestAction a, b;
    b.preActions.emplace_back("echo", "Run Script");
    b.onlyGenerateCoverageForSpecifiedTargets = true;
    EXPECT_EQ(a, b);
    b.codeCoverageTargets.push_back(reference());
    EXPECT_NE(a, b);
}

TEST(TestAction, WritesBoolsAndChildrenInTheirOrders) {
    TestAction action;
    action.codeCoverageEnabled = action.enableAddressSanitizer = action.enableASanStackUseAfterReturn = true;
    action.enableThreadSanitizer = action.enableUBSanitizer = action.disableMainThreadChecker = true;
    action.shouldUseLaunchSchemeArgsEnv = true;
    action.codeCoverageTargets.push_back(reference());
    action.additionalOptions.emplace_back("k", "v", false);
    action.environmentVariables = std::vector{XCScheme::EnvironmentVariable("K", "V", true)};
    action.commandlineArguments = XCScheme::CommandLineArguments();
    action.macroExpansion = reference();
    action.testPlans = std::vector{XCScheme::TestPlanReference("r", false)};
    const std::string text = layout(action);
    // Each flag is written only when true, in an order unlike the table's:
    // disableMainThreadChecker first, and enableASanStackUseAfterReturn before
    // enableAddressSanitizer.
    EXPECT_EQ(attributeNames(text),
              (std::vector<std::string>{"buildConfiguration", "selectedDebuggerIdentifier",
                                        "selectedLauncherIdentifier", "shouldUseLaunchSchemeArgsEnv",
                                        "disableMainThreadChecker", "codeCoverageEnabled",
                                        "enableASanStackUseAfterReturn", "enableAddressSanitizer",
                                        "enableThreadSanitizer", "enableUBSanitizer"}));
    // Children have their own fixed order too: TestPlans and MacroExpansion precede Testables, and
    // the coverage targets come last.
    EXPECT_EQ(childNames(text),
              (std::vector<std::string>{"TestPlans", "MacroExpansion", "Testables", "CommandLineArguments",
                                        "EnvironmentVariables", "AdditionalOptions", "CodeCoverageTargets"}));
    EXPECT_EQ(read<TestAction>(text), action);
}

// The member-wise constructors take every property in the IDE's order; left out, each takes what an
// absent element reads as.
TEST(Actions, MemberWiseConstructorsTakeEveryPropertyInOrder) {
    // LaunchAction takes the runnable first and the configuration second, while TestAction takes
    // the configuration first and the macro expansion second.
    EXPECT_EQ(LaunchAction(std::nullopt, "Debug"), LaunchAction());
    EXPECT_EQ(ProfileAction(std::nullopt, "Release"), ProfileAction());
    EXPECT_EQ(TestAction("Debug", std::nullopt), TestAction());

    using namespace loomfile::scheme;
    const std::vector<ExecutionAction> pre{ExecutionAction("echo pre", "Pre")};
    const std::vector<ExecutionAction> post{ExecutionAction("echo post", "Post")};
    const std::vector<AdditionalOption> options{AdditionalOption("K", "V", true)};
    const CommandLineArguments arguments({CommandLineArguments::CommandLineArgument("-v", true)});
    const std::vector<EnvironmentVariable> variables{EnvironmentVariable("A", "1", false)};

    // Positions follow the checks below: runnable, configuration, pre- and post-actions, macro
    // expansion, debugger, launcher, style, askForAppToLaunch, path runnable, working directory,
    // then useCustomWorkingDirectory, ignoresPersistentStateOnLaunch and debugDocumentVersioning
    // as true, true, false, then debugServiceExtension and allowLocationSimulation false.
    const LaunchAction launch(
        BuildableProductRunnable(reference("Run")), "Beta", pre, post, reference("Macro"), "debugger",
        "launcher", LaunchAction::Style::wait, true, PathRunnable("/bin/app"), "/work", true, true, false,
        "extension", false, LocationScenarioReference("London", "1"),
        LaunchAction::GPUFrameCaptureMode::metal, LaunchAction::GPUValidationMode::extended, true, true, true,
        true, true, true, true, true, true, options, arguments, variables, "de", "CH", "2",
        StoreKitConfigurationFileReference("store"), "command", "lldbinit");
    EXPECT_EQ(launch.preActions, pre);
    EXPECT_EQ(launch.postActions, post);
    EXPECT_EQ(launch.runnable->kind(), Runnable::Kind::buildableProduct);
    EXPECT_EQ(launch.buildConfiguration, "Beta");
    EXPECT_EQ(launch.macroExpansion, reference("Macro"));
    EXPECT_EQ(launch.selectedDebuggerIdentifier, "debugger");
    EXPECT_EQ(launch.selectedLauncherIdentifier, "launcher");
    EXPECT_EQ(launch.launchStyle, LaunchAction::Style::wait);
    EXPECT_EQ(launch.askForAppToLaunch, true);
    EXPECT_EQ(launch.pathRunnable, PathRunnable("/bin/app"));
    EXPECT_EQ(launch.customWorkingDirectory, "/work");
    EXPECT_TRUE(launch.useCustomWorkingDirectory);
    EXPECT_TRUE(launch.ignoresPersistentStateOnLaunch);
    EXPECT_FALSE(launch.debugDocumentVersioning);
    EXPECT_EQ(launch.debugServiceExtension, "extension");
    EXPECT_FALSE(launch.allowLocationSimulation);
    EXPECT_EQ(launch.locationScenarioReference, LocationScenarioReference("London", "1"));
    EXPECT_EQ(launch.enableGPUFrameCaptureMode, LaunchAction::GPUFrameCaptureMode::metal);
    EXPECT_EQ(launch.enableGPUValidationMode, LaunchAction::GPUValidationMode::extended);
    // The nine true flags after the validation mode are these sanitizer and checker switches.
    for (const bool flag :
         {launch.enableAddressSanitizer, launch.enableASanStackUseAfterReturn, launch.enableThreadSanitizer,
          launch.stopOnEveryThreadSanitizerIssue, launch.enableUBSanitizer,
          launch.stopOnEveryUBSanitizerIssue, launch.disableMainThreadChecker,
          launch.disablePerformanceAntipatternChecker, launch.stopOnEveryMainThreadCheckerIssue})
        EXPECT_TRUE(flag);
    EXPECT_EQ(launch.additionalOptions, options);
    EXPECT_EQ(launch.commandlineArguments, arguments);
    EXPECT_EQ(launch.environmentVariables, variables);
    EXPECT_EQ(launch.language, "de");
    EXPECT_EQ(launch.region, "CH");
    EXPECT_EQ(launch.launchAutomaticallySubstyle, "2");
    EXPECT_EQ(launch.storeKitConfigurationFileReference, StoreKitConfigurationFileReference("store"));
    EXPECT_EQ(launch.customLaunchCommand, "command");
    EXPECT_EQ(launch.customLLDBInitFile, "lldbinit");
    // Every member set positionally survives a write and reread.
    EXPECT_EQ(read<LaunchAction>(layout(launch)), launch);

    // Positions: runnable, configuration, pre, post, macro, shouldUseLaunchSchemeArgsEnv false,
    // savedToolIdentifier, ignoresPersistentStateOnLaunch true, working directory,
    // useCustomWorkingDirectory true, debugDocumentVersioning false, askForAppToLaunch false,
    // arguments, variables, enableTestabilityWhenProfilingTests false, substyle.
    const ProfileAction profile(BuildableProductRunnable(reference("Run")), "Beta", pre, post,
                                reference("Macro"), false, "tool", true, "/work", true, false, false,
                                arguments, variables, false, "3");
    EXPECT_EQ(profile.preActions, pre);
    EXPECT_EQ(profile.postActions, post);
    ASSERT_NE(profile.buildableProductRunnable(), nullptr);
    EXPECT_EQ(profile.buildConfiguration, "Beta");
    EXPECT_EQ(profile.macroExpansion, reference("Macro"));
    EXPECT_FALSE(profile.shouldUseLaunchSchemeArgsEnv);
    EXPECT_EQ(profile.savedToolIdentifier, "tool");
    EXPECT_TRUE(profile.ignoresPersistentStateOnLaunch);
    EXPECT_EQ(profile.customWorkingDirectory, "/work");
    EXPECT_TRUE(profile.useCustomWorkingDirectory);
    EXPECT_FALSE(profile.debugDocumentVersioning);
    EXPECT_EQ(profile.askForAppToLaunch, false);
    EXPECT_EQ(profile.commandlineArguments, arguments);
    EXPECT_EQ(profile.environmentVariables, variables);
    EXPECT_FALSE(profile.enableTestabilityWhenProfilingTests);
    EXPECT_EQ(profile.launchAutomaticallySubstyle, "3");
    EXPECT_EQ(read<ProfileAction>(layout(profile)), profile);
    // Given a remote runnable, the profile action has no buildable product runnable.
    EXPECT_EQ(ProfileAction(RemoteRunnable(reference(), "id"), "Release").buildableProductRunnable(),
              nullptr);

    // A testable reads "useTestSelectionWhitelist" as a set false when it is absent, so it is set here.
    const std::vector<XCScheme::TestableReference> testables{
        XCScheme::TestableReference(reference("Tests"), false, false, false, {}, {}, {}, false)};
    const std::vector<XCScheme::TestPlanReference> plans{
        XCScheme::TestPlanReference("container:P.xctestplan", true)};
    // Positions: configuration, macro, testables, plans, pre, post, debugger, launcher,
    // shouldUseLaunchSchemeArgsEnv false, codeCoverageEnabled true, coverage targets,
    // onlyGenerateCoverageForSpecifiedTargets true, five sanitizer and checker flags, options,
    // arguments, variables, language, region, system and user lifetimes, init file.
    const TestAction test("Beta", reference("Macro"), testables, plans, pre, post, "debugger", "launcher",
                          false, true, {reference("Covered")}, true, true, true, true, true, true, options,
                          arguments, variables, "de", "CH", TestAction::AttachmentLifetime::keepNever,
                          TestAction::AttachmentLifetime::keepAlways, "lldbinit");
    EXPECT_EQ(test.buildConfiguration, "Beta");
    EXPECT_EQ(test.macroExpansion, reference("Macro"));
    EXPECT_EQ(test.testables, testables);
    EXPECT_EQ(test.testPlans, plans);
    EXPECT_EQ(test.preActions, pre);
    EXPECT_EQ(test.postActions, post);
    EXPECT_EQ(test.selectedDebuggerIdentifier, "debugger");
    EXPECT_EQ(test.selectedLauncherIdentifier, "launcher");
    EXPECT_FALSE(test.shouldUseLaunchSchemeArgsEnv);
    EXPECT_TRUE(test.codeCoverageEnabled);
    EXPECT_EQ(test.codeCoverageTargets, std::vector{reference("Covered")});
    EXPECT_EQ(test.onlyGenerateCoverageForSpecifiedTargets, true);
    for (const bool flag :
         {test.enableAddressSanitizer, test.enableASanStackUseAfterReturn, test.enableThreadSanitizer,
          test.enableUBSanitizer, test.disableMainThreadChecker})
        EXPECT_TRUE(flag);
    EXPECT_EQ(test.additionalOptions, options);
    EXPECT_EQ(test.commandlineArguments, arguments);
    EXPECT_EQ(test.environmentVariables, variables);
    EXPECT_EQ(test.language, "de");
    EXPECT_EQ(test.region, "CH");
    EXPECT_EQ(test.systemAttachmentLifetime, TestAction::AttachmentLifetime::keepNever);
    EXPECT_EQ(test.userAttachmentLifetime, TestAction::AttachmentLifetime::keepAlways);
    EXPECT_EQ(test.customLLDBInitFile, "lldbinit");
    // The user lifetime is "keepAlways", the one form that is written, so this action survives the
    // round trip whole.
    EXPECT_EQ(read<TestAction>(layout(test)), test);
}

// The raw values of the enumerations, both ways: exact texts only.
TEST(Actions, EnumerationsConvertToAndFromTheirRawTexts) {
    using loomfile::scheme::fromRawValue;
    using loomfile::scheme::rawValue;
    using Style = LaunchAction::Style;
    using Capture = LaunchAction::GPUFrameCaptureMode;
    using Validation = LaunchAction::GPUValidationMode;
    using Lifetime = TestAction::AttachmentLifetime;
    // Each case is checked both ways, its text from rawValue and its case back from fromRawValue.
    const std::vector<std::pair<Style, std::string_view>> styles{
        {Style::automatic, "0"}, {Style::wait, "1"}, {Style::custom, "2"}};
    for (const auto& [value, text] : styles) {
        EXPECT_EQ(rawValue(value), text);
        EXPECT_EQ(fromRawValue<Style>(text), value);
    }
    const std::vector<std::pair<Capture, std::string_view>> captures{
        {Capture::autoEnabled, "0"}, {Capture::metal, "1"}, {Capture::openGL, "2"}, {Capture::disabled, "3"}};
    for (const auto& [value, text] : captures) {
        EXPECT_EQ(rawValue(value), text);
        EXPECT_EQ(fromRawValue<Capture>(text), value);
    }
    const std::vector<std::pair<Validation, std::string_view>> validations{
        {Validation::enabled, "0"}, {Validation::disabled, "1"}, {Validation::extended, "2"}};
    for (const auto& [value, text] : validations) {
        EXPECT_EQ(rawValue(value), text);
        EXPECT_EQ(fromRawValue<Validation>(text), value);
    }
    EXPECT_EQ(rawValue(Lifetime::keepAlways), "keepAlways");
    EXPECT_EQ(rawValue(Lifetime::keepNever), "keepNever");
    EXPECT_EQ(fromRawValue<Lifetime>("keepNever"), Lifetime::keepNever);
    EXPECT_EQ(fromRawValue<Lifetime>("keepAlways"), Lifetime::keepAlways);

    // "3" lies one past Style's last text and "4" one past the capture mode's, so neither
    // converts, and a padded, recapitalised or empty text fails likewise.
    EXPECT_EQ(fromRawValue<Style>("3"), std::nullopt);
    EXPECT_EQ(fromRawValue<Style>(" 1"), std::nullopt);
    EXPECT_EQ(fromRawValue<Capture>("4"), std::nullopt);
    EXPECT_EQ(fromRawValue<Validation>("3"), std::nullopt);
    EXPECT_EQ(fromRawValue<Lifetime>("KeepNever"), std::nullopt);
    EXPECT_EQ(fromRawValue<Lifetime>(""), std::nullopt);
}

} // namespace
