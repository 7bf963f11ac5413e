// Writer of XML property lists in the layout of the system's property-list serialiser.
#pragma once

#include "platform/plist/value.h"

#include <string>

namespace plist {

/// The whole text of an XML property list holding `value`: the XML declaration, the property-list
/// DOCTYPE, `<plist version="1.0">`, the value with one tab of indentation per level, `</plist>` and
/// a line feed. Dictionary keys come in ascending byte order (as the system writes them, whatever
/// order they were added in); empty dictionaries and arrays are written `<dict/>` and `<array/>`;
/// texts escape "&", "<" and ">"; reals use the shortest text that reads back the same value.
std::string writeXML(const Value& value);

} // namespace plist
