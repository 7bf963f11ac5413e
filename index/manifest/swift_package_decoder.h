// The package manifest reader: name, dependency URLs and target names of a Package.swift, read off its syntax
// tree.
#pragma once

#include "platform/fs/path.h"

#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

/// Reads a manifest without running it: the `Package` call's "name" argument, the "url" of every
/// argument list inside "dependencies" and the "name" of every argument list inside "targets".
class SwiftPackageDecoder {
public:
    class Error : public std::exception {
    public:
        /// `tooLarge`: the manifest holds more tokens than the parser takes whole; `tooComplex`:
        /// its parse ran past its time limit. Either way what it declares cannot be told: unlike
        /// `noPackage`, they say nothing of the package.
        enum Case { noPackage, tooLarge, tooComplex };
        Error(Case value) : value_(value) {}
        /// A manifest of `tokens` tokens, past the parser's limit.
        static Error tooLargeToParse(std::size_t tokens);
        /// A manifest whose parse did not end within `timeLimit`.
        static Error tooComplexToParse(std::chrono::microseconds timeLimit);
        Case value() const { return value_; }
        /// "noPackage", which has no message of its own; for `tooLarge`, "too large to parse: N
        /// tokens, at most 32,000"; for `tooComplex`, "too complex to parse within 2 seconds".
        const char* what() const noexcept override {
            return message_.empty() ? "noPackage" : message_.c_str();
        }
        /// Errors of one case are equal, whatever count they name.
        friend bool operator==(const Error& a, const Error& b) { return a.value_ == b.value_; }

    private:
        Case value_;
        std::string message_;
    };

    struct Package {
        std::string name;
        /// The texts that parse as URLs, in the order met (inner argument lists first).
        std::vector<std::string> dependencies;
        std::vector<std::string> targets;
        friend bool operator==(const Package&, const Package&) = default;
    };

    /// The most a manifest is read to. Real manifests are tens of KiB (the corpus's largest is 23 KiB),
    /// and parsing takes many times a manifest's size, so a few MiB leave wide room while no file
    /// can make a reading take much memory.
    static constexpr std::size_t kManifestReadLimit = std::size_t{4} << 20;

    /// How long a manifest's parse may take. Real manifests parse in milliseconds; some short
    /// garbage texts send the parser's error recovery into endless work.
    static constexpr std::chrono::microseconds kParseTimeLimit = std::chrono::seconds(2);

    /// Reads the manifest at `path`. Throws std::system_error (naming the path) when the file
    /// cannot be read (also when it is no regular file, or past `kManifestReadLimit`), Error(tooLarge)
    /// when it holds more tokens than the parser takes whole, Error(tooComplex) when its parse runs
    /// past `kParseTimeLimit`, Error(noPackage) when it holds no usable `Package` call. Text that is
    /// not Swift still yields whatever the parser's tree holds.
    static Package decode(const files::Path& path);

    /// The same for a manifest's bytes: Error(noPackage) also for bytes that are not UTF-8.
    static Package decodeBytes(std::string bytes, std::chrono::microseconds timeLimit = kParseTimeLimit);

    /// Whether a dependency text reads as a URL (absolute or relative), as the platform's URL type
    /// of the macOS versions the application supports accepts it.
    static bool isURL(std::string_view text);
};

} // namespace orvanta

template <> struct std::hash<orvanta::SwiftPackageDecoder::Error> {
    std::size_t operator()(const orvanta::SwiftPackageDecoder::Error& e) const noexcept {
        return std::hash<int>()(static_cast<int>(e.value()));
    }
};
