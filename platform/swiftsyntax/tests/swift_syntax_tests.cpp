// Tests of the Swift-source parser's roles: calls, argument lists, tokens, string literals and the walk.
#include "platform/swiftsyntax/swift_syntax.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using swiftsyntax::SourceFile;
using swiftsyntax::Syntax;
using Kind = Syntax::Kind;

// Records every reported node as "kind:text" in the order of the hooks.
class Recorder : public swiftsyntax::SyntaxVisitor {
public:
    std::vector<std::string> seen;

protected:
    void visitPostFunctionCall(const Syntax& n) override { seen.push_back("call:" + std::string(n.text())); }
    void visitPostArgumentList(const Syntax& n) override { seen.push_back("list:" + std::string(n.text())); }
    void visitPostArgument(const Syntax& n) override { seen.push_back("arg:" + std::string(n.text())); }
};

std::vector<std::string> walk(const std::string& source) {
    const auto file = SourceFile::parse(source);
    Recorder recorder;
    recorder.walk(file->root());
    return recorder.seen;
}

// The first call found by a walk.
class FirstCall : public swiftsyntax::SyntaxVisitor {
public:
    std::optional<Syntax> call;

protected:
    void visitPostFunctionCall(const Syntax& n) override {
        if (!call)
            call = n;
    }
};

TEST(SwiftSyntax, WalkReportsInnerNodesFirstAndSiblingsInSourceOrder) {
    EXPECT_EQ(walk("f(a: g(b: 1), c: h(d: 2))"),
              (std::vector<std::string>{"arg:b: 1", "list:(b: 1)", "call:g(b: 1)", "arg:a: g(b: 1)",
                                        "arg:d: 2", "list:(d: 2)", "call:h(d: 2)", "arg:c: h(d: 2)",
                                        "list:(a: g(b: 1), c: h(d: 2))", "call:f(a: g(b: 1), c: h(d: 2))"}));
    // A subscript has an argument list but is no call; a type's initialiser is one.
    EXPECT_EQ(walk("x[k: 1]"), (std::vector<std::string>{"arg:k: 1", "list:[k: 1]"}));
    EXPECT_EQ(walk("Foo<Int>(v: 2)"),
              (std::vector<std::string>{"arg:v: 2", "list:(v: 2)", "call:Foo<Int>(v: 2)"}));
}

TEST(SwiftSyntax, CallsGiveCalleeArgumentsLabelsAndExpressions) {
    const auto file = SourceFile::parse("let p = Package.init(name: \"N\", 42, /* c */ other: x)");
    FirstCall finder;
    finder.walk(file->root());
    ASSERT_TRUE(finder.call);
    EXPECT_EQ(finder.call->calledExpression().text(), "Package.init");
    EXPECT_EQ(finder.call->calledExpression().firstToken()->text(), "Package");
    const Syntax list = finder.call->arguments();
    ASSERT_EQ(list.kind(), Kind::argumentList);
    const std::vector<Syntax> elements = list.elements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].label()->text(), "name");
    EXPECT_EQ(elements[0].expression()->kind(), Kind::stringLiteral);
    EXPECT_FALSE(elements[1].label());
    EXPECT_EQ(elements[1].expression()->text(), "42");
    EXPECT_EQ(elements[2].label()->text(), "other");
    EXPECT_EQ(elements[2].expression()->text(), "x");
    // A one-token expression has its token as child.
    const auto children = elements[2].expression()->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].kind(), Kind::token);
    EXPECT_EQ(children[0].firstToken()->text(), "x");

    // Called with a trailing closure only: an empty argument list.
    const auto closure = SourceFile::parse("foo { 1 }");
    FirstCall trailing;
    trailing.walk(closure->root());
    ASSERT_TRUE(trailing.call);
    EXPECT_EQ(trailing.call->arguments().kind(), Kind::argumentList);
    EXPECT_TRUE(trailing.call->arguments().isEmpty());
}

