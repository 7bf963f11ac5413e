// The Swift-source parser over tree-sitter and its Swift grammar: roles of nodes, tokens, and the walk.
#include "platform/swiftsyntax/swift_syntax.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <tree_sitter/parser.h>

extern "C" const TSLanguage* tree_sitter_swift(void);

namespace swiftsyntax {

namespace {

// What the readers need to know of each grammar symbol.
enum class Role : std::uint8_t {
    other,
    call,            // call_expression: a callee and a call suffix
    constructorCall, // constructor_expression: a type and a constructor suffix
    callSuffix,
    valueArguments,
    valueArgument,
    argumentLabel,
    colon,
    leftBracket,
    lineString,
    multiLineString,
    rawString,
    quote,       // the " of a single-line literal
    tripleQuote, // the """ of a multi-line literal
    stringText,  // written text of a literal, escapes included
    rawInterpolation,
    typeModifiers,
    comment,
};

// The grammar's scanner asks for its state with calloc(0, …) and then reads and writes it (a
// 32-bit count): heap memory it does not own. Its language is used with a creator that gives
// the state room; the scanner frees it with free() as before.
void* createScannerState() {
    return std::calloc(1, 16);
}

class Grammar {
public:
    static const Grammar& shared() {
        static const Grammar grammar;
        return grammar;
    }
    const TSLanguage* language() const { return &language_; }
    Role role(TSNode node) const {
        const TSSymbol symbol = ts_node_symbol(node);
        return symbol < roles_.size() ? roles_[symbol] : Role::other;
    }

private:
    Grammar() : language_(*tree_sitter_swift()) {
        language_.external_scanner.create = createScannerState;
        const struct {
            const char* name;
            Role role;
        } table[] = {
            {"call_expression", Role::call},
            {"constructor_expression", Role::constructorCall},
            {"call_suffix", Role::callSuffix},
            {"constructor_suffix", Role::callSuffix},
            {"value_arguments", Role::valueArguments},
            {"value_argument", Role::valueArgument},
            {"value_argument_label", Role::argumentLabel},
            {":", Role::colon},
            {"[", Role::leftBracket},
            {"line_string_literal", Role::lineString},
            {"multi_line_string_literal", Role::multiLineString},
            {"raw_string_literal", Role::rawString},
            {"\"", Role::quote},
            {"\"\"\"", Role::tripleQuote},
            {"line_str_text", Role::stringText},
            {"multi_line_str_text", Role::stringText},
            {"str_escaped_char", Role::stringText},
            {"raw_str_interpolation", Role::rawInterpolation},
            {"type_modifiers", Role::typeModifiers},
            {"comment", Role::comment},
            {"multiline_comment", Role::comment},
        };
        // Aliases give one name several symbols, so every symbol is looked at by its name.
        const std::uint32_t count = ts_language_symbol_count(&language_);
        roles_.assign(count, Role::other);
        for (std::uint32_t s = 0; s < count; ++s) {
            const char* name = ts_language_symbol_name(&language_, static_cast<TSSymbol>(s));
            if (name == nullptr)
                continue;
            for (const auto& entry : table)
                if (std::strcmp(name, entry.name) == 0)
                    roles_[s] = entry.role;
        }
    }

