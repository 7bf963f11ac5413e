// Hostile inputs of every shape that once broke a read or a write, as generators that scale.
#pragma once

#include <cstddef>
#include <string>

namespace regression {

/// A project whose main group holds a chain of `levels` groups, each the only child of the one
/// before (100,000 levels make 12.7 MB). Text format, laid out as the writer lays it out, so that
/// it writes back byte for byte.
std::string nestedGroups(std::size_t levels);

/// A binary property list whose root array lists one array `copies` times, that array holding
/// `references` references to a single `true` (1,048,576 and 63 make a 1 MB file that spells 66
/// million values).
std::string sharedReferences(std::size_t references, std::size_t copies);

/// A small project whose target's product name holds the byte 0xFF, which is no UTF-8, in each
/// of the three formats.
std::string invalidUTF8Text();
std::string invalidUTF8XML();
std::string invalidUTF8Binary();

} // namespace regression
