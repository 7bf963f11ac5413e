// The 24 object classes of a project file, listed once; kinds, class names and class ranges derive from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace loomfile {

// X(Class) for every concrete class, ordered so that each base class covers one contiguous range of
// kinds: build phases, then file elements (with the groups together), then targets, all inside the
// container items.
#define LOOMFILE_OBJECT_CLASSES(X)                                                                           \
    X(PBXBuildFile)                                                                                          \
    X(PBXBuildRule)                                                                                          \
    X(XCBuildConfiguration)                                                                                  \
    X(XCConfigurationList)                                                                                   \
    X(PBXContainerItemProxy)                                                                                 \
    X(PBXProject)                                                                                            \
    X(PBXTargetDependency)                                                                                   \
    X(PBXCopyFilesBuildPhase)                                                                                \
    X(PBXShellScriptBuildPhase)                                                                              \
    X(PBXHeadersBuildPhase)                                                                                  \
    X(PBXFrameworksBuildPhase)                                                                               \
    X(PBXResourcesBuildPhase)                                                                                \
    X(PBXSourcesBuildPhase)                                                                                  \
    X(PBXRezBuildPhase)                                                                                      \
    X(PBXFileReference)                                                                                      \
    X(PBXReferenceProxy)                                                                                     \
    X(PBXGroup)                                                                                              \
    X(PBXVariantGroup)                                                                                       \
    X(XCVersionGroup)                                                                                        \
    X(PBXNativeTarget)                                                                                       \
    X(PBXAggregateTarget)                                                                                    \
    X(PBXLegacyTarget)                                                                                       \
    X(XCRemoteSwiftPackageReference)                                                                         \
    X(XCSwiftPackageProductDependency)

enum class ObjectKind : std::uint8_t {
#define LOOMFILE_KIND(name) name,
    LOOMFILE_OBJECT_CLASSES(LOOMFILE_KIND)
#undef LOOMFILE_KIND
};

#define LOOMFILE_COUNT(name) +1
inline constexpr std::size_t kObjectKindCount = 0 LOOMFILE_OBJECT_CLASSES(LOOMFILE_COUNT);
#undef LOOMFILE_COUNT

/// The class name of a kind, which is also its "isa" in a project file.
inline constexpr std::array<std::string_view, kObjectKindCount> kObjectKindNames = {
#define LOOMFILE_NAME(name) std::string_view(#name),
    LOOMFILE_OBJECT_CLASSES(LOOMFILE_NAME)
#undef LOOMFILE_NAME
};

constexpr std::string_view isaName(ObjectKind kind) {
    return kObjectKindNames[static_cast<std::size_t>(kind)];
}

/// The kind whose class name is exactly `isa` (case counts); none for base classes and unknown names.
std::optional<ObjectKind> objectKind(std::string_view isa);

/// A closed range of kinds: a class together with its subclasses.
struct KindRange {
    ObjectKind first, last;
    constexpr bool contains(ObjectKind k) const { return k >= first && k <= last; }
};

namespace kinds {
inline constexpr KindRange all{ObjectKind::PBXBuildFile, ObjectKind::XCSwiftPackageProductDependency};
inline constexpr KindRange containerItems{ObjectKind::PBXCopyFilesBuildPhase,
                                          ObjectKind::XCSwiftPackageProductDependency};
inline constexpr KindRange buildPhases{ObjectKind::PBXCopyFilesBuildPhase, ObjectKind::PBXRezBuildPhase};
inline constexpr KindRange fileElements{ObjectKind::PBXFileReference, ObjectKind::XCVersionGroup};
inline constexpr KindRange groups{ObjectKind::PBXGroup, ObjectKind::XCVersionGroup};
inline constexpr KindRange targets{ObjectKind::PBXNativeTarget, ObjectKind::PBXLegacyTarget};
constexpr KindRange only(ObjectKind k) {
    return {k, k};
}
} // namespace kinds

} // namespace loomfile
