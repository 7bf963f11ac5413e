// The generators of the hostile shapes: each writes its bytes directly, so any size is quick to make.
#include "tests/regression/shapes.h"

#include "platform/plist/value.h"
#include "platform/plist/writer.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace regression {

namespace {

/// Identifiers: a two-digit tag and a counter, upper-case hexadecimal, 24 characters.
std::string id(unsigned tag, std::size_t n) {
    char text[25];
    std::snprintf(text, sizeof text, "%02X%022zX", tag, n);
    return text;
}

void section(std::string& out, std::string_view isa, bool begin) {
    out += begin ? "\n/* Begin " : "/* End ";
    out += isa;
    out += " section */\n";
}

// ---- A binary property list, object by object ----

/// Objects are appended as their bytes; references are one byte wide, so at most 256 objects.
class BinaryList {
public:
    std::size_t add(std::string bytes) {
        objects_.push_back(std::move(bytes));
        return objects_.size() - 1;
    }

    /// A marker whose low nibble holds `count`, or 0xF and an integer object after it.
    static std::string marker(std::uint8_t high, std::size_t count) {
        std::string out;
        if (count < 15) {
            out.push_back(static_cast<char>(high << 4 | count));
            return out;
        }
        out.push_back(static_cast<char>(high << 4 | 0xF));
        out.push_back(static_cast<char>(0x12)); // a four-byte integer
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((count >> shift) & 0xFF));
        return out;
    }

    static std::string string(std::string_view text) { return marker(0x5, text.size()) + std::string(text); }

    /// An array (or with `keys`, a dictionary: keys first, then values) of one-byte references.
    static std::string container(const std::vector<std::size_t>& keys, const std::vector<std::size_t>& values,
                                 std::size_t repeat = 1) {
        std::string out = marker(keys.empty() ? 0xA : 0xD, values.size() * repeat);
        for (std::size_t k : keys)
            out.push_back(static_cast<char>(k));
        for (std::size_t r = 0; r < repeat; ++r)
            for (std::size_t v : values)
                out.push_back(static_cast<char>(v));
        return out;
    }

    std::string finish(std::size_t top) const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const std::string& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        const std::uint64_t table = out.size();
        for (std::uint64_t offset : offsets)
            appendBE(out, offset, 4);
        out.append(6, '\0');
        out.push_back(4); // offset width
        out.push_back(1); // reference width
        appendBE(out, objects_.size(), 8);
        appendBE(out, top, 8);
        appendBE(out, table, 8);
        return out;
    }

private:
    static void appendBE(std::string& out, std::uint64_t value, int width) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    std::vector<std::string> objects_;
};

/// Adds a value's objects, children first; the value's own index is returned.
std::size_t addValue(BinaryList& list, const plist::Value& value) {
    if (const std::string* text = value.asString())
        return list.add(BinaryList::string(*text));
    if (const plist::Array* array = value.asArray()) {
        std::vector<std::size_t> elements;
        for (const plist::Value& element : *array)
            elements.push_back(addValue(list, element));
        return list.add(BinaryList::container({}, elements));
    }
    const plist::Dictionary& dictionary = *value.asDictionary();
    std::vector<std::size_t> keys, values;
    for (const auto& [key, element] : dictionary) {
        keys.push_back(list.add(BinaryList::string(key)));
        values.push_back(addValue(list, element));
    }
    return list.add(BinaryList::container(keys, values));
}

/// The OpenStep text of a value of texts, lists and dictionaries; every text is quoted.
void appendText(std::string& out, const plist::Value& value) {
    if (const std::string* text = value.asString()) {
        out.push_back('"');
        for (char c : *text) {
            if (c == '"' || c == '\\')
                out.push_back('\\');
            out.push_back(c);
        }
        out.push_back('"');
    } else if (const plist::Array* array = value.asArray()) {
        out.push_back('(');
        for (const plist::Value& element : *array) {
            appendText(out, element);
            out.push_back(',');
        }
        out.push_back(')');
    } else {
        out.push_back('{');
        for (const auto& [key, element] : *value.asDictionary()) {
            appendText(out, plist::Value(key));
            out.push_back('=');
            appendText(out, element);
            out += ";\n";
        }
        out.push_back('}');
    }
}

