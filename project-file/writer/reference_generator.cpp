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
#include <optional>
#include <unordered_set>
#include <vector>

namespace loomfile {

namespace {

void appendDecimal(std::string& out, std::uint64_t value) {
    char buffer[24];
    // Any 64-bit value has at most 20 decimal digits, so the 24-byte buffer always fits and
    // `result.ptr` marks the end of the digits.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Appends the MD5 digest of `bytes` as upper-case hex, two digits per digest byte, not the bytes
// themselves.
void appendUpperHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::uint8_t byte : crypto::md5(bytes)) {
        // High nibble first, then low nibble, so the byte 0x3A becomes "3A".
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
}

} // namespace

std::string ReferenceGenerator::acronym(std::string_view typeName) {
    std::string rest(typeName);
    // Each search resumes where the last match was erased. "XCConfigurationList" loses "XC" and
    // leaves "ConfigurationList", whose capitals give "CL"; "PBXBuildFile" gives "BF".
    for (std::string_view drop : {std::string_view("PBX"), std::string_view("XC")}) {
        for (std::size_t at = rest.find(drop); at != std::string::npos; at = rest.find(drop, at))
            rest.erase(at, drop.size());
    }
    std::string letters;
    for (char ch : rest)
        if (ch >= 'A' && ch <= 'Z')
            letters.push_back(ch);
    return letters;
}

std::string ReferenceGenerator::makeIdentifier(std::string_view acronym, std::string_view typeName,
                                               const std::vector<std::string_view>& identifiers,
                                               std::uint64_t counter, PBXReferenceFormat format) {
    // The path names are joined behind the class name with '-'. For example, "PBXGroup" with the
    // path ["App", "Sources"] gives "PBXGroup-App-Sources".
    std::string joined(typeName);
    for (std::string_view identifier : identifiers) {
        joined.push_back('-');
        joined.append(identifier);
    }
    std::string result;
    switch (format) {
    // The counter is part of the hashed text, so each retry yields an unrelated candidate. The
    // text is, for example, "G_PBXGroup-App-Sources_1".
    case PBXReferenceFormat::xcode: {
        std::string hashed;
        hashed.reserve(acronym.size() + joined.size() + 24);
        hashed.append(acronym);
        hashed.push_back('_');
        hashed.append(joined);
        hashed.push_back('_');
        appendDecimal(hashed, counter);
        appendUpperHex(result, hashed);
        // Keeps the first 24 of the digest's 32 hex digits.
        result.resize(24);
        break;
    }
    // Here the hash covers only the joined names. The counter shows as a visible suffix from the
    // second try on: "G_<hex>", then "G_<hex>_2", "G_<hex>_3".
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
    if (!reference->temporary())
        return;
    // The path is copied only when the object carries a context, which is then the last name.
    // Without one, the caller's vector is used as it is.
    Identifiers withContext;
    const Identifiers* names = &identifiers;
    if (object.context) {
        withContext = identifiers;
        withContext.push_back(*object.context);
        names = &withContext;
    }
    const std::string_view typeName = object.isaName();
    const std::string shortName = acronym(typeName);
    // `insert` both checks for and reserves the candidate in one step. A taken identifier moves
    // the loop to the next counter, and the first free one becomes the reference's final text.
    for (std::uint64_t counter = 1;; ++counter) {
        std::string candidate =
            makeIdentifier(shortName, typeName, *names, counter, outputSettings.projReferenceFormat);
        if (references.insert(candidate).second) {
            reference->fix(std::move(candidate));
            return;
        }
    }
}

/// One run over a document. The names on the path to the current object are kept on one stack;
/// most objects of a read document are final, so nothing is copied or allocated for them.
class ReferenceGenerator::Walk {
public:
    Walk(ReferenceGenerator& generator, PBXProj& proj) : generator_(generator), proj_(proj) {}

    /// Fixes the object with the names on the stack, and `extra` behind them when given.
    void fix(PBXObject& object, std::optional<std::string_view> extra = std::nullopt) {
        // Checked before `collect`, so a run that meets only final objects never builds the set of
        // identifiers in use.
        if (!object.reference()->temporary())
            return;
        collect();
        // `extra` is popped again right after the fix, so the path is the same after the call as
        // before it.
        if (extra)
            path_.push_back(*extra);
        generator_.fixReference(object, path_);
        if (extra)
            path_.pop_back();
    }

    /// Pushes a name for the length of a scope; nothing when absent.
    class Scope {
    public:
        // `pushed_` records whether a name went on, so the destructor pops exactly what this scope
        // added. C++ destroys nested scopes in reverse order, which keeps the stack balanced, also
        // on `continue` and on exceptions.
        Scope(Walk& walk, std::optional<std::string_view> name) : walk_(walk), pushed_(name.has_value()) {
            if (pushed_)
                walk_.path_.push_back(*name);
        }
        ~Scope() {
            if (pushed_)
                walk_.path_.pop_back();
        }
        // A copy would pop the same name a second time.
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Walk& walk_;
        bool pushed_;
    };

    /// The group and everything below it, depth first in child order. The walk keeps its own stack
    /// of groups, since a chain of nested groups is as deep as a file makes it.
    void group(PBXGroup& root) {
        struct Frame {
            PBXGroup* group;
            std::size_t next; ///< the child to look at next
            bool named;       ///< whether the group's name is on the path
        };
        std::vector<Frame> stack;
        auto enter = [&](PBXGroup& group) {
            // Children that loop back to a group already walked would never end; a group reached
            // a second time has nothing left to fix, since its first walk fixed it and its subtree.
            if (!walked_.insert(&group).second)
                return;
            const std::optional<std::string_view> name = nameOrPath(group);
            if (name)
                path_.push_back(*name);
            fix(group);
            stack.push_back({&group, 0, name.has_value()});
        };
        enter(root);
        // Each frame pops its group's name once every child has been looked at. The path therefore
        // always holds the names of the groups from the walk's root down to the current one.
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.group->childrenReferences.size()) {
                if (frame.named)
                    path_.pop_back();
                stack.pop_back();
                continue;
            }
            // `next` is advanced before `enter` may push a frame. A push can reallocate `stack`
            // and leave `frame` dangling.
            const ReferencePtr& childReference = frame.group->childrenReferences[frame.next++];
            // Null or unresolved children are skipped without a fix.
            PBXFileElement* child =
                childReference ? childReference->resolvedObject<PBXFileElement>() : nullptr;
            if (!child)
                continue;
            if (auto* childGroup = dynCast<PBXGroup>(child)) {
                enter(*childGroup); // `frame` is not used past this point
            } else if (isExactly<PBXFileReference>(*child)) {
                fix(*child, nameOrPath(*child));
            } else if (isExactly<PBXReferenceProxy>(*child)) {
                auto& proxy = static_cast<PBXReferenceProxy&>(*child);
                // The proxy's path names both the proxy and its container item proxy. An item
                // proxy with remote info is fixed with, for example, [project, …, "Lib.a", "Lib"].
                Scope proxyScope(*this,
                                 proxy.path ? std::optional<std::string_view>(*proxy.path) : std::nullopt);
                fix(proxy);
                if (!proxy.remoteReference)
                    continue;
                if (auto* item = proxy.remoteReference->resolvedExactly<PBXContainerItemProxy>()) {
                    fix(*item,
                        item->remoteInfo ? std::optional<std::string_view>(*item->remoteInfo) : std::nullopt);
                }
            }
        }
    }

