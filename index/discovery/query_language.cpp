// Reading the query text into alternatives of conditions, and the content types the walk recognises.
#include "index/discovery/query_language.h"

#include "index/discovery/content_types.h"

#include <cctype>

namespace orvanta::discovery {

namespace {

// Both combinators refuse a query that would expand past this many alternatives, so a hostile or
// careless text fails to compile instead of growing without bound. The default search string
// expands to just four: three single conditions and one pair.
constexpr std::size_t kMaxAlternatives = 256;

using Alternatives = std::vector<std::vector<Condition>>;

// A recursive descent in three levels: disjunction over conjunction over primary. Because "&&"
// sits below "||", it binds tighter. The result is an OR of alternatives, each an AND of
// conditions.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The query compiles only if all of the text is consumed, so trailing text after a valid query
    // rejects the whole query.
    std::optional<Alternatives> parse() {
        auto result = disjunction();
        skipSpace();
        if (!result || pos_ != text_.size())
            return std::nullopt;
        return result;
    }

private:
    std::optional<Alternatives> disjunction() {
        auto result = conjunction();
        while (result && take("||")) {
            auto more = conjunction();
            // A failure anywhere below returns nullopt all the way up; there is no partial result.
            if (!more || result->size() + more->size() > kMaxAlternatives)
                return std::nullopt;
            for (auto& alternative : *more)
                result->push_back(std::move(alternative));
        }
        return result;
    }

    // A && B holds where an alternative of A and one of B both hold: every pairing of the two.
    std::optional<Alternatives> conjunction() {
        auto result = primary();
        while (result && take("&&")) {
            auto right = primary();
            // The product's size is checked before it is built. For example, 16 alternatives times
            // 17 is 272, which is rejected, while 16 times 16 is exactly 256 and is kept.
            if (!right || result->size() * right->size() > kMaxAlternatives)
                return std::nullopt;
            Alternatives product;
            for (const auto& a : *result) {
                for (const auto& b : *right) {
                    // Each pairing is a copy of a's conditions followed by b's. For example, {x}
                    // && {y, z} becomes {x, y} and {x, z}.
                    auto both = a;
                    both.insert(both.end(), b.begin(), b.end());
                    product.push_back(std::move(both));
                }
            }
            result = std::move(product);
        }
        return result;
    }

    std::optional<Alternatives> primary() {
        if (take("(")) {
            auto inner = disjunction();
            if (!inner || !take(")"))
                return std::nullopt;
            return inner;
        }
        const auto name = identifier();
        // The only comparison is `name == "value"`. There is no negation and no other operator,
        // and a bare name fails.
        if (name.empty() || !take("=="))
            return std::nullopt;
        auto value = quoted();
        if (!value)
            return std::nullopt;
        return Alternatives{{Condition{attributeNamed(name), std::move(*value)}}};
    }

    // An unknown attribute still compiles, but as `other`, which `matches` treats as false for
    // every entry.
    static Attribute attributeNamed(std::string_view name) {
        if (name == "kMDItemContentTypeTree")
            return Attribute::contentTypeTree;
        if (name == "kMDItemContentType")
            return Attribute::contentType;
        if (name == "kMDItemDisplayName")
            return Attribute::displayName;
        if (name == "kMDItemFSName")
            return Attribute::fileSystemName;
        return Attribute::other;
    }

    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    bool take(std::string_view token) {
        skipSpace();
        if (text_.substr(pos_, token.size()) != token)
            return false;
        pos_ += token.size();
        return true;
    }

    std::string_view identifier() {
        skipSpace();
        const std::size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        // A name starting with a digit comes back empty, so `primary` rejects it.
        if (pos_ > start && std::isdigit(static_cast<unsigned char>(text_[start])))
            return {};
        return text_.substr(start, pos_ - start);
    }

    std::optional<std::string> quoted() {
        if (!take("\""))
            return std::nullopt;
        std::string value;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"')
                return value;
            if (c == '\\') {
                if (pos_ == text_.size() || (text_[pos_] != '"' && text_[pos_] != '\\'))
                    return std::nullopt;
                value.push_back(text_[pos_++]);
            } else {
                value.push_back(c);
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Only `a` is lowered, so `b` must already be lowercase, as every literal passed here is.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return true;
}

} // namespace

// True if any alternative has all of its conditions hold. Checking stops at an alternative's first
// failing condition. With no alternatives, the result is false.
bool CompiledQuery::matches(std::string_view contentType, std::string_view name) const {
    for (const auto& alternative : alternatives_) {
        bool all = true;
        for (const Condition& c : alternative) {
            switch (c.attribute) {
            case Attribute::contentTypeTree:
            case Attribute::contentType:
                // Both type attributes compare against the item's own type alone, with no type
                // tree. An empty type never matches, even a condition whose value is "".
                all = !contentType.empty() && contentType == c.value;
                break;
            case Attribute::displayName:
            case Attribute::fileSystemName:
                // Names compare exactly and case-sensitively, so "package.swift" does not satisfy
                // "Package.swift".
                all = name == c.value;
                break;
            case Attribute::other:
                all = false;
                break;
            }
            if (!all)
                break;
        }
        if (all)
            return true;
    }
    return false;
}

std::optional<CompiledQuery> compileQuery(std::string_view text) {
    auto alternatives = Parser(text).parse();
    if (!alternatives)
        return std::nullopt;
    return CompiledQuery(std::move(*alternatives));
}

// The type comes from the text after the last dot, ignoring case. A folder "App.XcodeProj" is a
// project, and a file "a.b.swift" is Swift source. Names with no dot, or only a leading one such
// as ".swift", get no type. Folders only get bundle types, and files only get Swift source.
std::string_view contentTypeOf(bool isDirectory, std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    const std::string_view extension = name.substr(dot + 1);
    if (isDirectory) {
        if (equalsIgnoringCase(extension, "xcodeproj"))
            return contentTypes::project;
        if (equalsIgnoringCase(extension, "xcworkspace"))
            return contentTypes::workspace;
        if (equalsIgnoringCase(extension, "playground"))
            return contentTypes::playground;
        return {};
    }
    if (equalsIgnoringCase(extension, "swift"))
        return contentTypes::swiftSource;
    return {};
}

} // namespace orvanta::discovery
