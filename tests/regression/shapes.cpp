// The generators of the hostile shapes: each writes its bytes directly, so any size is quick to make.
#include "tests/regression/shapes.h"

#include "tests/regression/project_text.h"

#include "platform/plist/value.h"
#include "platform/plist/writer.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace regression {

namespace {

// ---- A binary property list, object by object ----

/// Objects are added children first; references and offsets get their widths at the end, from the
/// number of objects and the size of the list.
class BinaryList {
public:
    // A boolean is a one-byte object with no references: 0x09 for true, 0x08 for false.
    std::size_t boolean(bool value) { return add({std::string(1, value ? '\x09' : '\x08'), {}, 1}); }

    /// A text as writers store it: ASCII as it is, other UTF-8 as UTF-16; an equal text added
    /// before is shared. Bytes that are no UTF-8 go in as an ASCII string, as a broken writer
    /// would put them.
    std::size_t string(std::string_view text) {
        // Looks up the text first, so every equal text becomes one object that several references
        // share.
        const auto known = strings_.find(std::string(text));
        if (known != strings_.end())
            return known->second;
        std::vector<std::uint16_t> units;
        std::string head;
        // utf16 returns false both for ASCII and for bytes that are not UTF-8. Either way the text
        // goes in as an ASCII string (high nibble 5) whose count is its byte count.
        if (!utf16(text, units)) {
            head = marker(0x5, text.size()) + std::string(text);
        } else {
            // A UTF-16 string (high nibble 6) counts units, not bytes, and each unit is written
            // big-endian. A character above U+FFFF takes two units.
            head = marker(0x6, units.size());
            for (std::uint16_t unit : units) {
                head.push_back(static_cast<char>(unit >> 8));
                head.push_back(static_cast<char>(unit & 0xFF));
            }
        }
        const std::size_t index = add({std::move(head), {}, 1});
        strings_.emplace(std::string(text), index);
        return index;
    }

    /// An array of `elements`, `repeat` times over.
    std::size_t array(std::vector<std::size_t> elements, std::size_t repeat = 1) {
        // The marker counts the elements of every repeat while the node keeps the references once.
        // For example, {yes} repeated 1048576 times is an array of 1048576 elements stored as a
        // one-element vector.
        const std::string head = marker(0xA, elements.size() * repeat);
        return add({head, std::move(elements), repeat});
    }

    /// A dictionary: the keys, then the values.
    std::size_t dictionary(const std::vector<std::size_t>& keys, const std::vector<std::size_t>& values) {
        std::vector<std::size_t> references = keys;
        references.insert(references.end(), values.begin(), values.end());
        // The count is the number of pairs. The references hold all keys and then all values, in
        // that order.
        return add({marker(0xD, keys.size()), std::move(references), 1});
    }

    // Writes the header, the objects in index order, the offset table and the trailer. top is the
    // index of the root object.
    std::string finish(std::size_t top) const {
        // The reference width follows the object count: up to 256 objects takes 1 byte, up to
        // 65536 takes 2, otherwise 4. sharedReferences makes 3 objects, so its references take 1
        // byte each.
        const int referenceWidth = nodes_.size() <= 0x100 ? 1 : nodes_.size() <= 0x10000 ? 2 : 4;
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const Node& node : nodes_) {
            // The offset is taken before the object's bytes, so entry i of the table points at
            // object i's marker.
            offsets.push_back(out.size());
            out += node.head;
            // References are written repeat times over; this is how a one-element vector turns
            // into millions of references on disk.
            for (std::size_t r = 0; r < node.repeat; ++r)
                for (std::size_t reference : node.references)
                    appendBE(out, reference, referenceWidth);
        }
        // Every object offset is below the table's start, so 4-byte offsets suffice whenever the
        // table starts within 0xFFFFFFFF.
        const std::uint64_t table = out.size();
        const int offsetWidth = table <= 0xFFFFFFFF ? 4 : 8;
        for (std::uint64_t offset : offsets)
            appendBE(out, offset, offsetWidth);
        // The trailer is 32 bytes: 6 zero bytes, the offset width, the reference width, then the
        // object count, top object and table offset as 8-byte big-endian numbers.
        out.append(6, '\0');
        out.push_back(static_cast<char>(offsetWidth));
        out.push_back(static_cast<char>(referenceWidth));
        appendBE(out, nodes_.size(), 8);
        appendBE(out, top, 8);
        appendBE(out, table, 8);
        return out;
    }

private:
    // One object: its marker and payload, plus the references written after them repeat times.
    struct Node {
        std::string head; ///< the marker and any bytes of the object's own
        std::vector<std::size_t> references;
        std::size_t repeat;
    };

