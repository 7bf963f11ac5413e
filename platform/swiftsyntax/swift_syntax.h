// The Swift-source parser: a concrete syntax tree of a source text, with the roles and the visitor readers
// use.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tree_sitter/api.h>
#include <vector>

namespace swiftsyntax {

class SourceFile;

/// A token: its text exactly as written in the source. The delimiters of every kind of string
/// literal ("…", """…""", #"…"#) are string-literal quotes; a literal's segments read as one
/// token whose text runs up to the first interpolation (for a multi-line literal, without the
/// line break after the opening delimiter and without the closing line's indentation).
class Token {
public:
    std::string_view text() const { return owned_.empty() ? view_ : std::string_view(owned_); }
    bool isStringLiteralQuote() const { return quote_; }

private:
    friend class Syntax;
    Token(std::string_view view, bool quote) : view_(view), quote_(quote) {}
    Token(std::string owned, bool quote) : owned_(std::move(owned)), quote_(quote) {}

    std::string_view view_;
    std::string owned_;
    bool quote_ = false;
};

/// A node of the tree: a cheap handle, valid while its SourceFile lives.
class Syntax {
public:
    enum class Kind : std::uint8_t {
        functionCall, // a call with its callee and argument list (subscripts are not calls)
        argumentList, // the parenthesised or bracketed arguments of a call
        argument,     // an element of an argument list: optional label, expression
        stringLiteral,
        token,   // a leaf
        error,   // text the parser could not place
        missing, // a token the parser only assumed
        other,
    };

    Kind kind() const;

    /// The direct children in the all-nodes view: nodes the parser marked as missing or as errors
    /// included, comments left out (they are trivia). A string literal's children are its opening
    /// delimiter, its segments and its closing delimiter; an expression of one token (an
    /// identifier, a number) has that token as its child.
    std::vector<Syntax> children() const;

    /// The first token in the source-accurate view: assumed (missing) tokens and comments are
    /// passed over. None when the node holds no written token.
    std::optional<Token> firstToken() const;

    /// The whole source text the node covers.
    std::string_view text() const;

    // Roles. Each is for nodes of one kind only.

    /// functionCall: the callee expression.
    Syntax calledExpression() const;
    /// functionCall: the argument list, empty for a call written with a trailing closure only.
    Syntax arguments() const;
    /// argumentList: its elements in order.
    std::vector<Syntax> elements() const;
    bool isEmpty() const { return elements().empty(); }
    /// argument: the label, when the argument has one.
    std::optional<Token> label() const;
    /// argument: the expression; none where the parser found none.
    std::optional<Syntax> expression() const;

private:
    friend class SourceFile;
    friend class SyntaxVisitor;
    // Parts of a string literal that the tree does not hold as nodes of their own.
    // Parts the tree does not hold as nodes of their own: the pieces of a string literal, the
    // empty argument list of a call without parentheses, the token of a one-token expression.
    enum class Piece : std::uint8_t {
        node,
        openingDelimiter,
        segments,
        closingDelimiter,
        emptyArguments,
        leafToken
    };

    Syntax(const SourceFile* file, TSNode node, Piece piece = Piece::node)
        : file_(file), node_(node), piece_(piece) {}
    struct Literal;
    Literal literal() const;
    std::optional<Token> segmentsToken() const;

    const SourceFile* file_;
    TSNode node_; // for a piece of a string literal, the literal
    Piece piece_;
};

/// The parsed source. Owns its text and its tree; nodes handed out refer to both.
class SourceFile {
public:
    /// Parses any text; where it is not valid Swift, the tree holds error and missing nodes.
    /// A UTF-8 byte-order mark at the start is not part of the source, NULs read as spaces (as
    /// Swift reads them), and a line break is added at the end where there is none.
    /// The parser runtime keeps at most 65,535 children per node and corrupts memory beyond
    /// (tens of thousands of comment lines in a row or of unclosed brackets are enough), so a text
    /// that might hold more than `maximumTokens` tokens (about 140 KB of typical Swift) is not
    /// parsed: its tree is empty and `isTooLarge` says so. So is the tree of a parse that runs past
    /// `timeLimit`: some short garbage texts send the runtime's error recovery into endless work
    /// (real manifests parse in milliseconds; the largest text taken, in some 30 ms).
    static std::unique_ptr<SourceFile> parse(std::string text,
                                             std::chrono::microseconds timeLimit = std::chrono::seconds(2));
    /// Half the runtime's limit: each written token may come with one the parser assumes.
    static constexpr std::size_t maximumTokens = 32000;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    Syntax root() const;
    const std::string& text() const { return text_; }
    /// The tokens of the whole text as the limit counts them: every run of word characters, every
    /// other character that is not white space, and every line break; never fewer than the parser
    /// makes of it.
    std::size_t tokenCount() const { return tokens_; }
    /// Whether the text was left unparsed for holding more than `maximumTokens` tokens.
    bool isTooLarge() const { return tokens_ > maximumTokens; }
    /// Whether the parse ran past its time limit, so that its tree is empty whatever the text holds.
    bool isTimedOut() const { return tree_ == nullptr && !isTooLarge(); }

private:
    friend class Syntax;
    friend class SyntaxVisitor;
    SourceFile(std::string text, std::size_t tokens, TSTree* tree)
        : text_(std::move(text)), tokens_(tokens), tree_(tree) {}
    std::string text_;
    std::size_t tokens_;
    TSTree* tree_;
};

/// Walks a subtree after the fashion of the platform's syntax visitors: every node, missing and
/// error nodes included, is reported after its children (inner before outer, siblings in source
/// order) to the hook of its kind.
class SyntaxVisitor {
public:
    virtual ~SyntaxVisitor() = default;
    /// Walks `node` and everything below it; the node itself is reported last. Needs no stack
    /// of its own however deep the tree.
    virtual void walk(const Syntax& node);

protected:
    virtual void visitPostFunctionCall(const Syntax&) {}
    virtual void visitPostArgumentList(const Syntax&) {}
    virtual void visitPostArgument(const Syntax&) {}

private:
    void report(const Syntax& node);
};

} // namespace swiftsyntax
