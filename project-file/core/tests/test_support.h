// Helpers shared by the test binaries of the project-file package.
#pragma once

#include <exception>
#include <string>

namespace loomfile::testing {

/// The message of what `f` throws, or "no error".
template <class F> std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace loomfile::testing
