// Small shared helpers: XML boolean words, quoting, property-list loading, MD5 text.
#include "project-file/core/utils.h"

#include "platform/crypto/md5.h"
#include "platform/plist/reader.h"
#include "project-file/core/constants.h"

#include <exception>
#include <filesystem>

namespace loomfile {

std::string_view xmlString(bool value) {
    return value ? "YES" : "NO";
}

unsigned toInt(bool value) {
    return value ? 1u : 0u;
}

// Room is reserved for the text plus both quotes. Embedded quotes are not escaped, so quoted("")
// gives two quote characters.
std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result.push_back('"');
    result.append(text);
    result.push_back('"');
    return result;
}

// A lone double quote is both the front and the back character, so it counts as quoted; the empty
// text does not.
bool isQuoted(std::string_view text) {
    return !text.empty() && text.front() == '"' && text.back() == '"';
}

std::optional<plist::Dictionary> loadPlist(const std::string& path) {
    try {
        plist::Value value = plist::parse(plist::readFile(std::filesystem::path(path), ReadLimit::propertyList));
        // A file that parses but whose top value is not a dictionary, such as an array, falls
        // through to nullopt. A dictionary is moved out of the parsed value rather than copied.
        if (plist::Dictionary* dictionary = value.asDictionary())
            return std::move(*dictionary);
    } catch (const std::exception&) {
        // Missing, unreadable and malformed files all read as absent.
    }
    return std::nullopt;
}

std::string md5(std::string_view text) {
    return crypto::md5Hex(text);
}

} // namespace loomfile
