// Whether a text from a manifest or a store answer may be opened as a web page.
#pragma once

#include <string_view>

namespace orvanta {

/// True only for an absolute http or https address (scheme in any case) with a non-empty host
/// that parses strictly; false for other schemes ("file:", "javascript:"), relative addresses,
/// blanks or control characters.
bool isWebAddress(std::string_view text);
/// The same for https only, as store pages are.
bool isSecureWebAddress(std::string_view text);

} // namespace orvanta
