// Random identifiers: version-4 UUID texts and random alphanumeric texts.
#pragma once

#include <cstddef>
#include <string>

namespace uuid {

/// A new random (version 4) UUID in its 36-character upper-case text form,
/// e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F". Thread-safe; each thread draws from its own generator.
std::string uuidString();

/// `length` characters drawn uniformly and independently from a-z, A-Z and 0-9.
std::string randomAlphanumeric(std::size_t length);

} // namespace uuid
