// Configuration lists: the build configurations of one project or target and the default one.
#pragma once

#include "project-file/core/fields.h"
#include "project-file/core/object.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {

class XCBuildConfiguration;

class XCConfigurationList final : public PBXObject {
public:
    LOOMFILE_KIND(XCConfigurationList);

    /// The configurations ("buildConfigurations"), in file order.
    std::vector<ReferencePtr> buildConfigurationReferences;
    bool defaultConfigurationIsVisible = false;
    std::optional<std::string> defaultConfigurationName;

    explicit XCConfigurationList(const std::vector<XCBuildConfiguration*>& buildConfigurations = {},
                                 std::optional<std::string> defaultConfigurationName = std::nullopt,
                                 bool defaultConfigurationIsVisible = false);
    explicit XCConfigurationList(ObjectDecoder& decoder);

    /// The configurations that resolve (exactly XCBuildConfiguration), in order. Never throws.
    std::vector<XCBuildConfiguration*> buildConfigurations() const;
    void setBuildConfigurations(const std::vector<XCBuildConfiguration*>& configurations);

    /// The first configuration of `buildConfigurations()` with exactly that name, or null.
    XCBuildConfiguration* configuration(std::string_view name) const;

    /// Makes "Debug" and "Release" with empty settings, adds them to the list's store when it still
    /// exists, appends them to the list (dropping references that do not resolve) and returns
    /// them, Debug first. Outside a store the list finds them only while the caller keeps them.
    std::vector<std::shared_ptr<XCBuildConfiguration>> addDefaultConfigurations();

    /// The project or target (searched in that order: projects, native, aggregate, legacy targets)
    /// whose configuration list this is, or null. Throws PBXObjectError::orphaned outside a store.
    PBXObject* objectWithConfigurationList() const;

    /// How a list is named in comments: `Build configuration list for <owner's isa> "<owner's name>"`.
    static std::string comment(std::string_view ownerIsa, std::string_view ownerName);
    /// The comment of a list where its owner, a project or target with a "name", names it.
    static std::optional<std::string> ownerComment(const PBXObject& owner, const PBXObjectReference& list);
    /// The comment of a configuration in a list: its name, when it resolves exactly to one.
    static std::optional<std::string> configurationComment(const PBXObject& list,
                                                           const PBXObjectReference& configuration);
};

// The entry throws PBXObjectError::orphaned outside a store: its key names the owner.
template <>
inline constexpr auto fieldsOf<XCConfigurationList> =
    fieldTable(fieldsOf<PBXObject>,
               rule::required("buildConfigurations", &XCConfigurationList::buildConfigurationReferences,
                              &XCConfigurationList::configurationComment),
               rule::defaulted("defaultConfigurationIsVisible",
                               &XCConfigurationList::defaultConfigurationIsVisible, false),
               rule::optional("defaultConfigurationName", &XCConfigurationList::defaultConfigurationName));

} // namespace loomfile
