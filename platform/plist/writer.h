// Writer of XML property lists in the layout the platform's own serialisation produces.
#pragma once

#include "platform/plist/value.h"

#include <string>

namespace plist {

/// The XML property-list text of a value: the XML declaration, the DOCTYPE, a <plist
/// version="1.0"> element, one element per line indented by tabs, dictionary keys in ascending
/// byte order, empty containers as <dict/> and <array/>, reals in their shortest round-trip form,
/// dates as whole UTC seconds, data as base64 lines, and a final line end.
std::string writeXML(const Value& root);

} // namespace plist
