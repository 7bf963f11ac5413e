// Writing a project document to its file, and batches of file additions on its store.
#include "project-file/core/pbxproj.h"
#include "project-file/writer/batch_updater.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/reference_generator.h"

namespace loomfile {

void PBXProj::write(const files::Path& path, bool /*override*/, const PBXOutputSettings& outputSettings) {
    PBXProjEncoder encoder(outputSettings, std::make_unique<ReferenceGenerator>(outputSettings));
    const std::string text = encoder.encodeProject(*this);
    // The new text goes to a temporary file beside the old one and is renamed into place, so an
    // existing file is never removed before its replacement is complete; whether or not
    // `override` is set, the file at the path ends up replaced.
    path.write(text, /*atomic=*/true);
}

void PBXProj::batchUpdate(const files::Path& sourceRoot,
                          const std::function<void(PBXBatchUpdater&)>& closure) {
    PBXBatchUpdater updater(objects_, sourceRoot);
    closure(updater);
}

} // namespace loomfile