    TSLanguage language_;
    std::vector<Role> roles_;
};

Role roleOf(TSNode node) {
    return ts_node_is_null(node) ? Role::other : Grammar::shared().role(node);
}

bool isError(TSNode node) {
    return ts_node_symbol(node) == ts_builtin_sym_error;
}

bool isStringLiteral(Role role) {
    return role == Role::lineString || role == Role::multiLineString || role == Role::rawString;
}

// Calls `body(child)` for each direct child, comments left out, until it returns false.
template <typename Body> void forEachChild(TSNode node, Body body) {
    if (ts_node_is_null(node))
        return;
    TSTreeCursor cursor = ts_tree_cursor_new(node);
    if (ts_tree_cursor_goto_first_child(&cursor)) {
        do {
            const TSNode child = ts_tree_cursor_current_node(&cursor);
            if (roleOf(child) == Role::comment)
                continue;
            if (!body(child))
                break;
        } while (ts_tree_cursor_goto_next_sibling(&cursor));
    }
    ts_tree_cursor_delete(&cursor);
}

std::optional<TSNode> firstChildWithRole(TSNode node, Role role) {
    std::optional<TSNode> found;
    forEachChild(node, [&](TSNode child) {
        if (roleOf(child) == role)
            found = child;
        return !found;
    });
    return found;
}

// The argument list of a call, or none for a call with a trailing closure only.
std::optional<TSNode> argumentsOfCall(TSNode call) {
    const auto suffix = firstChildWithRole(call, Role::callSuffix);
    return suffix ? firstChildWithRole(*suffix, Role::valueArguments) : std::nullopt;
}

bool isSubscript(TSNode call) {
    const auto arguments = argumentsOfCall(call);
    if (!arguments)
        return false;
    bool bracket = false;
    forEachChild(*arguments, [&](TSNode child) {
        bracket = roleOf(child) == Role::leftBracket;
        return false;
    });
    return bracket;
}

// An upper bound of the tokens a text can hold: every run of word characters, every other
// character that is not white space, and a zero-width token at every line break.
std::size_t tokenBound(std::string_view text) {
    std::size_t count = 1;
    bool inWord = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
        const bool word = c >= 0x80 || c == '_' || c == '$' || (c >= '0' && c <= '9') ||
                          ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
        if (c == '\n' || (!space && !(word && inWord)))
            ++count;
        inWord = word;
    }
    return count;
}

std::size_t countLeading(std::string_view text, char c) {
    std::size_t n = 0;
    while (n < text.size() && text[n] == c)
        ++n;
    return n;
}

} // namespace

// Where a string literal's delimiters and content lie in the source.
struct Syntax::Literal {
    std::uint32_t openStart = 0, openEnd = 0;
    std::uint32_t closeStart = 0, closeEnd = 0;
    bool closed = false;
    std::uint32_t firstInterpolation = 0; // end of the first segment's text
    bool hasContent = false;              // any segment at all, text or interpolation
    bool multiLine = false;
};

Syntax::Literal Syntax::literal() const {
    Literal l;
    const std::string_view source = file_->text_;
    const std::uint32_t start = ts_node_start_byte(node_);
    const std::uint32_t end = ts_node_end_byte(node_);
    const Role role = roleOf(node_);
    l.multiLine = role == Role::multiLineString;
    if (role == Role::rawString) {
        // Raw literals come as parts that hold the delimiters inside their text.
        const std::string_view text = source.substr(start, end - start);
        const std::size_t pounds = countLeading(text, '#');
        const std::size_t quotes = std::min<std::size_t>(countLeading(text.substr(pounds), '"'), 3);
        l.multiLine = quotes == 3;
        const std::size_t quoteCount = l.multiLine ? 3 : 1;
        l.openStart = start;
        l.openEnd = start + static_cast<std::uint32_t>(pounds + std::min(quotes, quoteCount));
        const std::string closing = std::string(quoteCount, '"') + std::string(pounds, '#');
        l.closed = text.size() >= pounds + quoteCount + closing.size() &&
                   text.substr(text.size() - closing.size()) == closing;
        l.closeEnd = end;
        l.closeStart = l.closed ? end - static_cast<std::uint32_t>(closing.size()) : end;
        l.firstInterpolation = l.closeStart;
        forEachChild(node_, [&](TSNode child) {
            if (roleOf(child) != Role::rawInterpolation)
                return true;
            l.firstInterpolation = ts_node_start_byte(child);
            return false;
        });
        l.hasContent = l.closeStart > l.openEnd;
        return l;
    }

    // A quoted literal: its delimiters are the first and the last child.
    std::optional<TSNode> first, last;
    forEachChild(node_, [&](TSNode child) {
        if (!first)
            first = child;
        last = child;
        return true;
    });
    const Role delimiter = l.multiLine ? Role::tripleQuote : Role::quote;
    l.openStart = start;
    l.openEnd = first && roleOf(*first) == delimiter ? ts_node_end_byte(*first) : start;
    l.closed = last && last->id != first->id && roleOf(*last) == delimiter && !ts_node_is_missing(*last);
    l.closeStart = l.closed ? ts_node_start_byte(*last) : end;
    l.closeEnd = end;
    l.firstInterpolation = l.closeStart;
    forEachChild(node_, [&](TSNode child) {
        if (child.id == first->id || (last && child.id == last->id && roleOf(child) == delimiter))
            return true;
        l.hasContent = true;
        // Quotes inside a multi-line literal are text of its own.
        if (roleOf(child) == Role::stringText || (l.multiLine && roleOf(child) == Role::quote))
            return true;
        l.firstInterpolation = std::min(l.firstInterpolation, ts_node_start_byte(child));
        return false;
    });
    return l;
}

