// Configuration lists: decoding, resolving, default configurations, owner lookup and entry.
#include "project-file/objects/configuration_list.h"

#include "project-file/core/decoding.h"
#include "project-file/core/object_class.h"
#include "project-file/core/objects.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/build_configuration.h"

#include <utility>

namespace loomfile {

namespace {
// A null candidate never matches; otherwise the references are compared by value, not by address.
bool isList(const ReferencePtr& candidate, const PBXObjectReference& list) {
    return candidate && *candidate == list;
}
} // namespace

// Unlike a build phase, the list gives its configurations no link back to itself.
XCConfigurationList::XCConfigurationList(const std::vector<XCBuildConfiguration*>& configurations,
                                         std::optional<std::string> defaultName, bool defaultVisible)
    : PBXObject(kKinds.first), buildConfigurationReferences(detail::referencesOf(configurations)),
      defaultConfigurationIsVisible(defaultVisible), defaultConfigurationName(std::move(defaultName)) {}

XCConfigurationList::XCConfigurationList(ObjectDecoder& decoder) : PBXObject(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<XCConfigurationList>);
}

// This returns only the references that resolve to exactly `XCBuildConfiguration`, in the same way
// as `PBXBuildPhase::files`.
std::vector<XCBuildConfiguration*> XCConfigurationList::buildConfigurations() const {
    return detail::resolveAllExactly<XCBuildConfiguration>(buildConfigurationReferences);
}

// This replaces the whole reference list, so a caller that wants to keep the current
// configurations must pass them in again.
void XCConfigurationList::setBuildConfigurations(const std::vector<XCBuildConfiguration*>& configurations) {
    buildConfigurationReferences = detail::referencesOf(configurations);
}

// The search is linear and matches the exact name. With duplicates the first wins, so for [Debug,
// Release, Debug] the first Debug is returned; it is null when none matches.
XCBuildConfiguration* XCConfigurationList::configuration(std::string_view configurationName) const {
    for (XCBuildConfiguration* candidate : buildConfigurations())
        if (candidate->name == configurationName)
            return candidate;
    return nullptr;
}

// There is no check for existing names, so calling this twice appends a second Debug and Release.
std::vector<std::shared_ptr<XCBuildConfiguration>> XCConfigurationList::addDefaultConfigurations() {
    std::vector<std::shared_ptr<XCBuildConfiguration>> made;
    made.reserve(2);
    for (const char* configurationName : {"Debug", "Release"}) {
        made.push_back(std::make_shared<XCBuildConfiguration>(configurationName));
        // A list outside any store still references the new configurations, but they are stored
        // nowhere.
        if (auto store = reference()->objects())
            store->add(made.back());
    }
    // The list is rebuilt from `buildConfigurations()`, so it ends up holding what that returns
    // followed by Debug and Release, in that order.
    auto configurations = buildConfigurations();
    configurations.push_back(made[0].get());
    configurations.push_back(made[1].get());
    setBuildConfigurations(configurations);
    return made;
}

PBXObject* XCConfigurationList::objectWithConfigurationList() const {
    // Like `PBXBuildPhase::add`, this fails when the list belongs to no store.
    auto store = detail::requireStore(*this);
    const PBXObjectReference& self = *reference();
    // Projects and targets lie above this folder: their "buildConfigurationList" is read through
    // their tables. Should several objects share the list, the lowest identifier wins, so that the
    // answer (and the comment written from it) never depends on the store's hash order.
    auto lowest = [&](ObjectKind kind) -> PBXObject* {
        PBXObject* found = nullptr;
        for (const ObjectPtr& object : store->objects(kind)) {
            // This may be null for an object that has no such field.
            const ReferencePtr* list = referenceField(*object, "buildConfigurationList");
            if (list && isList(*list, self) && (!found || object->uuid() < found->uuid()))
                found = object.get();
        }
        return found;
    };
    // The kinds are tried in this order, so a project that uses the list wins over any target,
    // even one with a lower identifier.
    for (ObjectKind kind : {ObjectKind::PBXProject, ObjectKind::PBXNativeTarget,
                            ObjectKind::PBXAggregateTarget, ObjectKind::PBXLegacyTarget})
        if (PBXObject* owner = lowest(kind))
            return owner;
    return nullptr;
}

// For example, ("PBXNativeTarget", "App") gives: Build configuration list for PBXNativeTarget
// "App".
std::string XCConfigurationList::comment(std::string_view ownerIsa, std::string_view ownerName) {
    std::string text = "Build configuration list for ";
    text.append(ownerIsa).append(" \"").append(ownerName).append("\"");
    return text;
}

std::optional<std::string> XCConfigurationList::ownerComment(const PBXObject& owner,
                                                             const PBXObjectReference&) {
    // An owner with no text "name" gives empty quotes, for example PBXProject "".
    const std::string* name = textField(owner, "name");
    return comment(owner.isaName(), name ? *name : std::string());
}

std::optional<std::string> XCConfigurationList::configurationComment(const PBXObject&,
                                                                     const PBXObjectReference& reference) {
    // The comment is the configuration's name; it is none when the reference does not resolve to
    // exactly a build configuration.
    const auto* configuration = reference.resolvedExactly<XCBuildConfiguration>();
    return configuration ? std::optional<std::string>(configuration->name) : std::nullopt;
}

namespace {
// A list that no project or target uses gets no key comment.
std::optional<std::string> keyComment(const XCConfigurationList& list) {
    const PBXObject* owner = list.objectWithConfigurationList();
    return owner ? XCConfigurationList::ownerComment(*owner, *list.reference()) : std::nullopt;
}
const bool registered = registerObjectClass<XCConfigurationList, &keyComment>();
} // namespace

} // namespace loomfile
