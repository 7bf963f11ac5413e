// loomfile-check: reads files of one kind the package knows and reports what it read, or checks
// that writing each file back gives its bytes.
#include "index/manifest/swift_package_decoder.h"
#include "platform/fs/path.h"
#include "platform/plist/reader.h"
#include "project-file/bundle/breakpoint_list.h"
#include "project-file/bundle/loomfile.h"
#include "project-file/bundle/workspace.h"
#include "project-file/bundle/xcconfig.h"
#include "project-file/core/pbxproj.h"
#include "project-file/schemes/scheme.h"
#include "project-file/schemes/scheme_management.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/reference_generator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// A file read back and written again, for --roundtrip.
struct Roundtrip {
    std::string original;
    std::string written;
};

/// One kind of file: how to read it (the text printed after "ok") and how to write it back (null:
/// the kind has no --roundtrip).
struct Kind {
    std::string_view name;
    std::string (*read)(const files::Path& path);
    // Null for kinds that cannot be written; main refuses --roundtrip for them before any file is
    // read.
    Roundtrip (*roundtrip)(const files::Path& path);
};

// Project files: the object count. They are read and written on --threads threads (0, the
// default, chooses by size).

std::size_t projectThreads = 0;

std::string readProject(const files::Path& path) {
    // Reports the number of objects the document holds; projectThreads comes from --threads.
    const plist::FileBytes bytes = plist::readFileBytes(path.native());
    return std::to_string(
        loomfile::PBXProj::fromBytes(bytes.view(), path, loomfile::ReadOptions{projectThreads})->objects()->size());
}

Roundtrip roundtripProject(const files::Path& path) {
    std::string bytes = plist::readFile(path.native());
    const auto document = loomfile::PBXProj::fromBytes(bytes, path, loomfile::ReadOptions{projectThreads});
    const loomfile::PBXOutputSettings settings;
    loomfile::PBXProjEncoder encoder(settings, std::make_unique<loomfile::ReferenceGenerator>(settings),
                                     projectThreads);
    // The read bytes move into the result only after parsing and encoding, since fromBytes reads
    // from them.
    return {std::move(bytes), encoder.encodeProject(*document)};
}

// Schemes: the number of buildable references a scheme holds; for a per-user scheme list
// ("xcschememanagement.plist"), the number of schemes it lists.

bool isSchemeList(const files::Path& path) {
    // A per-user scheme list is recognised only by its plist extension; anything else is read as a
    // scheme.
    return path.extension() == "plist";
}

std::size_t referenceCount(const loomfile::XCScheme& scheme) {
    std::size_t count = 0;
    // Counts an optional reference as one when present and zero when absent.
    const auto add = [&count](const auto& optionalReference) { count += optionalReference ? 1 : 0; };
    const auto addActions = [&](const loomfile::XCScheme::SerialAction& action) {
        // Environment buildables of both the pre-actions and the post-actions of each action
        // count.
        for (const auto& list : {action.preActions, action.postActions})
            for (const auto& execution : list)
                add(execution.environmentBuildable);
    };
    const auto addRunnable = [&](const std::optional<loomfile::XCScheme::Runnable>& runnable) {
        if (runnable)
            add(runnable->buildableReference);
    };
    if (const auto& build = scheme.buildAction) {
        addActions(*build);
        for (const auto& entry : build->buildActionEntries)
            add(entry.buildableReference);
    }
    if (const auto& test = scheme.testAction) {
        addActions(*test);
        // Testables and code-coverage targets are counted as one each, without looking inside
        // them.
        count += test->testables.size() + test->codeCoverageTargets.size();
        add(test->macroExpansion);
    }
    if (const auto& launch = scheme.launchAction) {
        addActions(*launch);
        addRunnable(launch->runnable);
        add(launch->macroExpansion);
    }
    if (const auto& profile = scheme.profileAction) {
        addActions(*profile);
        addRunnable(profile->runnable);
        add(profile->macroExpansion);
    }
    // Archive actions add only their pre-action and post-action references.
    if (const auto& archive = scheme.archiveAction)
        addActions(*archive);
    return count;
}

std::string readScheme(const files::Path& path) {
    if (isSchemeList(path)) {
        const loomfile::XCSchemeManagement list(path);
        // A list without a scheme user state counts as zero schemes.
        return std::to_string(list.schemeUserState ? list.schemeUserState->size() : 0);
    }
    return std::to_string(referenceCount(loomfile::XCScheme(path)));
}

