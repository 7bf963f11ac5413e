// The common error channel of the project-file package: every error type derives from Error.
#pragma once

#include <exception>
#include <string>

namespace loomfile {

/// Base of every error the package throws. `description()` is the message callers log or show;
/// `what()` gives the same text.
class Error : public std::exception {
public:
    const char* what() const noexcept override {
        if (message_.empty())
            message_ = description();
        return message_.c_str();
    }
    virtual std::string description() const = 0;

private:
    mutable std::string message_;
};

} // namespace loomfile
