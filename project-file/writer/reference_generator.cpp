// Gives objects made in memory their final identifiers by walking the project from its root.
#include "project-file/writer/reference_generator.h"

#include "platform/crypto/md5.h"
#include "project-file/core/objects.h"
#include "project-file/core/pbxproj.h"
#include "project-file/objects/build_configuration.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/build_rule.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/container_item_proxy.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/project/project.h"
#include "project-file/project/reference_proxy.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target.h"
#include "project-file/project/target_dependency.h"

#include <charconv>
#include <unordered_set>

namespace loomfile {

namespace {

// The name an element adds to the path: its name, else its path, else nothing.
const std::string* nameOrPath(const PBXFileElement& element) {
    if (element.name) return &*element.name;
    if (element.path) return &*element.path;
    return nullptr;
}

void appendDecimal(std::string& out, std::uint64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendUpperHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::uint8_t byte : crypto::md5(bytes)) {
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
}

} // namespace

std::string ReferenceGenerator::acronym(std::string_view typeName) {
    std::string rest(typeName);
    for (std::string_view drop : {std::string_view("PBX"), std::string_view("XC")}) {
        for (std::size_t at = rest.find(drop); at != std::string::npos; at = rest.find(drop, at)) rest.erase(at, drop.size());
    }
    std::string letters;
    for (char ch : rest)
        if (ch >= 'A' && ch <= 'Z') letters.push_back(ch);
    return letters;
}

std::string ReferenceGenerator::makeIdentifier(std::string_view acronym, std::string_view typeName,
                                               const std::vector<std::string_view>& identifiers, std::uint64_t counter,
                                               PBXReferenceFormat format) {
    std::string joined(typeName);
    for (std::string_view identifier : identifiers) {
        joined.push_back('-');
        joined.append(identifier);
    }
    std::string result;
    switch (format) {
    case PBXReferenceFormat::xcode: {
        std::string hashed;
        hashed.reserve(acronym.size() + joined.size() + 24);
        hashed.append(acronym);
        hashed.push_back('_');
        hashed.append(joined);
        hashed.push_back('_');
        appendDecimal(hashed, counter);
        appendUpperHex(result, hashed);
        result.resize(24);
        break;
    }
    case PBXReferenceFormat::withPrefixAndSuffix:
        result.append(acronym);
        result.push_back('_');
        appendUpperHex(result, joined);
        if (counter >= 2) {
            result.push_back('_');
            appendDecimal(result, counter);
        }
        break;
    }
    return result;
}

void ReferenceGenerator::fixReference(PBXObject& object, const Identifiers& identifiers) {
    const ReferencePtr& reference = object.reference();
    if (!reference->temporary()) return;
    Identifiers withContext;
    const Identifiers* names = &identifiers;
    if (object.context) {
        withContext = identifiers;
        withContext.push_back(*object.context);
        names = &withContext;
    }
    const std::string_view typeName = object.isaName();
    const std::string shortName = acronym(typeName);
    for (std::uint64_t counter = 1;; ++counter) {
        std::string candidate = makeIdentifier(shortName, typeName, *names, counter, outputSettings.projReferenceFormat);
        if (references.insert(candidate).second) {
            reference->fix(std::move(candidate));
            return;
        }
    }
}

/// One run over a document: the walks of groups and targets.
class ReferenceGenerator::Walk {
public:
    explicit Walk(ReferenceGenerator& generator) : generator_(generator) {}

    void fix(PBXObject& object, const Identifiers& identifiers) { generator_.fixReference(object, identifiers); }

    static Identifiers plus(const Identifiers& list, std::string_view name) {
        Identifiers out;
        out.reserve(list.size() + 1);
        out = list;
        out.push_back(name);
        return out;
    }
    static Identifiers plus(const Identifiers& list, const std::string* name) {
        return name ? plus(list, std::string_view(*name)) : list;
    }

    void group(PBXGroup& group, const Identifiers& list) {
        // Children that loop back to a group already walked would never end; a group reached a
        // second time has nothing left to fix, since its first walk fixed it and its subtree.
        if (!walked_.insert(&group).second) return;
        const Identifiers groupList = plus(list, nameOrPath(group));
        fix(group, groupList);
        for (const ReferencePtr& childReference : group.childrenReferences) {
            PBXFileElement* child = childReference ? childReference->resolvedObject<PBXFileElement>() : nullptr;
            if (!child) continue;
            if (auto* childGroup = dynCast<PBXGroup>(child)) {
                this->group(*childGroup, groupList);
            } else if (isExactly<PBXFileReference>(*child)) {
                fix(*child, plus(groupList, nameOrPath(*child)));
            } else if (auto* proxy = isExactly<PBXReferenceProxy>(*child) ? static_cast<PBXReferenceProxy*>(child) : nullptr) {
                const Identifiers proxyList = plus(groupList, proxy->path ? &*proxy->path : nullptr);
                fix(*proxy, proxyList);
                if (proxy->remoteReference) {
                    if (auto* item = proxy->remoteReference->resolvedExactly<PBXContainerItemProxy>()) {
                        fix(*item, plus(proxyList, item->remoteInfo ? &*item->remoteInfo : nullptr));
                    }
                }
            }
        }
    }

    void configurationList(const ReferencePtr& listReference, const Identifiers& list) {
        auto* configurations = listReference ? listReference->resolvedExactly<XCConfigurationList>() : nullptr;
        if (!configurations) return;
        fix(*configurations, list);
        for (XCBuildConfiguration* configuration : configurations->buildConfigurations()) {
            if (configuration->reference()->temporary()) fix(*configuration, plus(list, configuration->name));
        }
    }

