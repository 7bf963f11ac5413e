// The document frame of a project file around its object sections.
#include "project-file/writer/encoder.h"

#include "project-file/core/errors.h"
#include "project-file/core/pbxproj.h"
#include "project-file/core/project_text.h"
#include "project-file/writer/sections.h"
#include "project-file/writer/sorting.h"

namespace loomfile {

PBXProjEncoder::PBXProjEncoder(PBXOutputSettings outputSettings_,
                               std::unique_ptr<ReferenceGenerating> referenceGenerator_, std::size_t threads_)
    : outputSettings(outputSettings_), referenceGenerator(std::move(referenceGenerator_)), threads(threads_) {
}

std::string PBXProjEncoder::encodeProject(PBXProj& proj) {
    // Identifiers are fixed first, so the sort, the sections and the footer below all see final
    // identifiers. With no root, the generator returns without changes and the check below throws.
    if (referenceGenerator)
        referenceGenerator->fixTemporaryReferences(proj);
    if (!proj.rootObjectReference)
        throw PBXProjEncoderError::emptyProjectReference();
    const PBXObjects& objects = *proj.objects();
    sortDocument(objects, outputSettings);

    std::string text;
    appendHeader(text, proj.archiveVersion, proj.objectVersion);
    appendObjectSections(text, objects, outputSettings.projFileListOrder, threads);
    // The root's identifier is read after the fix, so a root project made in memory is written
    // with its final identifier.
    appendFooter(text, proj.rootObjectReference->value());
    return text;
}

} // namespace loomfile
