// Inputs of the benchmarks: real project files of the corpus and a large generated one.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

/// A project of about `objects` objects: one app target whose sources phase lists a build file
/// for every source file, the files spread over groups of 50, configuration lists and
/// configurations. Written exactly as Xcode lays files out, so it reads and writes back unchanged.
std::string generatedProject(std::size_t objects);

/// The bytes of a project file of the corpus (by its file name there), or empty when it is absent.
std::string corpusFile(const char* name);

} // namespace bench