Roundtrip roundtripScheme(const files::Path& path) {
    std::string bytes = path.read();
    // bytes is copied rather than moved, since it is still parsed within the same braces.
    if (isSchemeList(path))
        return {bytes, loomfile::XCSchemeManagement::decode(plist::parse(bytes)).fileText()};
    // The scheme takes its name from the file name without its extension.
    const loomfile::XCScheme scheme =
        loomfile::XCScheme::fromBytes(bytes, path.lastComponentWithoutExtension(), path);
    return {std::move(bytes), scheme.fileText()};
}

// Bundles: the project's object count, the workspace's file references, the schemes and the
// user data found.

std::size_t fileReferenceCount(const std::vector<loomfile::XCWorkspaceDataElement>& members) {
    // Groups are walked recursively and only their leaves count, so a group of two files counts
    // two.
    std::size_t count = 0;
    for (const loomfile::XCWorkspaceDataElement& member : members)
        count += member.group() ? fileReferenceCount(member.group()->children) : 1;
    return count;
}

std::string listed(const std::vector<std::string>& names) {
    // A separator goes before every name but the first: a and b give [a, b].
    std::string out = "[";
    for (const std::string& name : names)
        out += (out.size() > 1 ? ", " : "") + name;
    return out + "]";
}

std::vector<std::string> schemeNames(const std::vector<loomfile::XCScheme>& schemes) {
    std::vector<std::string> names;
    for (const loomfile::XCScheme& scheme : schemes)
        names.push_back(scheme.name);
    return names;
}

std::string readBundle(const files::Path& path) {
    const loomfile::Loomfile bundle(path);
    // Lists only the top-level workspace members, by their location descriptions.
    std::vector<std::string> references;
    for (const loomfile::XCWorkspaceDataElement& member : bundle.workspace.data.children)
        references.push_back(member.location().description());
    std::vector<std::string> users;
    for (const loomfile::XCUserData& user : bundle.userData) {
        // Each user is shown with their scheme names and whether they have a scheme list and
        // breakpoints.
        users.push_back(user.userName + " " + listed(schemeNames(user.schemes)) +
                        (user.schemeManagement ? " scheme list" : "") +
                        (user.breakpoints ? " breakpoints" : ""));
    }
    std::string text =
        std::to_string(bundle.pbxproj->objects()->size()) + " objects, workspace " + listed(references);
    if (bundle.sharedData) {
        text += ", shared schemes " + listed(schemeNames(bundle.sharedData->schemes));
        text += bundle.sharedData->breakpoints ? ", shared breakpoints" : "";
        text += bundle.sharedData->workspaceSettings ? ", workspace settings" : "";
    } else {
        text += ", no shared data";
    }
    return text + ", users " + listed(users);
}

// Workspaces (a ".xcworkspace" folder or its data file): the file references at any depth.

std::string readWorkspace(const files::Path& path) {
    // Accepts either the .xcworkspace folder or its data file.
    const loomfile::XCWorkspaceData data =
        path.isDirectory() ? loomfile::XCWorkspace(path).data : loomfile::XCWorkspaceData(path);
    return std::to_string(fileReferenceCount(data.children)) + " file references";
}

Roundtrip roundtripWorkspace(const files::Path& path) {
    // For a folder, the data file inside it is what gets compared.
    const files::Path file = path.isDirectory() ? path / "contents.xcworkspacedata" : path;
    std::string bytes = file.read();
    return {bytes, loomfile::XCWorkspaceData::fromBytes(bytes).xmlText()};
}

// Breakpoint lists: the number of breakpoints.

std::string readBreakpoints(const files::Path& path) {
    return std::to_string(loomfile::XCBreakpointList(path).breakpoints.size()) + " breakpoints";
}

Roundtrip roundtripBreakpoints(const files::Path& path) {
    std::string bytes = path.read();
    return {bytes, loomfile::XCBreakpointList::fromBytes(bytes).xmlText()};
}

// Configuration files: the number of settings once the includes are resolved and flattened.

std::string readXCConfig(const files::Path& path) {
    // Reports the flattened settings count and how many includes the config recorded.
    const loomfile::XCConfig config(path, std::nullopt);
    return std::to_string(config.flattenedBuildSettings().size()) + " settings, " +
           std::to_string(config.includes.size()) + " includes followed";
}

// Package manifests: the package name, then how many dependency URLs and target names it gives.
// A manifest without a package fails with "noPackage". Manifests are only read, never written.

std::string readManifest(const files::Path& path) {
    const auto package = orvanta::SwiftPackageDecoder::decode(path);
    return package.name + " dependencies " + std::to_string(package.dependencies.size()) + " targets " +
           std::to_string(package.targets.size());
}

