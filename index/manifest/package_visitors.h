// The manifest reader's three syntax visitors: the Package call, the values of labelled first arguments, a
// string value.
#pragma once

#include "platform/swiftsyntax/swift_syntax.h"

#include <optional>
#include <string>
#include <vector>

namespace orvanta {

/// Finds the last call (in post-order) whose callee's first token is `functionName`: of two
/// separate calls the later, of nested calls the outer.
class FunctionCallFinder : public swiftsyntax::SyntaxVisitor {
public:
    explicit FunctionCallFinder(std::string name) : functionName(std::move(name)) {}

    std::optional<swiftsyntax::Syntax> packageArguments;
    std::string functionName;

protected:
    void visitPostFunctionCall(const swiftsyntax::Syntax& call) override;
};

/// Collects, from every argument list in the walked subtree whose first element is labelled
/// `argumentName`, that element's string value; inner lists come before the lists holding them.
class FunctionArgumentValueFinder : public swiftsyntax::SyntaxVisitor {
public:
    explicit FunctionArgumentValueFinder(std::string label) : argumentName(std::move(label)) {}

    std::vector<std::string> values;
    std::string argumentName;

protected:
    void visitPostArgumentList(const swiftsyntax::Syntax& list) override;
};

/// The value of an argument: the first tokens of its expression's children, string-literal quotes
/// left out, joined. For a string literal that is its text up to any interpolation, as written.
class ArgumentStringValueFinder : public swiftsyntax::SyntaxVisitor {
public:
    std::optional<std::string> value;

    /// The walked argument is reported after every argument inside it and sets the final value,
    /// so only it is looked at: the outcome of the full walk, without its cost on deep nesting.
    void walk(const swiftsyntax::Syntax& node) override;

protected:
    void visitPostArgument(const swiftsyntax::Syntax& argument) override;
};

} // namespace orvanta
