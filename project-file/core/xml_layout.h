// Writes an XML document in the IDE's own layout for schemes, breakpoint lists and workspace data.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace loomfile {

/// The whole file text of `document`: the XML declaration (version and upper-cased encoding from
/// the document's declaration node, 1.0 and UTF-8 when absent; standalone is never written), then
/// the root element with three spaces of indentation per level, every attribute on a line of its
/// own in the IDE's order, and explicit closing tags. Throws std::invalid_argument when the
/// document has no root element.
std::string xcodeLayoutXML(const pugi::xml_document& document);

} // namespace loomfile
