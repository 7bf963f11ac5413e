// A large, valid project file in Xcode's own layout, generated for benchmarks and tests.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

/// A project of about `objects` objects: one app target whose sources phase lists a build file
/// for every source file, the files spread over groups of 50, configuration lists and
/// configurations. Written exactly as Xcode lays files out, so it reads and writes back unchanged.
std::string generatedProject(std::size_t objects);

} // namespace bench
