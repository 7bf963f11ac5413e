// Taking a project's snapshot: title, default-configuration settings, app icon, targets, packages.
#include "index/reading/project_snapshot.h"

#include "index/reading/app_icon.h"
#include "project-file/core/pbxproj.h"
#include "project-file/objects/build_configuration.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/file_reference.h"
#include "project-file/project/product_type.h"
#include "project-file/project/project.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target.h"

namespace orvanta {

// Each field is read separately, so a missing or non-text key leaves just that field empty. The
// result is none only when there is no default configuration.
std::optional<PlatformConfiguration> platformConfiguration(const loomfile::XCConfigurationList* list) {
    const loomfile::XCBuildConfiguration* configuration = defaultConfiguration(list);
    if (configuration == nullptr)
        return std::nullopt;
    PlatformConfiguration platform;
    platform.iOSDeployment = textSetting(*configuration, "IPHONEOS_DEPLOYMENT_TARGET");
    platform.macOSDeployment = textSetting(*configuration, "MACOSX_DEPLOYMENT_TARGET");
    platform.tvOSDeployment = textSetting(*configuration, "TVOS_DEPLOYMENT_TARGET");
    platform.watchOSDeployment = textSetting(*configuration, "WATCHOS_DEPLOYMENT_TARGET");
    platform.bundleIdentifier = textSetting(*configuration, "PRODUCT_BUNDLE_IDENTIFIER");
    platform.supportsCatalyst = textSetting(*configuration, "SUPPORTS_MACCATALYST");
    return platform;
}

namespace {

TargetSnapshot targetSnapshot(const loomfile::PBXTarget& target) {
    TargetSnapshot snapshot;
    snapshot.uuid = target.uuid();
    snapshot.name = target.name;
    snapshot.productName = target.productName;
    // A target without a product file reference keeps language empty.
    if (const loomfile::PBXFileReference* product = target.product())
        snapshot.language = product->xcLanguageSpecificationIdentifier;
    if (target.productType) {
        // fileExtension may give none for a product type; productType is still filled from its raw
        // identifier.
        if (const std::optional<std::string_view> extension = loomfile::fileExtension(*target.productType))
            snapshot.productTypeExtension = std::string(*extension);
        snapshot.productType = std::string(loomfile::rawValue(*target.productType));
    }
    snapshot.configuration = platformConfiguration(target.buildConfigurationList());
    return snapshot;
}

} // namespace

std::optional<ProjectSnapshot> snapshot(const loomfile::PBXProj& pbxproj, const files::Path& bundlePath,
                                        const FileReadObserver& willRead) {
    // A project file without a root object gives no snapshot at all.
    const loomfile::PBXProject* root = pbxproj.rootObject();
    if (root == nullptr)
        return std::nullopt;
    ProjectSnapshot project;
    project.title = root->name;
    project.configuration = platformConfiguration(root->buildConfigurationList());
    // The source root is the folder that holds the bundle: for "/work/App.xcodeproj", icon
    // catalogs are resolved under "/work".
    project.primaryIconPath = appIconPath(*root, bundlePath.parent(), willRead);
    // Packages and then targets are copied in the order the root project gives them.
    for (const loomfile::XCRemoteSwiftPackageReference* package : root->packages())
        project.packages.push_back({package->uuid(), package->repositoryURL, package->name()});
    for (const loomfile::PBXTarget* target : root->targets())
        project.targets.push_back(targetSnapshot(*target));
    return project;
}

} // namespace orvanta