    // An object's index is its position. Because children are added first, references always point
    // to lower indices.
    std::size_t add(Node node) {
        nodes_.push_back(std::move(node));
        return nodes_.size() - 1;
    }

    /// A marker whose low nibble holds `count`, or 0xF and an integer object after it.
    static std::string marker(std::uint8_t high, std::size_t count) {
        std::string out;
        // Counts 0 to 14 fit in the low nibble. Larger counts set the nibble to 0xF and follow it
        // with an integer object, 0x12 being a 4-byte integer. For example, an array of 20 gives
        // AF 12 00 00 00 14.
        if (count < 15) {
            out.push_back(static_cast<char>(high << 4 | count));
            return out;
        }
        out.push_back(static_cast<char>(high << 4 | 0xF));
        out.push_back(static_cast<char>(0x12)); // a four-byte integer
        appendBE(out, count, 4);
        return out;
    }

    /// The UTF-16 units of UTF-8 text beyond ASCII; false for ASCII and for bytes that are no UTF-8.
    static bool utf16(std::string_view text, std::vector<std::uint16_t>& units) {
        bool beyondASCII = false;
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            // The lead byte gives the sequence length: below 0x80 is 1, 0xF0 and up is 4, 0xE0 and
            // up is 3, 0xC2 and up is 2. Continuation bytes and the leads 0xC0 and 0xC1 give 0,
            // which fails.
            const std::size_t length = lead < 0x80    ? 1
                                       : lead >= 0xF0 ? 4
                                       : lead >= 0xE0 ? 3
                                       : lead >= 0xC2 ? 2
                                                      : 0;
            // A sequence cut short by the end of the text also counts as not UTF-8.
            if (length == 0 || i + length > text.size())
                return false;
            // Keeps the lead's bits after its length prefix: 0x7F >> 2 is 0x1F for two bytes, 0x0F
            // for three, 0x07 for four. For "é" (C3 A9): 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is
            // 0xE9.
            std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                // Each following byte must have the form 10xxxxxx and adds six bits to the code
                // point.
                if ((next & 0xC0) != 0x80)
                    return false;
                point = point << 6 | (next & 0x3F);
            }
            beyondASCII |= length > 1;
            // Points above U+FFFF become a surrogate pair. For U+1F600, subtracting 0x10000 gives
            // 0xF600, which yields 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
            if (point >= 0x10000) {
                units.push_back(static_cast<std::uint16_t>(0xD800 + ((point - 0x10000) >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<std::uint16_t>(point));
            }
            i += length;
        }
        // Returns false for pure ASCII so such text stays a one-byte-per-character string.
        return beyondASCII;
    }

    // Writes the low width bytes of value, most significant first. For example, width 2 and 0x1234
    // give 12 34; higher bytes are dropped.
    static void appendBE(std::string& out, std::uint64_t value, int width) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }

    std::vector<Node> nodes_;
    // Maps each text already added to its object index, so string() can share it.
    std::unordered_map<std::string, std::size_t> strings_;
};

