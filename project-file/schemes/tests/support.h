// Helpers of the scheme tests: elements from XML snippets, the layout of one written element,
// expected errors and a temporary folder.
#pragma once

#include "platform/fs/path.h"
#include "project-file/core/xml_layout.h"
#include "project-file/schemes/scheme.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>

namespace schemes_test {

/// Reads a T from the root element of an XML snippet.
template <class T> T read(const std::string& snippet) {
    const xml::Document document = xml::Document::parse(snippet);
    return T(document.root());
}

/// The text the layout writer gives for the element of `value` alone, without the declaration line.
template <class T> std::string layout(const T& value) {
    xml::Document holder;
    const xml::Element element = value.makeElement(holder.appendRoot("Holder"));
    pugi::xml_document alone;
    alone.append_copy(element.node());
    const std::string text = loomfile::xcodeLayoutXML(alone);
    return text.substr(text.find('\n') + 1);
}

/// The message of the error `f` throws; fails when it throws none.
template <class F> std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& error) {
        return error.what();
    }
    ADD_FAILURE() << "no error thrown";
    return {};
}

/// A buildable reference element with all its attributes.
inline std::string referenceXML(const std::string& name = "App") {
    return "<BuildableReference BuildableIdentifier = \"primary\" BlueprintIdentifier = \"ID" + name +
           "\" BuildableName = \"" + name + ".app\" BlueprintName = \"" + name +
           "\" ReferencedContainer = \"container:App.xcodeproj\"/>";
}

/// The written lines of `reference()` at a depth of `depth` levels.
inline std::string referenceLayout(std::size_t depth) {
    const std::string in(3 * depth, ' ');
    return in + "<BuildableReference\n" + in + "   BuildableIdentifier = \"primary\"\n" + in +
           "   BlueprintIdentifier = \"IDApp\"\n" + in + "   BuildableName = \"App.app\"\n" + in +
           "   BlueprintName = \"App\"\n" + in + "   ReferencedContainer = \"container:App.xcodeproj\">\n" +
           in + "</BuildableReference>\n";
}

inline loomfile::XCScheme::BuildableReference reference(const std::string& name = "App") {
    return read<loomfile::XCScheme::BuildableReference>(referenceXML(name));
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder_ = files::Path(std::filesystem::temp_directory_path()) /
                  ("orvanta-schemes-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        folder_.mkpath();
    }
    void TearDown() override {
        if (folder_.exists())
            folder_.remove();
    }
    files::Path folder_;
};

} // namespace schemes_test
