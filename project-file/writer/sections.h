// The 24 object sections of a project file, their entries rendered on several threads.
#pragma once

#include "project-file/core/output_settings.h"

#include <cstddef>
#include <string>

namespace loomfile {

class PBXObjects;

/// Appends every non-empty section of the store, in the fixed section order, each object in its
/// section's order. Entries are built and laid out in parallel chunks and joined in order, so the
/// text does not depend on `threads` (0: all cores, 1: the calling thread alone). When entries
/// throw, the error of the first failing object in output order is rethrown and nothing is
/// appended.
void appendObjectSections(std::string& out, const PBXObjects& objects, PBXFileOrder fileListOrder,
                          std::size_t threads);

} // namespace loomfile
