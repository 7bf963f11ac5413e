// The part of the metadata-query language that discovery evaluates: equality tests joined by && and ||.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::discovery {

/// The attributes a walk can give an entry without reading it.
enum class Attribute {
    contentTypeTree, // kMDItemContentTypeTree: the entry's content type (its tree holds only itself)
    contentType,     // kMDItemContentType
    displayName,     // kMDItemDisplayName: the entry's name
    fileSystemName,  // kMDItemFSName
    other,           // any other attribute: no entry has it, so a test of it never holds
};

struct Condition {
    Attribute attribute;
    std::string value;
};

/// A query in disjunctive form: an entry matches when all conditions of one alternative hold.
class CompiledQuery {
public:
    explicit CompiledQuery(std::vector<std::vector<Condition>> alternatives)
        : alternatives_(std::move(alternatives)) {}

    /// `contentType` is empty for an entry of no known type.
    bool matches(std::string_view contentType, std::string_view name) const;

private:
    std::vector<std::vector<Condition>> alternatives_;
};

/// Reads `attribute == "text"` tests joined by `&&`, `||` and parentheses (&& binding tighter);
/// a text may hold \" and \\. Anything else, or a query whose alternatives would number more
/// than 256, gives none.
std::optional<CompiledQuery> compileQuery(std::string_view text);

/// The content type of a folder or regular file by its name's extension (compared without regard
/// to case, as the platform does): project bundles, workspaces and playgrounds are folders,
/// Swift sources are files. Empty for anything else.
std::string_view contentTypeOf(bool isDirectory, std::string_view name);

} // namespace orvanta::discovery