/// A project of a root, its configuration list and configuration, a main group and one target
/// whose product name is `productName`.
plist::Value smallProject(std::string productName) {
    plist::Dictionary objects;
    objects.set("P", plist::Dictionary{{"isa", "PBXProject"},
                                       {"buildConfigurationList", "L"},
                                       {"mainGroup", "G"},
                                       {"targets", plist::Array{"T"}}});
    objects.set(
        "L", plist::Dictionary{{"isa", "XCConfigurationList"}, {"buildConfigurations", plist::Array{"C"}}});
    objects.set("C", plist::Dictionary{{"isa", "XCBuildConfiguration"},
                                       {"buildSettings", plist::Dictionary{}},
                                       {"name", "Debug"}});
    objects.set(
        "G", plist::Dictionary{{"isa", "PBXGroup"}, {"children", plist::Array{}}, {"sourceTree", "<group>"}});
    objects.set("T", plist::Dictionary{{"isa", "PBXNativeTarget"},
                                       {"buildConfigurationList", "L"},
                                       {"name", "App"},
                                       {"productName", std::move(productName)},
                                       {"productType", "com.apple.product-type.application"}});
    return plist::Dictionary{{"archiveVersion", "1"},
                             {"classes", plist::Dictionary{}},
                             {"objectVersion", "56"},
                             {"objects", std::move(objects)},
                             {"rootObject", "P"}};
}

const std::string kInvalidProductName = "App\xFF";

} // namespace

std::string nestedGroups(std::size_t levels) {
    constexpr unsigned kGroup = 0x30, kProject = 0x50, kConfig = 0x70, kList = 0x80;
    std::string out;
    out.reserve(160 * levels + 2048);
    out += "// !$*UTF8*$!\n{\n\tarchiveVersion = 1;\n\tclasses = {\n\t};\n\tobjectVersion = 56;\n\tobjects = "
           "{\n";

    section(out, "PBXGroup", true);
    // The main group (number 0) has neither name nor path; every group below it is the folder "g".
    for (std::size_t i = 0; i <= levels; ++i) {
        out += "\t\t" + id(kGroup, i) + (i == 0 ? "" : " /* g */") +
               " = {\n\t\t\tisa = PBXGroup;\n\t\t\tchildren = (\n";
        if (i < levels)
            out += "\t\t\t\t" + id(kGroup, i + 1) + " /* g */,\n";
        out += "\t\t\t);\n";
        if (i != 0)
            out += "\t\t\tpath = g;\n";
        out += "\t\t\tsourceTree = \"<group>\";\n\t\t};\n";
    }
    section(out, "PBXGroup", false);

    section(out, "PBXProject", true);
    out += "\t\t" + id(kProject, 0) + " /* Project object */ = {\n\t\t\tisa = PBXProject;\n";
    out += "\t\t\tattributes = {\n\t\t\t\tTargetAttributes = {\n\t\t\t\t};\n\t\t\t};\n";
    out += "\t\t\tbuildConfigurationList = " + id(kList, 0) +
           " /* Build configuration list for PBXProject \"Nested\" */;\n\t\t\thasScannedForEncodings = 0;\n";
    out +=
        "\t\t\tmainGroup = " + id(kGroup, 0) +
        ";\n\t\t\tprojectDirPath = \"\";\n\t\t\tprojectRoot = \"\";\n\t\t\ttargets = (\n\t\t\t);\n\t\t};\n";
    section(out, "PBXProject", false);

    section(out, "XCBuildConfiguration", true);
    out += "\t\t" + id(kConfig, 0) +
           " /* Debug */ = {\n\t\t\tisa = XCBuildConfiguration;\n\t\t\tbuildSettings = "
           "{\n\t\t\t};\n\t\t\tname = Debug;\n\t\t};\n";
    section(out, "XCBuildConfiguration", false);

    section(out, "XCConfigurationList", true);
    out += "\t\t" + id(kList, 0) +
           " /* Build configuration list for PBXProject \"Nested\" */ = {\n\t\t\tisa = "
           "XCConfigurationList;\n\t\t\tbuildConfigurations = (\n\t\t\t\t" +
           id(kConfig, 0) + " /* Debug */,\n\t\t\t);\n\t\t\tdefaultConfigurationIsVisible = 0;\n\t\t};\n";
    section(out, "XCConfigurationList", false);

    out += "\t};\n\trootObject = " + id(kProject, 0) + " /* Project object */;\n}\n";
    return out;
}

std::string sharedReferences(std::size_t references, std::size_t copies) {
    BinaryList list;
    const std::size_t yes = list.add(std::string(1, '\x09'));
    const std::size_t many = list.add(BinaryList::container({}, {yes}, references));
    const std::size_t root = list.add(BinaryList::container({}, {many}, copies));
    return list.finish(root);
}

std::string invalidUTF8Text() {
    std::string out = "// !$*UTF8*$!\n";
    appendText(out, smallProject(kInvalidProductName));
    out.push_back('\n');
    return out;
}

std::string invalidUTF8XML() {
    return plist::writeXML(smallProject(kInvalidProductName));
}

std::string invalidUTF8Binary() {
    BinaryList list;
    return list.finish(addValue(list, smallProject(kInvalidProductName)));
}

} // namespace regression
