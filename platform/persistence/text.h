// The string comparisons of predicates, shared by the SQL functions and the in-memory evaluation.
#pragma once

#include <string>
#include <string_view>

namespace persistence::text {

/// The simple case folding of a UTF-8 text (Unicode's one-to-one C and S mappings: "Ä" to "ä", "Σ"
/// and "ς" to "σ", "ẞ" to "ß"); diacritics stay. Invalid UTF-8 bytes are kept as they are.
std::string fold(std::string_view utf8);

/// The string operators of predicates. With `caseInsensitive`, both sides are case-folded first.
/// As the platform's predicates do, an empty right side never begins, ends or is contained in a text.
enum class Operation { equal, beginsWith, endsWith, contains };
bool matches(Operation operation, bool caseInsensitive, std::string_view lhs, std::string_view rhs);

} // namespace persistence::text
