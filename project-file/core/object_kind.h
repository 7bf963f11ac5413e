// The 24 object classes of a project file, listed once; kinds, class names and class ranges derive from it.
#pragma once

#include <algorithm>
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

/// Every kind once: those of `leading` in their order, then the others in the order of the kind
/// list. The fixed orders of the store are written this way, so that a class added to the kind
/// list takes its place in them without another edit. Compiling fails on a kind listed twice.
template <std::size_t N>
consteval std::array<ObjectKind, kObjectKindCount> completeOrder(const std::array<ObjectKind, N>& leading) {
    std::array<bool, kObjectKindCount> seen{};
    std::array<ObjectKind, kObjectKindCount> order{};
    std::size_t next = 0;
    for (ObjectKind kind : leading) {
        if (seen[static_cast<std::size_t>(kind)])
            throw "a kind is listed twice";
        seen[static_cast<std::size_t>(kind)] = true;
        order[next++] = kind;
    }
    for (std::size_t i = 0; i < kObjectKindCount; ++i)
        if (!seen[i])
            order[next++] = static_cast<ObjectKind>(i);
    return order;
}

/// The order of the sections of a project file: by class name.
inline constexpr std::array<ObjectKind, kObjectKindCount> kSectionOrder = [] {
    std::array<ObjectKind, kObjectKindCount> order{};
    for (std::size_t i = 0; i < kObjectKindCount; ++i)
        order[i] = static_cast<ObjectKind>(i);
    std::sort(order.begin(), order.end(), [](ObjectKind a, ObjectKind b) { return isaName(a) < isaName(b); });
    return order;
}();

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
