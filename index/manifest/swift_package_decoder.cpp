// Reading a manifest's package name, dependency URLs and target names by pattern over its syntax tree.
#include "index/manifest/swift_package_decoder.h"

#include "index/manifest/package_visitors.h"

#include <array>

namespace orvanta {

using swiftsyntax::Syntax;

namespace {

// The first element of the list whose label reads exactly `label`.
std::optional<Syntax> labelled(const Syntax& list, std::string_view label) {
    // A linear scan returning the first match, so a repeated label's later elements are never
    // seen.
    for (const Syntax& element : list.elements()) {
        const auto token = element.label();
        if (token && token->text() == label)
            return element;
    }
    return std::nullopt;
}

// For ("dependencies", "url"), finds the "dependencies" element and collects the "url" of every
// argument list nested anywhere inside it; with no such element the result is empty.
std::vector<std::string> argumentValues(const Syntax& list, std::string_view container,
                                        std::string argument) {
    const auto element = labelled(list, container);
    if (!element)
        return {};
    FunctionArgumentValueFinder finder(std::move(argument));
    finder.walk(*element);
    return std::move(finder.values);
}

// Characters a URL may hold as they are (RFC 3986: unreserved, reserved and the percent sign).
constexpr std::array<bool, 128> urlCharacters = [] {
    // Starts all false and covers ASCII only; `isURL` rejects any byte of 128 or more before it
    // indexes here.
    std::array<bool, 128> table{};
    for (char c = 'a'; c <= 'z'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (char c = 'A'; c <= 'Z'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (const char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

SwiftPackageDecoder::Error SwiftPackageDecoder::Error::tooLargeToParse(std::size_t tokens) {
    static_assert(swiftsyntax::SourceFile::maximumTokens == 32000, "the message names the limit");
    Error error(tooLarge);
    error.message_ = "too large to parse: " + std::to_string(tokens) + " tokens, at most 32,000";
    return error;
}

SwiftPackageDecoder::Error SwiftPackageDecoder::Error::tooComplexToParse(std::chrono::microseconds timeLimit) {
    // Whole seconds read as seconds, anything else as milliseconds: 2 s gives 2000 ms and "2
    // seconds", 1500 ms gives "1500 milliseconds".
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(timeLimit).count();
    Error error(tooComplex);
    error.message_ = "too complex to parse within " +
                     (milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " seconds"
                                               : std::to_string(milliseconds) + " milliseconds");
    return error;
}

bool SwiftPackageDecoder::isURL(std::string_view text) {
    if (text.empty())
        return false;
    std::size_t fragments = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 128 || !urlCharacters[c])
            return false;
        // A percent sign needs two hex digits after it: "a%2" fails because at i = 1, i + 2 = 3
        // reaches the size of 3.
        if (c == '%' && (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])))
            return false;
        // At most one '#': "a#b#c" fails at the second.
        if (c == '#' && ++fragments > 1)
            return false;
    }
    // Brackets belong only around an IP literal host: "//[" … "]" before the path.
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']');
    if (open != std::string_view::npos || close != std::string_view::npos) {
        const std::size_t authority = text.find("//");
        if (authority == std::string_view::npos || open != authority + 2 || close == std::string_view::npos ||
            close < open || text.find_first_of("[]", open + 1) != close ||
            text.find_first_of("[]", close + 1) != std::string_view::npos)
            return false;
        // A '/', '?' or '#' before the ']' would put the bracket inside the path: "//[a/b]" fails
        // because the '/' at 4 comes before the ']' at 6.
        const std::size_t pathStart = text.find_first_of("/?#", authority + 2);
        if (pathStart != std::string_view::npos && pathStart < close)
            return false;
    }
    return true;
}

SwiftPackageDecoder::Package SwiftPackageDecoder::decode(const files::Path& path) {
    return decodeBytes(path.read(kManifestReadLimit));
}

SwiftPackageDecoder::Package SwiftPackageDecoder::decodeBytes(std::string bytes,
                                                              std::chrono::microseconds timeLimit) {
    // Bytes that are not UTF-8 are reported as no package, before any parse.
    if (!files::isValidUTF8(bytes))
        throw Error(Error::noPackage);
    const auto source = swiftsyntax::SourceFile::parse(std::move(bytes), timeLimit);
    // Either tree is empty, which would read as a file without a package.
    if (source->isTooLarge())
        throw Error::tooLargeToParse(source->tokenCount());
    if (source->isTimedOut())
        throw Error::tooComplexToParse(timeLimit);

    // Only the last `Package` call found is used; nested or repeated calls are not merged.
    FunctionCallFinder callFinder("Package");
    callFinder.walk(source->root());
    if (!callFinder.packageArguments)
        throw Error(Error::noPackage);
    const Syntax& arguments = *callFinder.packageArguments;

    // Without a "name" argument the manifest counts as having no package, even if it has
    // dependencies or targets.
    const auto nameArgument = labelled(arguments, "name");
    if (!nameArgument)
        throw Error(Error::noPackage);
    ArgumentStringValueFinder nameFinder;
    nameFinder.walk(*nameArgument);
    if (!nameFinder.value)
        throw Error(Error::noPackage);

    Package package;
    package.name = std::move(*nameFinder.value);
    // Dependency texts that fail `isURL` are dropped without error, while target names are kept as
    // read.
    for (std::string& url : argumentValues(arguments, "dependencies", "url"))
        if (isURL(url))
            package.dependencies.push_back(std::move(url));
    package.targets = argumentValues(arguments, "targets", "name");
    return package;
}

} // namespace orvanta
