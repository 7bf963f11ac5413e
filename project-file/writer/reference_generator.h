// Final identifiers for objects made in memory, derived from their place in the project.
#pragma once

#include "project-file/core/output_settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace loomfile {

class PBXProj;
class PBXObject;
class PBXGroup;
class PBXTarget;

/// What the encoder runs before it writes: gives every temporary identifier reachable from the
/// root project its final form.
class ReferenceGenerating {
public:
    virtual ~ReferenceGenerating() = default;
    /// Throws PBXObjectError when the root project does not resolve, before changing anything.
    virtual void fixTemporaryReferences(PBXProj& proj) = 0;
};

/// Derives each identifier from the object's class name and the names on the path from the root
/// project to it (MD5, in the form the settings ask for), trying counters 1, 2, ... until the
/// identifier is unused. Identifiers that are already final never change.
class ReferenceGenerator final : public ReferenceGenerating {
public:
    explicit ReferenceGenerator(PBXOutputSettings settings) : outputSettings(settings) {}

    void fixTemporaryReferences(PBXProj& proj) override;

    PBXOutputSettings outputSettings;
    /// The identifiers in use: replaced by those of the document when a run meets its first
    /// object to fix (before anything changes), then grown by every identifier handed out.
    std::unordered_set<std::string> references;

    /// The class name without "PBX" and "XC", reduced to its upper-case letters ("FR" for
    /// PBXFileReference).
    static std::string acronym(std::string_view typeName);
    /// One candidate identifier for the names on the object's path and a counter from 1.
    static std::string makeIdentifier(std::string_view acronym, std::string_view typeName,
                                      const std::vector<std::string_view>& identifiers, std::uint64_t counter,
                                      PBXReferenceFormat format);

private:
    using Identifiers = std::vector<std::string_view>;
    class Walk;
    void fixReference(PBXObject& object, const Identifiers& identifiers);
};

} // namespace loomfile
