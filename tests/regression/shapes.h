// Hostile inputs of every shape that once broke a read or a write, as generators that scale.
#pragma once

#include "platform/plist/value.h"

#include <cstddef>
#include <string>

namespace regression {

/// A project whose main group holds a chain of `levels` groups, each the only child of the one
/// before (100,000 levels make 12.7 MB). Text format, laid out as the writer lays it out, so that
/// it writes back byte for byte.
std::string nestedGroups(std::size_t levels);

/// A small project whose configuration's build settings nest `levels` dictionaries, each opening
/// on a line indented as an entry of "objects" is (two tabs and a key), each holding `lines` such
/// lines before the next level (64 levels of 35,000 lines make 52 MB). A parallel parse that cuts
/// "objects" at such lines guesses wrong at nearly every cut.
std::string entryLikeNesting(std::size_t levels, std::size_t lines);

/// A small project with one more top-level key that holds a list of `count` empty lists (52
/// million make 208 MB).
std::string emptyLists(std::size_t count);

/// A small project whose configuration has one build setting, a list of `count` one-letter texts:
/// two bytes of input for each value the read makes.
std::string shortTextsInSettings(std::size_t count);

/// A binary property list whose root array lists one array `copies` times, that array holding
/// `references` references to a single `true` (1,048,576 and 63 make a 1 MB file that spells 66
/// million values).
std::string sharedReferences(std::size_t references, std::size_t copies);

/// A value of texts, booleans, lists and dictionaries as a binary property list, equal texts shared
/// as writers share them.
std::string binaryList(const plist::Value& value);

enum class Format { text, xml, binary };

/// A small project (a root, its configuration list and configuration, a main group and one target)
/// whose target's product name is `productName`, in one of the three property-list formats.
std::string smallProject(Format format, const std::string& productName);

/// A product name holding the byte 0xFF, which is no UTF-8.
inline const std::string kInvalidUTF8Name = "App\xFF";

} // namespace regression
