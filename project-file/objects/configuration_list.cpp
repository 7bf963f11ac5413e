// Configuration lists: decoding, resolving, default configurations, owner lookup and entry.
#include "project-file/objects/configuration_list.h"

#include "project-file/core/decoding.h"
#include "project-file/core/objects.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/build_configuration.h"
#include "project-file/project/project.h"
#include "project-file/project/target.h"

#include <utility>

namespace loomfile {

namespace {
bool isList(const ReferencePtr& candidate, const PBXObjectReference& list) {
    return candidate && *candidate == list;
}
} // namespace

XCConfigurationList::XCConfigurationList(const std::vector<XCBuildConfiguration*>& configurations,
                                         std::optional<std::string> defaultName, bool defaultVisible)
    : PBXObject(ObjectKind::XCConfigurationList),
      buildConfigurationReferences(detail::referencesOf(configurations)),
      defaultConfigurationIsVisible(defaultVisible), defaultConfigurationName(std::move(defaultName)) {}

XCConfigurationList::XCConfigurationList(ObjectDecoder& decoder)
    : PBXObject(ObjectKind::XCConfigurationList, decoder),
      buildConfigurationReferences(decoder.decodeReferences("buildConfigurations")),
      defaultConfigurationIsVisible(
          decoder.decodeFlagIfPresent("defaultConfigurationIsVisible").value_or(false)),
      defaultConfigurationName(decoder.decodeStringIfPresent("defaultConfigurationName")) {}

std::vector<XCBuildConfiguration*> XCConfigurationList::buildConfigurations() const {
    return detail::resolveAllExactly<XCBuildConfiguration>(buildConfigurationReferences);
}

void XCConfigurationList::setBuildConfigurations(const std::vector<XCBuildConfiguration*>& configurations) {
    buildConfigurationReferences = detail::referencesOf(configurations);
}

XCBuildConfiguration* XCConfigurationList::configuration(std::string_view configurationName) const {
    for (XCBuildConfiguration* candidate : buildConfigurations())
        if (candidate->name == configurationName)
            return candidate;
    return nullptr;
}

std::vector<std::shared_ptr<XCBuildConfiguration>> XCConfigurationList::addDefaultConfigurations() {
    std::vector<std::shared_ptr<XCBuildConfiguration>> made;
    made.reserve(2);
    for (const char* configurationName : {"Debug", "Release"}) {
        made.push_back(std::make_shared<XCBuildConfiguration>(configurationName));
        if (auto store = reference()->objects())
            store->add(made.back());
    }
    auto configurations = buildConfigurations();
    configurations.push_back(made[0].get());
    configurations.push_back(made[1].get());
    setBuildConfigurations(configurations);
    return made;
}

PBXObject* XCConfigurationList::objectWithConfigurationList() const {
    auto store = detail::requireStore(*this);
    const PBXObjectReference& self = *reference();
    // Should several objects share the list, the lowest identifier wins, so that the answer
    // (and the comment written from it) never depends on the store's hash order.
    auto lowest = [&](const auto& candidates) -> PBXObject* {
        PBXObject* found = nullptr;
        for (const auto& object : candidates) {
            const auto* owner = dynCast<PBXTarget>(object.get());
            const ReferencePtr& list =
                owner ? owner->buildConfigurationListReference
                      : static_cast<const PBXProject&>(*object).buildConfigurationListReference;
            if (isList(list, self) && (!found || object->uuid() < found->uuid()))
                found = object.get();
        }
        return found;
    };
    if (PBXObject* project = lowest(store->objects(ObjectKind::PBXProject)))
        return project;
    for (ObjectKind kind :
         {ObjectKind::PBXNativeTarget, ObjectKind::PBXAggregateTarget, ObjectKind::PBXLegacyTarget})
        if (PBXObject* target = lowest(store->objects(kind)))
            return target;
    return nullptr;
}

std::string XCConfigurationList::comment(std::string_view ownerIsa, std::string_view ownerName) {
    std::string text = "Build configuration list for ";
    text.append(ownerIsa).append(" \"").append(ownerName).append("\"");
    return text;
}

PlistEntry XCConfigurationList::plistKeyAndValue(const std::string& reference) const {
    std::optional<std::string> keyComment;
    if (const PBXObject* owner = objectWithConfigurationList()) {
        const auto* project = dynCast<PBXProject>(owner);
        keyComment =
            comment(owner->isaName(), project ? project->name : static_cast<const PBXTarget&>(*owner).name);
    }

    PlistDictionary dictionary;
    dictionary.reserve(4);
    dictionary.appendUnchecked("isa", PlistValue(isa));
    PlistValue::Array configurations;
    configurations.reserve(buildConfigurationReferences.size());
    for (const ReferencePtr& configurationReference : buildConfigurationReferences) {
        std::optional<std::string> name;
        if (const auto* configuration = configurationReference->resolvedExactly<XCBuildConfiguration>())
            name = configuration->name;
        configurations.emplace_back(CommentedString(configurationReference->value(), std::move(name)));
    }
    dictionary.appendUnchecked("buildConfigurations", PlistValue(std::move(configurations)));
    dictionary.appendUnchecked("defaultConfigurationIsVisible",
                               PlistValue(defaultConfigurationIsVisible ? "1" : "0"));
    if (defaultConfigurationName)
        dictionary.appendUnchecked("defaultConfigurationName", PlistValue(*defaultConfigurationName));
    return {CommentedString(reference, std::move(keyComment)), PlistValue(std::move(dictionary))};
}

} // namespace loomfile
