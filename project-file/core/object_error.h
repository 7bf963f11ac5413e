// Errors of the object model: unknown elements, unresolvable references, orphaned objects.
#pragma once

#include "project-file/core/error.h"

#include <string>

namespace loomfile {

// An error of the object model, built only through the static factories below: a case plus up to
// two strings, whose meaning depends on the case.
class PBXObjectError : public Error {
public:
    enum class Case { unknownElement, objectNotFound, orphaned, missingIsa, objectsReleased };

    // Each factory fills the slots its case reads in `description`; `orphaned` is the only case
    // that uses both, with the class name first and the identifier second.
    static PBXObjectError unknownElement(std::string isa) {
        return {Case::unknownElement, std::move(isa), {}};
    }
    static PBXObjectError objectNotFound(std::string reference) {
        return {Case::objectNotFound, std::move(reference), {}};
    }
    static PBXObjectError orphaned(std::string type, std::string reference) {
        return {Case::orphaned, std::move(type), std::move(reference)};
    }
    static PBXObjectError missingIsa() { return {Case::missingIsa, {}, {}}; }
    static PBXObjectError objectsReleased() { return {Case::objectsReleased, {}, {}}; }

    Case kind() const { return case_; }
    /// The isa, the identifier, or (orphaned) the class name.
    const std::string& payload() const { return first_; }
    /// The identifier of an orphaned object.
    const std::string& reference() const { return case_ == Case::orphaned ? second_ : first_; }

    std::string description() const override {
        switch (case_) {
        case Case::unknownElement:
            return "The element " + first_ + " is not supported.";
        case Case::objectNotFound:
            return "PBXObject with reference \"" + first_ + "\" not found.";
        case Case::orphaned:
            return "Trying to use object " + first_ + " with reference '" + second_ +
                   "' before being added to any project";
        case Case::missingIsa:
            return "Isa property is missing.";
        case Case::objectsReleased:
            return "The PBXObjects instance has been released before saving.";
        }
        // Reached only for a value outside the five enumerators.
        return {};
    }

private:
    // Private, so every error comes from a factory and its case and strings always match.
    PBXObjectError(Case c, std::string first, std::string second)
        : case_(c), first_(std::move(first)), second_(std::move(second)) {}
    Case case_;
    std::string first_, second_;
};

} // namespace loomfile