std::optional<Token> Syntax::segmentsToken() const {
    const Literal l = literal();
    if (!l.hasContent)
        return std::nullopt;
    const std::string_view source = file_->text_;
    const std::string_view text = source.substr(l.openEnd, l.firstInterpolation - l.openEnd);
    if (!l.multiLine)
        return Token(text, false);

    // A multi-line literal's content starts on the line after its opening delimiter and ends on
    // the line before its closing one, whose indentation every line loses.
    std::string_view indentation;
    std::string_view content = text;
    if (l.closed) {
        const std::string_view beforeClose = source.substr(l.openEnd, l.closeStart - l.openEnd);
        const std::size_t lastBreak = beforeClose.rfind('\n');
        if (lastBreak != std::string_view::npos &&
            beforeClose.find_first_not_of(" \t", lastBreak + 1) == std::string_view::npos) {
            indentation = beforeClose.substr(lastBreak + 1);
            if (l.firstInterpolation == l.closeStart) {
                std::size_t cut = lastBreak;
                if (cut > 0 && beforeClose[cut - 1] == '\r')
                    --cut;
                content = beforeClose.substr(0, cut);
            }
        }
    }
    if (content.substr(0, 2) == "\r\n")
        content.remove_prefix(2);
    else if (content.substr(0, 1) == "\n")
        content.remove_prefix(1);
    std::string out;
    out.reserve(content.size());
    bool lineStart = true;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (lineStart && !indentation.empty() && content.substr(i, indentation.size()) == indentation)
            i += indentation.size();
        if (i >= content.size())
            break;
        out.push_back(content[i]);
        lineStart = content[i] == '\n';
    }
    if (out.empty())
        return Token(std::string_view(), false);
    return Token(std::move(out), false);
}

Syntax::Kind Syntax::kind() const {
    switch (piece_) {
    case Piece::node:
        break;
    case Piece::openingDelimiter:
        return Kind::token;
    case Piece::closingDelimiter:
        return literal().closed ? Kind::token : Kind::missing;
    case Piece::segments:
        return Kind::other;
    case Piece::emptyArguments:
        return Kind::argumentList;
    case Piece::leafToken:
        return ts_node_is_missing(node_) ? Kind::missing : Kind::token;
    }
    if (ts_node_is_null(node_))
        return Kind::other;
    if (ts_node_is_missing(node_))
        return Kind::missing;
    if (isError(node_))
        return Kind::error;
    switch (roleOf(node_)) {
    case Role::call:
        return isSubscript(node_) ? Kind::other : Kind::functionCall;
    case Role::constructorCall:
        return Kind::functionCall;
    case Role::valueArguments:
        return Kind::argumentList;
    case Role::valueArgument:
        return Kind::argument;
    case Role::lineString:
    case Role::multiLineString:
    case Role::rawString:
        return Kind::stringLiteral;
    default:
        return ts_node_child_count(node_) == 0 ? Kind::token : Kind::other;
    }
}