/// Adds a value's objects, children first; the value's own index is returned.
std::size_t addValue(BinaryList& list, const plist::Value& value) {
    // Handles strings, booleans, arrays and dictionaries; any other value is read as a dictionary.
    if (const std::string* text = value.asString())
        return list.string(*text);
    if (const bool* flag = value.asBoolean())
        return list.boolean(*flag);
    if (const plist::Array* array = value.asArray()) {
        // Elements are added before their array, so their indices are known when the array node is
        // made.
        std::vector<std::size_t> elements;
        for (const plist::Value& element : *array)
            elements.push_back(addValue(list, element));
        return list.array(std::move(elements));
    }
    const plist::Dictionary& dictionary = *value.asDictionary();
    std::vector<std::size_t> keys, values;
    for (const auto& [key, element] : dictionary) {
        // Keys also go through string(), so a key equal to some value's text shares that object.
        keys.push_back(list.string(key));
        values.push_back(addValue(list, element));
    }
    return list.dictionary(keys, values);
}

/// The OpenStep text of a value of texts, lists and dictionaries; every text is quoted.
void appendText(std::string& out, const plist::Value& value) {
    // Only quotes and backslashes are escaped. Every other byte, including non-ASCII and invalid
    // UTF-8, is copied as it is.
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
            // Every element, the last one too, is followed by a comma.
            out.push_back(',');
        }
        out.push_back(')');
    } else {
        // Anything that is neither a text nor a list is written as a dictionary, with each pair
        // ended by ";" and a newline.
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

// Builds the smallest linked object graph: project P, configuration list L holding configuration
// C, main group G, and one target T that reuses L. Only productName varies between calls.
plist::Value smallProjectValue(std::string productName) {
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
    // Every scalar is a text, even the version numbers, so the text, XML and binary forms all
    // carry strings.
    return plist::Dictionary{{"archiveVersion", "1"},
                             {"classes", plist::Dictionary{}},
                             {"objectVersion", "56"},
                             {"objects", std::move(objects)},
                             {"rootObject", "P"}};
}

} // namespace

std::string nestedGroups(std::size_t levels) {
    // The distinct tags keep each kind's identifiers apart; id(0x30, 5) is "30" followed by 22 hex
    // digits ending in 5.
    constexpr unsigned kGroup = 0x30, kProject = 0x50, kConfig = 0x70, kList = 0x80;
    std::string out;
    // Reserves an estimate of the final size, so the string rarely reallocates while it grows to
    // millions of groups.
    out.reserve(160 * levels + 2048);
    out += "// !$*UTF8*$!\n{\n\tarchiveVersion = 1;\n\tclasses = {\n\t};\n\tobjectVersion = 56;\n\tobjects = "
           "{\n";

    beginSection(out, "PBXGroup");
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
    endSection(out, "PBXGroup");

    beginSection(out, "PBXProject");
    out += "\t\t" + id(kProject, 0) + " /* Project object */ = {\n\t\t\tisa = PBXProject;\n";
    out += "\t\t\tattributes = {\n\t\t\t\tTargetAttributes = {\n\t\t\t\t};\n\t\t\t};\n";
    out += "\t\t\tbuildConfigurationList = " + id(kList, 0) +
           " /* Build configuration list for PBXProject \"Nested\" */;\n\t\t\thasScannedForEncodings = 0;\n";
    out +=
        "\t\t\tmainGroup = " + id(kGroup, 0) +
        ";\n\t\t\tprojectDirPath = \"\";\n\t\t\tprojectRoot = \"\";\n\t\t\ttargets = (\n\t\t\t);\n\t\t};\n";
    endSection(out, "PBXProject");

    beginSection(out, "XCBuildConfiguration");
    out += "\t\t" + id(kConfig, 0) +
           " /* Debug */ = {\n\t\t\tisa = XCBuildConfiguration;\n\t\t\tbuildSettings = "
           "{\n\t\t\t};\n\t\t\tname = Debug;\n\t\t};\n";
    endSection(out, "XCBuildConfiguration");

    beginSection(out, "XCConfigurationList");
    out += "\t\t" + id(kList, 0) +
           " /* Build configuration list for PBXProject \"Nested\" */ = {\n\t\t\tisa = "
           "XCConfigurationList;\n\t\t\tbuildConfigurations = (\n\t\t\t\t" +
           id(kConfig, 0) + " /* Debug */,\n\t\t\t);\n\t\t\tdefaultConfigurationIsVisible = 0;\n\t\t};\n";
    endSection(out, "XCConfigurationList");

    // Closes objects and names the project as the root object, which points through mainGroup to
    // the chain of groups.
    out += "\t};\n\trootObject = " + id(kProject, 0) + " /* Project object */;\n}\n";
    return out;
}

