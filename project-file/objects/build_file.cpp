// Build files: the kinds of phase, decoding, resolving views, labels and the entry a phase gives them.
#include "project-file/objects/build_file.h"

#include "project-file/core/decoding.h"
#include "project-file/core/linked_equality.h"
#include "project-file/core/object_class.h"
#include "project-file/core/objects.h"
#include "project-file/core/plist_entry.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/file_element.h"

#include <array>
#include <utility>

namespace loomfile {

namespace {
// The order must match BuildPhase's enumerators, because rawValue indexes this array by the enum
// value and buildPhaseFromRawValue casts the index back.
constexpr std::array<std::string_view, 7> kBuildPhaseRawValues = {
    "Sources", "Frameworks", "Resources", "CopyFiles", "Run Script", "Headers", "Rez",
};
} // namespace

std::string_view rawValue(BuildPhase phase) {
    // There is no bounds check, so phase must be one of the seven values.
    return kBuildPhaseRawValues[static_cast<std::size_t>(phase)];
}

std::optional<BuildPhase> buildPhaseFromRawValue(std::string_view raw) {
    // An exact, case-sensitive match; an unknown text gives nullopt.
    for (std::size_t i = 0; i < kBuildPhaseRawValues.size(); ++i)
        if (kBuildPhaseRawValues[i] == raw)
            return static_cast<BuildPhase>(i);
    return std::nullopt;
}

// ---- PBXBuildFile ----

PBXBuildFile::PBXBuildFile(const PBXFileElement* file, const PBXObject* product,
                           std::optional<plist::Dictionary> settingsValue, std::optional<std::string> filter,
                           std::optional<std::vector<std::string>> filters)
    : PBXObject(kKinds.first), fileReference(file ? file->reference() : nullptr),
      productReference(product ? product->reference() : nullptr), settings(std::move(settingsValue)),
      platformFilter(std::move(filter)), platformFilters(std::move(filters)) {}

PBXBuildFile::PBXBuildFile(ObjectDecoder& decoder) : PBXObject(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<PBXBuildFile>);
}

PBXFileElement* PBXBuildFile::file() const {
    // Null when no file is referenced; otherwise the reference is resolved as a file element.
    return fileReference ? fileReference->resolvedObject<PBXFileElement>() : nullptr;
}

void PBXBuildFile::setFile(const PBXFileElement* element) {
    fileReference = element ? element->reference() : nullptr;
}

std::optional<std::string> PBXBuildFile::productComment(const PBXObject&,
                                                        const PBXObjectReference& reference) {
    // The package product's class lies above this folder: it is found by its kind, and its name
    // read through its table.
    const PBXObject* product =
        reference.resolvedObject(kinds::only(ObjectKind::XCSwiftPackageProductDependency));
    // The result is nullopt when the reference is not a package product dependency or has no
    // productName text. The first parameter is not used.
    const std::string* name = product ? textField(*product, "productName") : nullptr;
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

std::optional<std::string> PBXBuildFile::label() const {
    // The file's name or path comes first. The product's name is used only when there is no file,
    // or the file has neither a name nor a path.
    if (const PBXFileElement* element = file()) {
        if (const auto& text = element->nameOrPath())
            return text;
    }
    return productReference ? productComment(*this, *productReference) : std::nullopt;
}

bool fieldEqual(const std::weak_ptr<PBXBuildPhase>& a, const std::weak_ptr<PBXBuildPhase>& b) {
    auto left = a.lock();
    auto right = b.lock();
    // Two empty or expired links count as equal, and exactly one empty link counts as unequal;
    // otherwise the linked objects themselves are compared.
    if (!left || !right)
        return !left && !right;
    return linkedObjectsEqual(std::move(left), std::move(right));
}

// ---- PBXBuildPhaseFile ----

static_assert(PlistSerializable<PBXBuildPhaseFile>);

std::optional<std::string> PBXBuildPhaseFile::keyComment() const {
    if (!buildPhase)
        return std::nullopt;
    auto phaseName = buildPhase->name();
    if (!phaseName)
        return std::nullopt;
    // buildFile is dereferenced unchecked and must be set. A missing label shows as "(null)", so a
    // comment reads, for example, "main.swift in Sources".
    std::string text = buildFile->label().value_or("(null)");
    text += " in ";
    text += *phaseName;
    return text;
}

PlistEntry PBXBuildPhaseFile::plistEntry(const std::string& reference) const {
    // The build file's own entry is reused; its key comment is replaced only when this phase entry
    // has one.
    PlistEntry entry = buildFile->plistEntry(reference);
    if (auto comment = keyComment())
        entry.key.comment = std::move(comment);
    return entry;
}

void PBXBuildPhaseFile::writeEntry(std::string& out, const std::string& reference) const {
    const std::optional<std::string> comment = keyComment();
    // The build file is written in its single-line form; a null comment pointer means no key
    // comment.
    buildFile->writeEntry(out, reference, /*multiline=*/false, comment ? &comment : nullptr);
}

// ---- Registration ----

namespace {
// A build file's own entry names nothing: the writer writes build files through their phases.
std::optional<std::string> keyComment(const PBXBuildFile&) {
    // Returning nullopt leaves the build file's own key without a comment;
    // PBXBuildPhaseFile::keyComment supplies the "<label> in <phase>" comment when the file is
    // written through a phase.
    return std::nullopt;
}
const bool registered = registerObjectClass<PBXBuildFile, &keyComment>();
} // namespace

bool operator==(const PBXBuildPhaseFile& a, const PBXBuildPhaseFile& b) {
    // Two null pointers are equal and one null is unequal; otherwise the objects' own isEqual
    // decides.
    auto same = [](const auto& x, const auto& y) { return x && y ? x->isEqual(*y) : !x && !y; };
    return same(a.buildFile, b.buildFile) && same(a.buildPhase, b.buildPhase);
}

} // namespace loomfile