    void target(PBXTarget& target, const Identifiers& projectList) {
        const Identifiers targetList = plus(projectList, target.name);
        configurationList(target.buildConfigurationListReference, targetList);

        for (const ReferencePtr& phaseReference : target.buildPhaseReferences) {
            auto* phase = phaseReference ? phaseReference->resolvedObject<PBXBuildPhase>() : nullptr;
            if (!phase) continue;
            // The phase's label: its fixed name, or a copy-files or shell-script phase's own name.
            const std::string label = phase->PBXBuildPhase::name().value_or(std::string());
            const Identifiers phaseList = plus(targetList, label);
            fix(*phase, phaseList);
            if (!phase->fileReferences) continue;
            for (const ReferencePtr& fileReference : *phase->fileReferences) {
                if (!fileReference || !fileReference->temporary()) continue;
                auto* buildFile = fileReference->resolvedExactly<PBXBuildFile>();
                if (!buildFile) continue;
                const PBXObject* file =
                    buildFile->fileReference ? buildFile->fileReference->resolvedObject<PBXObject>() : nullptr;
                if (file) {
                    const std::string fileIdentifier = file->uuid();
                    fix(*buildFile, plus(phaseList, fileIdentifier));
                } else {
                    fix(*buildFile, phaseList);
                }
            }
        }

        for (const ReferencePtr& ruleReference : target.buildRuleReferences) {
            auto* rule = ruleReference ? ruleReference->resolvedExactly<PBXBuildRule>() : nullptr;
            if (rule) fix(*rule, plus(targetList, rule->name ? &*rule->name : nullptr));
        }

        for (const ReferencePtr& dependencyReference : target.dependencyReferences) {
            auto* dependency = dependencyReference ? dependencyReference->resolvedExactly<PBXTargetDependency>() : nullptr;
            if (!dependency) continue;
            const ReferencePtr& proxyReference = dependency->targetProxyReference;
            if (proxyReference && proxyReference->temporary()) {
                auto* proxy = proxyReference->resolvedExactly<PBXContainerItemProxy>();
                if (proxy && proxy->remoteGlobalIDReference) {
                    const std::string remote = proxy->remoteGlobalIDReference->identifier();
                    fix(*proxy, plus(targetList, remote));
                }
            }
            if (dependency->reference()->temporary()) {
                // Read after the proxy's fix, so a proxy fixed just now contributes its final identifier.
                std::string targetIdentifier, proxyIdentifier;
                Identifiers dependencyList = targetList;
                if (dependency->targetReference) {
                    targetIdentifier = dependency->targetReference->value();
                    dependencyList.push_back(targetIdentifier);
                }
                if (proxyReference) {
                    proxyIdentifier = proxyReference->value();
                    dependencyList.push_back(proxyIdentifier);
                }
                fix(*dependency, dependencyList);
            }
        }
    }

private:
    ReferenceGenerator& generator_;
    std::unordered_set<const PBXGroup*> walked_;
};

void ReferenceGenerator::fixTemporaryReferences(PBXProj& proj) {
    if (!proj.rootObjectReference) return;
    PBXProject& project = proj.rootObjectReference->requireObject<PBXProject>();

    std::unordered_set<std::string> inUse;
    inUse.reserve(proj.objects()->size());
    proj.objects()->forEach([&inUse](PBXObject& object) {
        if (!object.reference()->temporary()) inUse.insert(object.uuid());
    });
    references = std::move(inUse);

    Walk walk(*this);
    const Identifiers projectList{project.name};

    // Project pass: the project, its packages, each target's product dependencies and the target.
    walk.fix(project, projectList);
    for (XCRemoteSwiftPackageReference* package : project.packages()) {
        walk.fix(*package, Walk::plus(projectList, package->repositoryURL ? *package->repositoryURL : std::string_view()));
    }
    const std::vector<PBXTarget*> targets = project.targets();
    for (PBXTarget* target : targets) {
        const Identifiers targetList = Walk::plus(projectList, target->name);
        for (const ReferencePtr& dependencyReference : target->packageProductDependencyReferences) {
            auto* dependency =
                dependencyReference ? dependencyReference->resolvedObject<XCSwiftPackageProductDependency>() : nullptr;
            if (dependency) walk.fix(*dependency, Walk::plus(targetList, dependency->productName));
        }
        walk.fix(*target, targetList);
    }

    // A project made in memory may lack a main group that resolves; its walk is then skipped.
    if (project.mainGroupReference) {
        if (auto* mainGroup = project.mainGroupReference->resolvedObject<PBXGroup>()) walk.group(*mainGroup, projectList);
    }
    if (project.productsGroupReference) {
        if (auto* products = project.productsGroupReference->resolvedObject<PBXGroup>()) walk.group(*products, projectList);
    }

    for (const ProjectReference& entry : project.projectReferences) {
        if (entry.empty()) continue;
        auto projectRef = entry.find("ProjectRef");
        auto productGroup = entry.find("ProductGroup");
        if (projectRef == entry.end() || productGroup == entry.end() || !projectRef->second || !productGroup->second)
            continue;
        auto* file = projectRef->second->resolvedExactly<PBXFileReference>();
        auto* group = productGroup->second->resolvedObject<PBXGroup>();
        if (!file || !group) continue;
        const std::string* fileName = nameOrPath(*file);
        walk.fix(*file, Walk::plus(projectList, fileName));
        walk.group(*group, Walk::plus(projectList, fileName ? std::string_view(*fileName) : std::string_view()));
    }

    for (PBXTarget* target : targets) walk.target(*target, projectList);

    walk.configurationList(project.buildConfigurationListReference, projectList);
}

} // namespace loomfile