std::string entryLikeNesting(std::size_t levels, std::size_t lines) {
    std::string settings;
    // Each setting line is about 24 bytes, so this reserve covers levels × lines of them plus the
    // level keys.
    settings.reserve(levels * (lines * 24 + 32));
    // Each level opens a dictionary under the key "levelN" and fills it with lines settings before
    // the next level opens inside it.
    for (std::size_t level = 0; level < levels; ++level) {
        settings += "\t\tlevel" + std::to_string(level) + " = {\n";
        for (std::size_t line = 0; line < lines; ++line)
            settings += "\t\tsetting" + std::to_string(line) + " = value;\n";
    }
    // The closing braces all come at the end, so the dictionaries nest inside one another rather
    // than following each other.
    for (std::size_t level = 0; level < levels; ++level)
        settings += "\t\t};\n";

    // nestedGroups(1) contains exactly one "buildSettings = {\n", in its single configuration, so
    // find() lands there.
    std::string project = nestedGroups(1);
    const std::string_view empty = "buildSettings = {\n";
    // Inserting just after the opening brace puts the text inside the configuration's build
    // settings.
    project.insert(project.find(empty) + empty.size(), settings);
    return project;
}

std::string emptyLists(std::size_t count) {
    std::string project = nestedGroups(1);
    std::string lists = "\tlists = (";
    lists.reserve(lists.size() + 3 * count + 8);
    // Each empty list is 3 bytes; count 2 gives "\tlists = ((),(),);\n".
    for (std::size_t i = 0; i < count; ++i)
        lists += "(),";
    lists += ");\n";
    // A key of the root that no decoding reads: the read parses it and goes on.
    const std::string_view before = "\trootObject = ";
    // Inserting before the rootObject line makes the list a key of the top dictionary.
    project.insert(project.find(before), lists);
    return project;
}

std::string shortTextsInSettings(std::size_t count) {
    std::string setting = "\t\t\t\tLIST = (";
    setting.reserve(setting.size() + 2 * count + 8);
    // Each element is the one-letter text a; count 3 gives "LIST = (a,a,a,);".
    for (std::size_t i = 0; i < count; ++i)
        setting += "a,";
    setting += ");\n";
    std::string project = nestedGroups(1);
    const std::string_view empty = "buildSettings = {\n";
    project.insert(project.find(empty) + empty.size(), setting);
    return project;
}

std::string sharedReferences(std::size_t references, std::size_t copies) {
    // Three objects: the boolean at 0, array 1 referencing it references times, and array 2
    // referencing array 1 copies times. With the defaults the file is about a megabyte, but
    // following every reference reaches 63 × 1048576 booleans.
    BinaryList list;
    const std::size_t yes = list.boolean(true);
    const std::size_t many = list.array({yes}, references);
    return list.finish(list.array({many}, copies));
}

std::string binaryList(const plist::Value& value) {
    BinaryList list;
    // Converts any value of texts, booleans, lists and dictionaries into a binary list whose root
    // is that value.
    return list.finish(addValue(list, value));
}

std::string smallProject(Format format, const std::string& productName) {
    const plist::Value project = smallProjectValue(productName);
    switch (format) {
    case Format::text: {
        // The text form opens with the "// !$*UTF8*$!" line and quotes every text, so any byte can
        // sit in the product name.
        std::string out = "// !$*UTF8*$!\n";
        appendText(out, project);
        out.push_back('\n');
        return out;
    }
    case Format::xml:
        return plist::writeXML(project);
    case Format::binary:
        return binaryList(project);
    }
    // Reached only by a Format value outside the three cases; it gives empty bytes.
    return {};
}

} // namespace regression
