// The writer's part of the document's write entry and batch updates, registered with the core.
#include "project-file/core/pbxproj.h"
#include "project-file/writer/batch_updater.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/reference_generator.h"

namespace loomfile {

namespace {

std::string encode(PBXProj& document, const PBXOutputSettings& settings) {
    PBXProjEncoder encoder(settings, std::make_unique<ReferenceGenerator>(settings));
    return encoder.encodeProject(document);
}

void batchUpdate(const std::shared_ptr<PBXObjects>& objects, const files::Path& sourceRoot,
                 const std::function<void(PBXBatchUpdater&)>& closure) {
    PBXBatchUpdater updater(objects, sourceRoot);
    closure(updater);
}

const bool registered = [] {
    registerDocumentWriter({&encode, &batchUpdate});
    return true;
}();

} // namespace

} // namespace loomfile