std::vector<Syntax> Syntax::children() const {
    std::vector<Syntax> out;
    if (piece_ == Piece::node && isStringLiteral(roleOf(node_)) && !ts_node_is_missing(node_)) {
        out.push_back(Syntax(file_, node_, Piece::openingDelimiter));
        out.push_back(Syntax(file_, node_, Piece::segments));
        out.push_back(Syntax(file_, node_, Piece::closingDelimiter));
        return out;
    }
    if (piece_ == Piece::segments) {
        forEachChild(node_, [&](TSNode child) {
            const Role role = roleOf(child);
            if (role != Role::quote && role != Role::tripleQuote)
                out.push_back(Syntax(file_, child));
            return true;
        });
        return out;
    }
    if (piece_ != Piece::node || ts_node_is_null(node_))
        return out;
    if (ts_node_child_count(node_) == 0) {
        if (ts_node_is_named(node_))
            out.push_back(Syntax(file_, node_, Piece::leafToken));
        return out;
    }
    forEachChild(node_, [&](TSNode child) {
        out.push_back(Syntax(file_, child));
        return true;
    });
    return out;
}

std::optional<Token> Syntax::firstToken() const {
    const std::string_view source = file_->text_;
    switch (piece_) {
    case Piece::node:
    case Piece::leafToken:
        break;
    case Piece::openingDelimiter: {
        const Literal l = literal();
        return Token(source.substr(l.openStart, l.openEnd - l.openStart), true);
    }
    case Piece::closingDelimiter: {
        const Literal l = literal();
        if (!l.closed)
            return std::nullopt;
        return Token(source.substr(l.closeStart, l.closeEnd - l.closeStart), true);
    }
    case Piece::segments:
        return segmentsToken();
    case Piece::emptyArguments:
        return std::nullopt;
    }
    if (ts_node_is_null(node_))
        return std::nullopt;

    // Depth first, in source order, without recursion.
    TSTreeCursor cursor = ts_tree_cursor_new(node_);
    std::optional<Token> token;
    for (;;) {
        const TSNode node = ts_tree_cursor_current_node(&cursor);
        const Role role = roleOf(node);
        bool descend = false;
        if (role == Role::comment || ts_node_is_missing(node)) {
            // trivia and assumed tokens are not in the source-accurate view
        } else if (isStringLiteral(role)) {
            token = Syntax(file_, node, Piece::openingDelimiter).firstToken();
            break;
        } else if (ts_node_child_count(node) == 0) {
            const std::uint32_t start = ts_node_start_byte(node), end = ts_node_end_byte(node);
            if (end > start) {
                token = Token(source.substr(start, end - start),
                              role == Role::quote || role == Role::tripleQuote);
                break;
            }
        } else {
            descend = true;
        }
        if (descend && ts_tree_cursor_goto_first_child(&cursor))
            continue;
        bool moved = false;
        while (!(moved = ts_tree_cursor_goto_next_sibling(&cursor)))
            if (!ts_tree_cursor_goto_parent(&cursor))
                break;
        if (!moved)
            break;
    }
    ts_tree_cursor_delete(&cursor);
    return token;
}

std::string_view Syntax::text() const {
    const std::string_view source = file_->text_;
    if (ts_node_is_null(node_) || piece_ == Piece::emptyArguments)
        return {};
    switch (piece_) {
    case Piece::node:
    case Piece::emptyArguments:
    case Piece::leafToken:
        break;
    case Piece::openingDelimiter:
    case Piece::segments:
    case Piece::closingDelimiter: {
        const Literal l = literal();
        if (piece_ == Piece::openingDelimiter)
            return source.substr(l.openStart, l.openEnd - l.openStart);
        if (piece_ == Piece::segments)
            return source.substr(l.openEnd, l.closeStart - l.openEnd);
        return source.substr(l.closeStart, l.closeEnd - l.closeStart);
    }
    }
    const std::uint32_t start = ts_node_start_byte(node_);
    return source.substr(start, ts_node_end_byte(node_) - start);
}

Syntax Syntax::calledExpression() const {
    std::optional<TSNode> callee;
    forEachChild(node_, [&](TSNode child) {
        callee = child;
        return false;
    });
    return Syntax(file_, callee ? *callee : TSNode{}, Piece::node);
}

Syntax Syntax::arguments() const {
    if (const auto list = argumentsOfCall(node_))
        return Syntax(file_, *list);
    return Syntax(file_, node_, Piece::emptyArguments);
}