    void configurationList(const ReferencePtr& listReference) {
        auto* configurations =
            listReference ? listReference->resolvedExactly<XCConfigurationList>() : nullptr;
        if (!configurations)
            return;
        fix(*configurations);
        // Each configuration is named after itself. A target "App" in project "Demo" gives "Debug"
        // the path ["Demo", "App", "Debug"].
        for (XCBuildConfiguration* configuration : configurations->buildConfigurations()) {
            fix(*configuration, configuration->name);
        }
    }

    /// The target walk, with the project's name on the stack.
    void target(PBXTarget& target) {
        // The target's name goes on above the project's, once more over the [project, target] path
        // that the project pass used to fix the target itself.
        Scope targetScope(*this, target.name);
        configurationList(target.buildConfigurationListReference);

        for (const ReferencePtr& phaseReference : target.buildPhaseReferences) {
            auto* phase = phaseReference ? phaseReference->resolvedObject<PBXBuildPhase>() : nullptr;
            if (!phase)
                continue;
            // The phase's label: its fixed name, or a copy-files or shell-script phase's own name.
            const std::string label = phase->PBXBuildPhase::name().value_or(std::string());
            // A phase without a name still pushes its empty label, so its path ends in an empty
            // name.
            Scope phaseScope(*this, label);
            fix(*phase);
            if (!phase->fileReferences)
                continue;
            for (const ReferencePtr& fileReference : *phase->fileReferences) {
                // Final build files are passed over before anything is resolved.
                if (!fileReference || !fileReference->temporary())
                    continue;
                auto* buildFile = fileReference->resolvedExactly<PBXBuildFile>();
                if (!buildFile)
                    continue;
                const PBXObject* file = buildFile->fileReference
                                            ? buildFile->fileReference->resolvedObject<PBXObject>()
                                            : nullptr;
                if (file) {
                    // The file's current identifier is used. The group walks run before the target
                    // walks, so a file reached from the main group already has its final form
                    // here.
                    const std::string fileIdentifier = file->uuid();
                    fix(*buildFile, fileIdentifier);
                } else {
                    fix(*buildFile);
                }
            }
        }

        for (const ReferencePtr& ruleReference : target.buildRuleReferences) {
            auto* rule = ruleReference ? ruleReference->resolvedExactly<PBXBuildRule>() : nullptr;
            if (rule)
                fix(*rule, rule->name ? std::optional<std::string_view>(*rule->name) : std::nullopt);
        }

        for (const ReferencePtr& dependencyReference : target.dependencyReferences) {
            auto* dependency =
                dependencyReference ? dependencyReference->resolvedExactly<PBXTargetDependency>() : nullptr;
            if (!dependency)
                continue;
            const ReferencePtr& proxyReference = dependency->targetProxyReference;
            if (proxyReference && proxyReference->temporary()) {
                auto* proxy = proxyReference->resolvedExactly<PBXContainerItemProxy>();
                // The container item proxy is named after the identifier of its remote global ID;
                // a proxy without one stays temporary.
                if (proxy && proxy->remoteGlobalIDReference) {
                    const std::string remote = proxy->remoteGlobalIDReference->identifier();
                    fix(*proxy, remote);
                }
            }
            if (dependency->reference()->temporary()) {
                // Read after the proxy's fix, so a proxy fixed just now contributes its final identifier.
                const std::string targetIdentifier =
                    dependency->targetReference ? dependency->targetReference->value() : "";
                const std::string proxyIdentifier = proxyReference ? proxyReference->value() : "";
                Scope targetName(*this, dependency->targetReference
                                            ? std::optional<std::string_view>(targetIdentifier)
                                            : std::nullopt);
                Scope proxyName(*this, proxyReference ? std::optional<std::string_view>(proxyIdentifier)
                                                      : std::nullopt);
                fix(*dependency);
            }
        }
    }

private:
    static std::optional<std::string_view> nameOrPath(const PBXFileElement& element) {
        const auto& text = element.nameOrPath();
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    }

