// Writes one hostile shape at a chosen scale to standard output, for measuring reads at full size.
#include "tests/regression/shapes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A missing argument gives the fallback. Text that strtoull cannot read gives 0, not the fallback,
// so "x" asks for a scale of zero.
std::size_t number(const char* text, std::size_t fallback) {
    return text ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    // With no arguments the shape is the empty string, which matches no name and leads to the
    // usage message.
    const char* shape = argc > 1 ? argv[1] : "";
    // The first and second scale arguments. An absent one stays null, so number() uses that
    // shape's default.
    const char* first = argc > 2 ? argv[2] : nullptr;
    const char* second = argc > 3 ? argv[3] : nullptr;
    std::string bytes;
    if (std::strcmp(shape, "nested-groups") == 0) {
        bytes = regression::nestedGroups(number(first, 100000));
    } else if (std::strcmp(shape, "entry-like-nesting") == 0) {
        bytes = regression::entryLikeNesting(number(first, 64), number(second, 35000));
    } else if (std::strcmp(shape, "empty-lists") == 0) {
        bytes = regression::emptyLists(number(first, 52000000));
    } else if (std::strcmp(shape, "short-texts-in-settings") == 0) {
        bytes = regression::shortTextsInSettings(number(first, 5000000));
    } else if (std::strcmp(shape, "shared-references") == 0) {
        bytes = regression::sharedReferences(number(first, 1048576), number(second, 63));
    } else if (std::strcmp(shape, "invalid-utf8-text") == 0) {
        // The three invalid-UTF-8 shapes take no scale. Each writes the same small project with
        // kInvalidUTF8Name as its product name, in text, XML or binary form.
        bytes = regression::smallProject(regression::Format::text, regression::kInvalidUTF8Name);
    } else if (std::strcmp(shape, "invalid-utf8-xml") == 0) {
        bytes = regression::smallProject(regression::Format::xml, regression::kInvalidUTF8Name);
    } else if (std::strcmp(shape, "invalid-utf8-binary") == 0) {
        bytes = regression::smallProject(regression::Format::binary, regression::kInvalidUTF8Name);
    } else {
        std::fprintf(stderr, "usage: regression-shape SHAPE [SCALE...] > file\n"
                             "  nested-groups [levels=100000]\n"
                             "  entry-like-nesting [levels=64] [lines=35000]\n"
                             "  empty-lists [count=52000000]\n"
                             "  short-texts-in-settings [count=5000000]\n"
                             "  shared-references [references=1048576] [copies=63]\n"
                             "  invalid-utf8-text | invalid-utf8-xml | invalid-utf8-binary\n");
        // Exit status 2 means an unknown shape, as opposed to 1 for a short write.
        return 2;
    }
    // Exit status 0 only when fwrite reports every byte written. A short write, for example to a
    // closed pipe, gives 1.
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}