TEST(SwiftSyntax, StringLiteralsAreQuotesThenSegmentsUpToTheFirstInterpolation) {
    struct Case {
        std::string literal;
        std::string opening, segments, closing;
    };
    for (const Case& c : {
             Case{R"-("plain")-", "\"", "plain", "\""},
             Case{R"-("a\n\"b\" \(x) c")-", "\"", R"-(a\n\"b\" )-", "\""},
             Case{R"-("\(x)")-", "\"", "", "\""},
             Case{"\"\"\"\n  one\n    two\n  \"\"\"", "\"\"\"", "one\n  two", "\"\"\""},
             Case{"\"\"\"\n  a \\(x)\n  \"\"\"", "\"\"\"", "a ", "\"\"\""},
             Case{R"-(#"raw "q" \(not)"#)-", "#\"", R"-(raw "q" \(not))-", "\"#"},
             Case{R"-(##"a"#b"##)-", "##\"", R"-(a"#b)-", "\"##"},
             Case{R"-(#"x\#(y)z"#)-", "#\"", "x", "\"#"},
         }) {
        SCOPED_TRACE(c.literal);
        const auto file = SourceFile::parse("let v = " + c.literal);
        // The literal is the last child of the declaration.
        std::optional<Syntax> literal;
        std::vector<Syntax> pending = {file->root()};
        while (!pending.empty() && !literal) {
            const Syntax n = pending.back();
            pending.pop_back();
            if (n.kind() == Kind::stringLiteral)
                literal = n;
            for (const Syntax& child : n.children())
                pending.push_back(child);
        }
        ASSERT_TRUE(literal);
        const auto parts = literal->children();
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0].firstToken()->text(), c.opening);
        EXPECT_TRUE(parts[0].firstToken()->isStringLiteralQuote());
        EXPECT_EQ(parts[1].firstToken()->text(), c.segments);
        EXPECT_FALSE(parts[1].firstToken()->isStringLiteralQuote());
        EXPECT_EQ(parts[2].firstToken()->text(), c.closing);
        EXPECT_TRUE(parts[2].firstToken()->isStringLiteralQuote());
        EXPECT_EQ(literal->firstToken()->text(), c.opening);
    }
    // The empty literal has no segment token.
    const auto empty = SourceFile::parse("\"\"");
    auto nodes = empty->root().children();
    ASSERT_FALSE(nodes.empty());
    while (nodes.front().kind() != Kind::stringLiteral && !nodes.front().children().empty())
        nodes = nodes.front().children();
    ASSERT_EQ(nodes.front().kind(), Kind::stringLiteral);
    EXPECT_FALSE(nodes.front().children()[1].firstToken());
}

TEST(SwiftSyntax, MissingAndErrorNodesAreWalkedButAssumedTokensAreNotInTheSourceView) {
    // An unclosed call: the parser assumes the ")".
    const auto file = SourceFile::parse("f(a: 1");
    FirstCall finder;
    finder.walk(file->root());
    ASSERT_TRUE(finder.call);
    const auto list = finder.call->arguments();
    const auto parts = list.children();
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts.back().kind(), Kind::missing);
    EXPECT_FALSE(parts.back().firstToken());
    EXPECT_EQ(list.elements().size(), 1u);

    // Calls inside text the parser could not place are still reported.
    const auto broken = walk("let = = g(x: 1) )(");
    EXPECT_NE(std::find(broken.begin(), broken.end(), "call:g(x: 1)"), broken.end());

    // Comments are trivia: never a first token.
    const auto commented = SourceFile::parse("/* lead */ // line\nname");
    EXPECT_EQ(commented->root().firstToken()->text(), "name");
}

// Under the sanitizers of the fuzz build these once read past the grammar scanner's tables.
TEST(SwiftSyntax, AnyTextGivesATree) {
    for (const std::string& text :
         {std::string(), std::string("\0\0\0", 3), std::string("\"\"\"\n"), std::string("#\"unterminated"),
          std::string("\xEF\xBB\xBF"), std::string(5000, '{'), std::string("#if"),
          std::string("#endif\0x", 8)}) {
        const auto file = SourceFile::parse(text);
        Recorder recorder;
        recorder.walk(file->root());
        (void)file->root().firstToken();
    }
}

// A text is parsed up to `maximumTokens` tokens as the limit counts them (a word, another mark, a
// line break); past that its tree is empty, and it says so and how many it holds, all counted.
TEST(SwiftSyntax, ATextPastTheTokenLimitIsNotParsedAndSaysHowManyTokensItHolds) {
    std::string lines;
    for (std::size_t i = 0; i < SourceFile::maximumTokens / 2 - 1; ++i)
        lines += "a\n";
    struct Case {
        std::string text;
        std::size_t tokens;
        bool parsed;
    };
    const Case cases[] = {
        {lines + "\n", 32000, true},
        {lines + "\n\n", 32001, false},
        {lines + "b == c\n", 32004, false},
        {std::string(70000, '('), 70002, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        const auto file = SourceFile::parse(c.text);
        EXPECT_EQ(file->tokenCount(), c.tokens);
        EXPECT_EQ(file->isTooLarge(), !c.parsed);
        EXPECT_EQ(file->root().children().empty(), !c.parsed);
    }
}

TEST(SwiftSyntax, ParseThatRunsPastItsTimeLimitGivesAnEmptyTree) {
    // Found by fuzzing: the runtime's error recovery never ends on this text.
    const auto file = SourceFile::parse("{l f=   _/pen_rangep sl*p{p\n", std::chrono::milliseconds(50));
    EXPECT_TRUE(file->root().children().empty());
    EXPECT_FALSE(file->root().firstToken());
}

} // namespace