// A new kind is one more line here, with its two functions above.
constexpr Kind kKinds[] = {
    {"project", &readProject, &roundtripProject},
    {"scheme", &readScheme, &roundtripScheme},
    {"bundle", &readBundle, nullptr},
    {"workspace", &readWorkspace, &roundtripWorkspace},
    {"breakpoints", &readBreakpoints, &roundtripBreakpoints},
    {"xcconfig", &readXCConfig, nullptr},
    {"manifest", &readManifest, nullptr},
};

// The 1-based number of the first line where the texts differ, with both lines; 0 when equal.
struct FirstDifference {
    // The views point into the Roundtrip strings, so the result is valid only while they live;
    // check prints it before they go.
    std::size_t line = 0;
    std::string_view original, written;
};

std::string_view lineAt(std::string_view text, std::size_t start) {
    // A start at or past the end gives an empty line, as when one text ends where the other
    // continues.
    if (start >= text.size())
        return {};
    const std::size_t end = text.find('\n', start);
    // The line runs up to but not including its newline, or to the end of the text for the last
    // line.
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

FirstDifference firstDifference(std::string_view original, std::string_view written) {
    std::size_t i = 0;
    const std::size_t common = std::min(original.size(), written.size());
    // Finds the first differing byte; when one text is a prefix of the other, i stops at the
    // shorter length.
    while (i < common && original[i] == written[i])
        ++i;
    if (i == original.size() && i == written.size())
        return {};
    const std::size_t lineStart = original.rfind('\n', i == 0 ? 0 : i - 1);
    // i == 0 is handled here because rfind from 0 would still find a newline at position 0.
    const std::size_t start = (lineStart == std::string_view::npos || i == 0) ? 0 : lineStart + 1;
    std::size_t line = 1;
    // The line number is one plus the newlines before the line start.
    for (std::size_t k = 0; k < start; ++k)
        line += original[k] == '\n';
    return {line, lineAt(original, start), lineAt(written, start)};
}

// Returns 0 for a file read, or written back unchanged, and 1 for a difference or a thrown
// std::exception, which is printed rather than stopping the run.
int check(const Kind& kind, const std::string& file, bool roundtrip) {
    try {
        if (!roundtrip) {
            const std::string what = kind.read(files::Path(file));
            std::printf("%s ok %s\n", file.c_str(), what.c_str());
            return 0;
        }
        const Roundtrip result = kind.roundtrip(files::Path(file));
        const FirstDifference difference = firstDifference(result.original, result.written);
        if (difference.line == 0) {
            std::printf("%s identical\n", file.c_str());
            return 0;
        }
        // The lines are string_views, so %.*s prints each with its length instead of relying on a
        // terminator.
        std::printf("%s differs at line %zu:\n  file:    %.*s\n  written: %.*s\n", file.c_str(),
                    difference.line, static_cast<int>(difference.original.size()), difference.original.data(),
                    static_cast<int>(difference.written.size()), difference.written.data());
        return 1;
    } catch (const std::exception& error) {
        std::printf("%s error: %s\n", file.c_str(), error.what());
        return 1;
    }
}

// Builds the kind list from kKinds joined by |, so a new kind shows up in the usage text; it
// returns 2, which tells bad usage apart from the 1 of a failed file.
int usage() {
    std::string kinds;
    for (const Kind& kind : kKinds)
        kinds += (kinds.empty() ? "" : "|") + std::string(kind.name);
    std::fprintf(stderr, "usage: loomfile-check %s [--roundtrip] [--threads N] PATH...\n", kinds.c_str());
    std::fprintf(stderr,
                 "(--roundtrip for project, scheme, workspace and breakpoints; --threads for project)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string_view kindName = argv[1];
    // The first argument names the kind and must match exactly.
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [kindName](const Kind& k) { return k.name == kindName; });
    if (kind == std::end(kKinds))
        return usage();
    bool roundtrip = false;
    std::vector<std::string> paths;
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--roundtrip") {
            roundtrip = true;
        } else if (argument == "--threads" && i + 1 < argc) {
            // --threads consumes the next argument; a value that is not a number parses as 0, the
            // choose-by-size default. As the last argument it has no value and is taken as a path.
            projectThreads = static_cast<std::size_t>(std::strtoull(argv[++i], nullptr, 10));
        } else {
            paths.emplace_back(argument);
        }
    }
    // No paths, or --roundtrip for a kind without a writer, is a usage error.
    if (paths.empty() || (roundtrip && !kind->roundtrip))
        return usage();
    int status = 0;
    // Every path is checked even after a failure; OR-ing the results exits with 1 if any file
    // failed.
    for (const std::string& path : paths)
        status |= check(*kind, path, roundtrip);
    return status;
}
