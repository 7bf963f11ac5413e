// Turns a project document into the text of a project file, in Xcode's own layout.
#pragma once

#include "project-file/core/output_settings.h"
#include "project-file/writer/reference_generator.h"

#include <cstddef>
#include <memory>
#include <string>

namespace loomfile {

class PBXProj;

/// One encoder serves one write.
class PBXProjEncoder {
public:
    /// `threads` is the number of threads that lay out entries (0: all cores, 1: the calling
    /// thread alone); the text is the same for every value.
    PBXProjEncoder(PBXOutputSettings outputSettings, std::unique_ptr<ReferenceGenerating> referenceGenerator,
                   std::size_t threads = 0);

    /// The whole file text. First gives temporary identifiers their final form and applies the
    /// sorting the settings ask for; both changes stay in the document. Throws the reference
    /// generator's errors, PBXProjEncoderError::emptyProjectReference when the document has no
    /// root, and whatever an object's entry throws (then no text results).
    std::string encodeProject(PBXProj& proj);

    PBXOutputSettings outputSettings;
    std::unique_ptr<ReferenceGenerating> referenceGenerator;
    std::size_t threads;
};

} // namespace loomfile