    // The identifiers in use are gathered before the first identifier is made; a run that finds
    // nothing to fix (every read document) never needs them.
    void collect() {
        // The set is built only once per run, at the first temporary object.
        if (collected_)
            return;
        collected_ = true;
        std::unordered_set<std::string> inUse;
        inUse.reserve(proj_.objects()->size());
        proj_.objects()->forEach([&inUse](PBXObject& object) {
            if (!object.reference()->temporary())
                inUse.insert(object.uuid());
        });
        // Replaces whatever an earlier run left, so a generator used twice starts from this
        // document's identifiers.
        generator_.references = std::move(inUse);
    }

    ReferenceGenerator& generator_;
    PBXProj& proj_;
    Identifiers path_;
    bool collected_ = false;
    // Shared by every group walk of the run. A group reached from the main group, the products
    // group and a project reference is fixed only under the first path.
    std::unordered_set<const PBXGroup*> walked_;
};

void ReferenceGenerator::fixTemporaryReferences(PBXProj& proj) {
    // With no root there is nothing to walk; the encoder then reports the missing root.
    if (!proj.rootObjectReference)
        return;
    // Throws if the root does not resolve to a project, before any identifier changes.
    PBXProject& project = proj.rootObjectReference->requireObject<PBXProject>();

    Walk walk(*this, proj);
    // The project's name stays at the bottom of the path for every object of the run.
    Walk::Scope projectScope(walk, std::string_view(project.name));

    // Project pass: the project, its packages, each target's product dependencies and the target.
    walk.fix(project);
    for (XCRemoteSwiftPackageReference* package : project.packages()) {
        // An empty view still converts to a present name, so a package without a URL is fixed with
        // an empty last name.
        walk.fix(*package,
                 package->repositoryURL ? std::string_view(*package->repositoryURL) : std::string_view());
    }
    // Read once and used by both the project pass and the target pass below.
    const std::vector<PBXTarget*> targets = project.targets();
    for (PBXTarget* target : targets) {
        // Product dependencies get [project, target, product name]; the target itself gets
        // [project, target].
        Walk::Scope targetScope(walk, std::string_view(target->name));
        for (const ReferencePtr& dependencyReference : target->packageProductDependencyReferences) {
            auto* dependency = dependencyReference
                                   ? dependencyReference->resolvedObject<XCSwiftPackageProductDependency>()
                                   : nullptr;
            if (dependency)
                walk.fix(*dependency, dependency->productName);
        }
        walk.fix(*target);
    }

    // A project made in memory may lack a main group that resolves; its walk is then skipped.
    if (project.mainGroupReference) {
        if (auto* mainGroup = project.mainGroupReference->resolvedObject<PBXGroup>())
            walk.group(*mainGroup);
    }
    if (project.productsGroupReference) {
        if (auto* products = project.productsGroupReference->resolvedObject<PBXGroup>())
            walk.group(*products);
    }

    for (const ProjectReference& entry : project.projectReferences) {
        if (entry.empty())
            continue;
        // Both keys must be present and set, and both must resolve, or the entry is skipped.
        auto projectRef = entry.find("ProjectRef");
        auto productGroup = entry.find("ProductGroup");
        if (projectRef == entry.end() || productGroup == entry.end() || !projectRef->second ||
            !productGroup->second)
            continue;
        auto* file = projectRef->second->resolvedExactly<PBXFileReference>();
        auto* group = productGroup->second->resolvedObject<PBXGroup>();
        if (!file || !group)
            continue;
        const std::string* fileName = file->nameOrPath() ? &*file->nameOrPath() : nullptr;
        walk.fix(*file, fileName ? std::optional<std::string_view>(*fileName) : std::nullopt);
        // The group is walked under the file's name, or under an empty name when the file has
        // none.
        Walk::Scope fileScope(walk, fileName ? std::string_view(*fileName) : std::string_view());
        walk.group(*group);
    }

    // Targets come after the group walks, so their build files can be named after file identifiers
    // that are already final.
    for (PBXTarget* target : targets)
        walk.target(*target);

    // The project's own configurations come last, with paths such as ["Demo", "Release"].
    walk.configurationList(project.buildConfigurationListReference);
}

} // namespace loomfile