std::vector<Syntax> Syntax::elements() const {
    std::vector<Syntax> out;
    if (piece_ != Piece::node)
        return out;
    forEachChild(node_, [&](TSNode child) {
        if (roleOf(child) == Role::valueArgument)
            out.push_back(Syntax(file_, child));
        return true;
    });
    return out;
}

std::optional<Token> Syntax::label() const {
    const auto label = firstChildWithRole(node_, Role::argumentLabel);
    if (!label || ts_node_is_missing(*label))
        return std::nullopt;
    const std::uint32_t start = ts_node_start_byte(*label);
    return Token(std::string_view(file_->text_).substr(start, ts_node_end_byte(*label) - start), false);
}

std::optional<Syntax> Syntax::expression() const {
    // The expression follows the label's colon; without a label it is the argument's one
    // expression (after any modifiers).
    std::optional<TSNode> expression;
    bool afterColon = false, labelled = false;
    forEachChild(node_, [&](TSNode child) {
        const Role role = roleOf(child);
        if (role == Role::argumentLabel)
            labelled = true;
        else if (role == Role::colon)
            afterColon = true;
        else if ((afterColon || !labelled) && role != Role::typeModifiers && ts_node_is_named(child))
            expression = child;
        return !(expression && afterColon);
    });
    if (!expression)
        return std::nullopt;
    return Syntax(file_, *expression);
}

std::unique_ptr<SourceFile> SourceFile::parse(std::string text, std::chrono::microseconds timeLimit) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // Swift reads a NUL inside a file as white space. The grammar's scanner reads past the end of
    // its directive names when "#if" or its kin is followed by a NUL or by the end of the text, so
    // NULs become spaces and the text ends with a line break.
    std::replace(text.begin(), text.end(), '\0', ' ');
    if (text.empty() || text.back() != '\n')
        text.push_back('\n');
    // Counted to the end, not only to the limit: a text refused says by how much, and the count
    // costs a fraction of a millisecond per 100 KB against tens of milliseconds for a parse.
    const std::size_t tokens = tokenBound(text);
    if (tokens > maximumTokens)
        return std::unique_ptr<SourceFile>(new SourceFile(std::move(text), tokens, nullptr));
    TSParser* parser = ts_parser_new();
    if (!ts_parser_set_language(parser, Grammar::shared().language())) {
        ts_parser_delete(parser);
        throw std::logic_error("The Swift grammar was generated for another tree-sitter version");
    }
    ts_parser_set_timeout_micros(parser,
                                 static_cast<std::uint64_t>(std::max<std::int64_t>(1, timeLimit.count())));
    // None when the time ran out.
    TSTree* tree =
        ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    ts_parser_delete(parser);
    return std::unique_ptr<SourceFile>(new SourceFile(std::move(text), tokens, tree));
}

SourceFile::~SourceFile() {
    if (tree_ != nullptr)
        ts_tree_delete(tree_);
}

Syntax SourceFile::root() const {
    return Syntax(this, tree_ ? ts_tree_root_node(tree_) : TSNode{});
}

void SyntaxVisitor::report(const Syntax& node) {
    switch (node.kind()) {
    case Syntax::Kind::functionCall:
        visitPostFunctionCall(node);
        break;
    case Syntax::Kind::argumentList:
        visitPostArgumentList(node);
        break;
    case Syntax::Kind::argument:
        visitPostArgument(node);
        break;
    default:
        break;
    }
}

void SyntaxVisitor::walk(const Syntax& start) {
    if (start.piece_ != Syntax::Piece::node || ts_node_is_null(start.node_)) {
        report(start);
        return;
    }
    // Post-order with a tree cursor: descend to the first leaf, report each node when leaving it.
    // The cursor cannot leave the subtree it was made for.
    TSTreeCursor cursor = ts_tree_cursor_new(start.node_);
    for (;;) {
        while (ts_tree_cursor_goto_first_child(&cursor)) {
        }
        for (;;) {
            report(Syntax(start.file_, ts_tree_cursor_current_node(&cursor)));
            if (ts_tree_cursor_goto_next_sibling(&cursor))
                break;
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                ts_tree_cursor_delete(&cursor);
                return;
            }
        }
    }
}

} // namespace swiftsyntax
