// The manifest reader's syntax visitors.
#include "index/manifest/package_visitors.h"

namespace orvanta {

using swiftsyntax::Syntax;

// Each matching call overwrites `packageArguments`, and post-order visits an outer call after the
// calls inside it, so the last match visited is the one kept.
void FunctionCallFinder::visitPostFunctionCall(const Syntax& call) {
    const auto token = call.calledExpression().firstToken();
    if (token && token->text() == functionName)
        packageArguments = call.arguments();
}

void FunctionArgumentValueFinder::visitPostArgumentList(const Syntax& list) {
    const std::vector<Syntax> elements = list.elements();
    if (elements.empty())
        return;
    // Only the first element's label counts: a list whose `argumentName` label sits on a later
    // element adds nothing.
    const auto label = elements.front().label();
    if (!label || label->text() != argumentName)
        return;
    ArgumentStringValueFinder finder;
    finder.walk(elements.front());
    if (finder.value)
        values.push_back(std::move(*finder.value));
}

void ArgumentStringValueFinder::walk(const Syntax& node) {
    if (node.kind() == Syntax::Kind::argument)
        visitPostArgument(node);
    else
        SyntaxVisitor::walk(node);
}

// Each child gives only its first token, so a child with several tokens keeps just the first;
// quote tokens add nothing.
void ArgumentStringValueFinder::visitPostArgument(const Syntax& argument) {
    std::string text;
    if (const auto expression = argument.expression()) {
        for (const Syntax& child : expression->children()) {
            const auto token = child.firstToken();
            if (token && !token->isStringLiteralQuote())
                text.append(token->text());
        }
    }
    // A value is set even with no expression, as empty text.
    value = std::move(text);
}

} // namespace orvanta
