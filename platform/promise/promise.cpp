// The cancellation error and error descriptions of promises.
#include "platform/promise/promise.h"

namespace promise {

const char* CancellationError::what() const noexcept {
    return "The operation was cancelled.";
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error)
        return false;
    // Rethrowing is how the stored exception's type gets tested: the first handler matches
    // CancellationError and any class derived from it, and everything else falls to the catch-all.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string describe(const std::exception_ptr& error) {
    if (!error)
        return {};
    // A std::exception gives its own what(). A thrown value of any other type, such as an int,
    // gives the fixed text instead.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace promise
