// The entities' derived properties: platform lists, product identifiers and the relative path.
#include "index/model/model.h"
#include "index/support/collections.h"
#include "index/support/text.h"

namespace orvanta {

namespace {

// An empty deployment text counts: only an absent one leaves the platform out.
std::vector<std::string> platformsOf(const std::optional<std::string>& iOS,
                                     const std::optional<std::string>& macOS, bool catalyst,
                                     const std::optional<std::string>& tvOS,
                                     const std::optional<std::string>& watchOS) {
    // The order is always iOS, macOS, tvOS, watchOS, whatever order the arguments are in. For
    // example, iOS "15.0" with watchOS "" and the rest absent gives {"iOS", "watchOS"}.
    std::vector<std::string> platforms;
    if (iOS)
        platforms.emplace_back("iOS");
    // Catalyst alone is enough for macOS. With no macOS deployment but catalyst true, "macOS" is
    // still added.
    if (macOS || catalyst)
        platforms.emplace_back("macOS");
    if (tvOS)
        platforms.emplace_back("tvOS");
    if (watchOS)
        platforms.emplace_back("watchOS");
    return platforms;
}

// The separator goes only between words. {"iOS", "macOS"} gives "iOS, macOS", a single word gives
// itself, and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        if (!text.empty())
            text += ", ";
        text += w;
    }
    return text;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

// No path gives an empty text. Otherwise the result is the tilde-collapsed path minus its last
// component, which is the folder holding the item.
std::string XcodeEntity::relativePath() const {
    const std::optional<std::string> p = path();
    return p ? deletingLastPathComponent(collapsingTildeInPath(*p)) : std::string();
}

// Picks the Project or Workspace version by the object's dynamic type. Any other entity, such as a
// Playground or SwiftPackage, lists no platforms here.
std::vector<std::string> XcodeEntity::platformsList() const {
    if (const auto* project = dynamic_cast<const Project*>(this))
        return project->platformsList();
    if (const auto* workspace = dynamic_cast<const Workspace*>(this))
        return workspace->platformsList();
    return {};
}

std::string XcodeEntity::aggregatedPlatforms() const {
    return joined(platformsList());
}

std::vector<std::string> XcodeEntity::ownPlatforms() const {
    return platformsOf(iOSDeployment(), macOSDeployment(), supportsCatalys(), tvOSDeployment(),
                       watchOSDeployment());
}

// Targets come first in insertion order, then the project's own platforms. When no target yields
// any platform, the project's list is returned as is, without passing through unique.
std::vector<std::string> Project::platformsList() const {
    std::vector<std::string> fromTargets;
    for (const Target* target : sortedTargets())
        append(fromTargets, target->platformsList());
    if (fromTargets.empty())
        return projectPlatforms();
    append(fromTargets, projectPlatforms());
    return unique(fromTargets);
}

std::string Project::aggregatedPlatforms() const {
    return joined(platformsList());
}

// Same ordering rule: target identifiers by insertion date, then the project's own, with absent
// ones skipped.
std::vector<std::string> Project::aggregatedProductIdentifiers() const {
    std::vector<std::string> identifiers;
    for (const Target* target : sortedTargets())
        applyIfExists(target->productBundleIdentifier(),
                      [&](const std::string& id) { identifiers.push_back(id); });
    applyIfExists(productBundleIdentifier(), [&](const std::string& id) { identifiers.push_back(id); });
    return unique(identifiers);
}

// A workspace's own platforms are used only when none of its projects yields any.
std::vector<std::string> Workspace::platformsList() const {
    std::vector<std::string> fromProjects;
    for (const Project* project : projects())
        append(fromProjects, project->platformsList());
    fromProjects = unique(fromProjects);
    return fromProjects.empty() ? projectPlatforms() : fromProjects;
}

std::string Workspace::aggregatedPlatforms() const {
    return joined(platformsList());
}

// Built from the target's own deployment fields, with supportsCatalyst feeding macOS.
std::vector<std::string> Target::platformsList() const {
    return platformsOf(iOSDeployment(), macOSDeployment(), supportsCatalyst(), tvOSDeployment(),
                       watchOSDeployment());
}

std::string Target::aggregatedPlatforms() const {
    return joined(platformsList());
}

} // namespace orvanta
