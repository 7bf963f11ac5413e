// Round trip of the real project files: each one that reads is written back and compared with the
// original byte for byte; every difference must be one the writer or an object class makes on
// purpose, and is named per file.
#include "platform/fs/path.h"
#include "platform/plist/reader.h"
#include "project-file/core/errors.h"
#include "project-file/core/object_error.h"
#include "project-file/core/pbxproj.h"
#include "project-file/core/plist_entry.h"
#include "project-file/core/project_text.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/project/project.h"
#include "project-file/project/swift_package.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/reference_generator.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {
namespace {

// ---- A model of a project file's text, as laid out, for comparing two texts entry by entry. ----

// A dictionary's entries are Entry values, declared below Node: a vector may hold a type that is
// still incomplete, a pair may not.
struct Entry;

// One value of a project file's text. `kind` chooses the fields in use: a scalar uses raw, text
// and comment, a dictionary uses entries, and an array uses elements. Keys are Nodes too, so a
// comment written after a key is kept.
struct Node {
    enum class Kind { scalar, dictionary, array } kind = Kind::scalar;
    // raw keeps the text exactly as written, so two scalars can be told apart by quoting or
    // escaping even when their text is equal.
    std::string raw;                    ///< a scalar as written (quotes and escapes included)
    std::string text;                   ///< a scalar's text (quotes removed, escapes resolved)
    std::optional<std::string> comment; ///< the comment behind a scalar
    // Entries keep the order they were written in, so the order of keys can be compared later.
    std::vector<Entry> entries;
    std::vector<Node> elements;
};

struct Entry {
    Node key;
    Node value;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

struct ProjectText {
    std::string prologue; ///< up to and including the "objects = {" line
    std::vector<Section> sections;
    std::string epilogue; ///< from the line closing "objects"
};

// Reads only the layout the writer puts out: a header up to the objects line, then sections whose
// entries each end a line, then everything after them as the footer. Any other shape throws a
// runtime_error that names the offset.
class TextParser {
public:
    explicit TextParser(std::string_view text) : s_(text) {}

    ProjectText parse() {
        ProjectText out;
        // The objects line must match exactly, tab and newline included. Without it, the parser
        // cannot tell where the header ends.
        const std::string_view objectsLine = "\tobjects = {\n";
        const std::size_t objects = s_.find(objectsLine);
        if (objects == std::string_view::npos)
            fail("no objects dictionary");
        pos_ = objects + objectsLine.size();
        out.prologue = std::string(s_.substr(0, pos_));
        // One blank line before a section is skipped. The first line that starts no section ends
        // the loop, and the rest of the text from there on is the footer.
        for (;;) {
            if (s_.substr(pos_, 1) == "\n")
                ++pos_;
            if (starts("/* Begin ")) {
                const std::size_t end = s_.find(" section */\n", pos_);
                Section section;
                section.name = std::string(s_.substr(pos_ + 9, end - pos_ - 9));
                pos_ = end + 12;
                const std::string endLine = "/* End " + section.name + " section */\n";
                // Entries are read until the line that closes this section. An entry may span
                // several lines, because values skip newlines, but its ";" must end a line.
                while (!starts(endLine)) {
                    Entry entry;
                    skipSpace();
                    entry.key = scalar();
                    expect('=');
                    entry.value = value();
                    expect(';');
                    if (s_.substr(pos_, 1) != "\n")
                        fail("entry does not end its line");
                    ++pos_;
                    section.entries.push_back(std::move(entry));
                }
                pos_ += endLine.size();
                out.sections.push_back(std::move(section));
                continue;
            }
            break;
        }
        out.epilogue = std::string(s_.substr(pos_));
        return out;
    }

private:
    // Throws std::runtime_error. The corpus test catches it as a std::exception and counts it as
    // an unexplained difference.
    [[noreturn]] void fail(const std::string& why) {
        throw std::runtime_error("unreadable project text at offset " + std::to_string(pos_) + ": " + why);
    }
    bool starts(std::string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }
    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n'))
            ++pos_;
    }
    void expect(char c) {
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != c)
            fail(std::string("expected ") + c);
        ++pos_;
    }

    // Chooses by the first character that is not a space: "{" starts a dictionary, "(" starts an
    // array, and anything else is a scalar. Every dictionary entry must end in ";", and every
    // array element, the last one too, must end in ",".
    Node value() {
        skipSpace();
        if (pos_ >= s_.size())
            fail("unexpected end");
        if (s_[pos_] == '{') {
            ++pos_;
            Node node;
            node.kind = Node::Kind::dictionary;
            for (skipSpace(); s_[pos_] != '}'; skipSpace()) {
                Node key = scalar();
                expect('=');
                Node item = value();
                expect(';');
                node.entries.push_back(Entry{std::move(key), std::move(item)});
            }
            ++pos_;
            return node;
        }
        if (s_[pos_] == '(') {
            ++pos_;
            Node node;
            node.kind = Node::Kind::array;
            for (skipSpace(); s_[pos_] != ')'; skipSpace()) {
                node.elements.push_back(value());
                expect(',');
            }
            ++pos_;
            return node;
        }
        return scalar();
    }

    Node scalar() {
        skipSpace();
        Node node;
        const std::size_t start = pos_;
        if (s_[pos_] == '"') {
            ++pos_;
            while (pos_ < s_.size() && s_[pos_] != '"') {
                if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) {
                    const char c = s_[pos_ + 1];
                    node.text.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
                    pos_ += 2;
                } else {
                    node.text.push_back(s_[pos_++]);
                }
            }
            if (pos_ >= s_.size())
                fail("unterminated text");
            ++pos_;
        } else {
            while (pos_ < s_.size()) {
                const char c = s_[pos_];
                if (c == ' ' || c == '\t' || c == '\n' || c == '{' || c == '}' || c == '(' || c == ')' ||
                    c == ';' || c == ',' || c == '=' || c == '"' || starts("/*"))
                    break;
                ++pos_;
            }
            // An unquoted scalar with no characters means the text had some other token where a
            // value or key was expected.
            if (pos_ == start)
                fail("expected a text");
            node.text = std::string(s_.substr(start, pos_ - start));
        }
        node.raw = std::string(s_.substr(start, pos_ - start));
        // A comment may follow after spaces. If none does, the position goes back to right after
        // the text, so the spaces are left unread, as if no comment had been sought.
        const std::size_t afterText = pos_;
        skipSpace();
        if (starts("/* ")) {
            const std::size_t end = s_.find(" */", pos_ + 3);
            if (end == std::string_view::npos)
                fail("unterminated comment");
            node.comment = std::string(s_.substr(pos_ + 3, end - pos_ - 3));
            pos_ = end + 3;
        } else {
            pos_ = afterText;
        }
        return node;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// ---- Comparison of an original text with the written one. ----

/// The package name by its URL: the last non-empty "/" piece with every ".git" removed.
std::string packageName(std::string url) {
    // Trailing slashes are dropped first, so "a/b/Kit.git/" still ends in its last real piece,
    // "Kit.git", which becomes "Kit". The ".git" removal loop strips every occurrence, not only a
    // trailing one.
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    std::string last = url.substr(url.rfind('/') == std::string::npos ? 0 : url.rfind('/') + 1);
    for (std::size_t at = last.find(".git"); at != std::string::npos; at = last.find(".git"))
        last.erase(at, 4);
    return last;
}

// Linear search by unescaped key text. It returns the first match, or nullptr when the key is
// absent.
const Node* find(const Node& dictionary, std::string_view key) {
    for (const auto& [k, v] : dictionary.entries)
        if (k.text == key)
            return &v;
    return nullptr;
}

bool isEmptyArray(const Node& node) {
    return node.kind == Node::Kind::array && node.elements.empty();
}
bool isEmptyDictionary(const Node& node) {
    return node.kind == Node::Kind::dictionary && node.entries.empty();
}

// The classes whose comment is their name, or their path when they have no name.
bool isFileElement(std::string_view isa) {
    return isa == "PBXFileReference" || isa == "PBXGroup" || isa == "PBXVariantGroup" ||
           isa == "XCVersionGroup" || isa == "PBXReferenceProxy";
}
/// The keys a project object reads and writes; others are dropped.
bool projectKeeps(std::string_view key) {
    // Compared by text. A static set is built once for all calls.
    static const std::set<std::string_view> kept = {"isa",
                                                    "name",
                                                    "buildConfigurationList",
                                                    "compatibilityVersion",
                                                    "developmentRegion",
                                                    "hasScannedForEncodings",
                                                    "knownRegions",
                                                    "mainGroup",
                                                    "productRefGroup",
                                                    "projectDirPath",
                                                    "projectReferences",
                                                    "projectRoot",
                                                    "projectRoots",
                                                    "targets",
                                                    "attributes",
                                                    "packageReferences"};
    return kept.count(key) > 0;
}
bool isTarget(std::string_view isa) {
    return isa == "PBXNativeTarget" || isa == "PBXAggregateTarget" || isa == "PBXLegacyTarget";
}

/// Keys whose identifiers are written only where they name an object of the file, and which are
/// left out when none does (an empty list included).
bool writtenWhenResolved(std::string_view isa, std::string_view key) {
    // Four pairs of class and key, each matched exactly. A nested path never matches, because
    // Comparison passes the dotted key path.
    return (isTarget(isa) && key == "packageProductDependencies") ||
           (isa == "PBXProject" && key == "packageReferences") || (isa == "PBXBuildFile" && key == "productRef") ||
           (isa == "XCSwiftPackageProductDependency" && key == "package");
}

/// The comments the writer's rules give, worked out from the original text alone: an object's
/// entry is commented by its class's rule, and an identifier that names it carries the same.
class CommentRules {
public:
    // Indexes every entry of the original text by its identifier text. It keeps pointers into
    // `original`, so that text must outlive this object. If an identifier repeats, the last entry
    // wins.
    explicit CommentRules(const ProjectText& original) {
        for (const Section& section : original.sections)
            for (const Entry& entry : section.entries)
                entries_[entry.key.text] = &entry;
    }

    bool contains(const std::string& id) const { return entries_.count(id) > 0; }

    /// The comment behind an identifier that names the object, where a rule decides it.
    std::optional<std::string> ofReference(const std::string& id) const {
        const Entry* entry = lookup(id);
        if (!entry)
            return std::nullopt;
        const std::string isa = text(*entry, "isa").value_or("");
        if (isFileElement(isa))
            return nameOrPath(*entry);
        return ofKey(id);
    }

    /// The comment of the object's own entry, where a rule decides it.
    std::optional<std::string> ofKey(const std::string& id) const {
        // Returns nullopt both when the identifier names nothing and when no rule covers the
        // class. In either case, a changed comment is left unexplained.
        const Entry* entry = lookup(id);
        if (!entry)
            return std::nullopt;
        const std::string isa = text(*entry, "isa").value_or("");
        // A reference proxy's own entry is commented by its path alone, even when it has a name.
        // References to it still use name or path.
        if (isa == "PBXReferenceProxy")
            return text(*entry, "path");
        if (isFileElement(isa))
            return nameOrPath(*entry);
        if (isa == "XCSwiftPackageProductDependency")
            return text(*entry, "productName");
        if (isa == "XCRemoteSwiftPackageReference")
            return "XCRemoteSwiftPackageReference \"" + packageName(text(*entry, "repositoryURL").value_or("")) + "\"";
        // Example: the original key comment is "icon.png in Resources" and fileRef names a file
        // element whose path is "art/icon.png". The result is then "art/icon.png in Resources".
        // With neither fileRef nor productRef naming an object, it is "(null) in Resources".
        if (isa == "PBXBuildFile") {
            // "<file> in <phase>": the phase part as the file has it, the file part by the rule of
            // what it builds (a file element, else a package product).
            const std::optional<std::string>& comment = entry->key.comment;
            const std::size_t in = comment ? comment->rfind(" in ") : std::string::npos;
            // With no " in " in the original comment, there is no phase part to reuse, so no rule
            // decides.
            if (in == std::string::npos)
                return std::nullopt;
            std::optional<std::string> label;
            if (auto file = text(*entry, "fileRef"); file && contains(*file))
                label = ofReference(*file);
            else if (auto product = text(*entry, "productRef"); product && contains(*product))
                label = ofReference(*product);
            return label.value_or("(null)") + comment->substr(in);
        }
        return std::nullopt;
    }

private:
    const Entry* lookup(const std::string& id) const {
        auto found = entries_.find(id);
        return found == entries_.end() ? nullptr : found->second;
    }
    // Gives nullopt when the entry's value is not a dictionary, when the key is absent, or when
    // its value is not a scalar. Lists and nested dictionaries never give a comment.
    static std::optional<std::string> text(const Entry& entry, std::string_view key) {
        if (entry.value.kind != Node::Kind::dictionary)
            return std::nullopt;
        const Node* value = find(entry.value, key);
        if (!value || value->kind != Node::Kind::scalar)
            return std::nullopt;
        return value->text;
    }
    static std::optional<std::string> nameOrPath(const Entry& entry) {
        if (auto name = text(entry, "name"))
            return name;
        return text(entry, "path");
    }
    std::map<std::string, const Entry*> entries_;
};

// Walks one original entry against its written entry. It counts each accepted difference under its
// reason and records up to 20 differences that no rule explains. Any after the 20th are dropped,
// but since a failure was already recorded, the verdict is the same.
class Comparison {
public:
    explicit Comparison(const CommentRules& rules) : rules_(rules) {}

    std::map<std::string, int> explained; ///< reason → count
    std::vector<std::string> unexplained; ///< one line per difference

    void note(const std::string& reason) { ++explained[reason]; }
    void fail(const std::string& where, const std::string& what) {
        if (unexplained.size() < 20)
            unexplained.push_back(where + ": " + what);
    }

    // The isa is taken from the written entry. A changed key comment is accepted only when it is
    // exactly what the class's rule gives. Then the values are compared from the top, with an
    // empty path.
    void entry(const std::string& id, const Entry& original, const Entry& written) {
        const Node* isaNode =
            written.value.kind == Node::Kind::dictionary ? find(written.value, "isa") : nullptr;
        const std::string isa = isaNode ? isaNode->text : std::string();
        const std::string where = id + " (" + isa + ")";
        if (original.key.comment != written.key.comment) {
            if (written.key.comment == rules_.ofKey(id)) {
                note("entry commented by its class's rule");
            } else {
                fail(where,
                     "key comment " + show(original.key.comment) + " written " + show(written.key.comment));
            }
        }
        value(where, isa, "", original.value, written.value);
    }

private:
    static std::string show(const std::optional<std::string>& c) { return c ? "\"" + *c + "\"" : "none"; }

    void value(const std::string& where, const std::string& isa, const std::string& path,
               const Node& original, const Node& written) {
        // A change of kind stops the comparison of that subtree. Its contents are not looked at
        // further.
        if (original.kind != written.kind)
            return fail(where, path + " changes kind");
        switch (original.kind) {
        case Node::Kind::scalar:
            return scalar(where, path, original, written);
        case Node::Kind::array:
            return array(where, isa, path, original, written);
        case Node::Kind::dictionary:
            return dictionary(where, isa, path, original, written);
        }
    }

    // Original elements that are unresolved identifiers are removed first, but only under keys
    // that are written when resolved. The rest must match the written list one to one, by
    // position. Paths grow as "key[0]", "key[1]" and so on.
    void array(const std::string& where, const std::string& isa, const std::string& path,
               const Node& original, const Node& written) {
        std::vector<const Node*> kept;
        for (const Node& element : original.elements) {
            // An identifier that names nothing in the file is dropped where only resolved ones are written.
            if (writtenWhenResolved(isa, path) && element.kind == Node::Kind::scalar && !rules_.contains(element.text)) {
                note("identifier naming nothing left out");
                continue;
            }
            kept.push_back(&element);
        }
        if (kept.size() != written.elements.size())
            return fail(where, path + " changes length");
        for (std::size_t i = 0; i < kept.size(); ++i)
            value(where, isa, path + "[" + std::to_string(i) + "]", *kept[i], written.elements[i]);
    }

    // The comment and the value are checked separately, so one scalar can give two notes. A
    // changed comment is accepted when the written text names an object and carries that object's
    // rule comment.
    void scalar(const std::string& where, const std::string& path, const Node& original, const Node& written) {
        if (original.comment != written.comment) {
            if (rules_.contains(written.text) && written.comment == rules_.ofReference(written.text)) {
                note("identifier commented by the rule of what it names");
            } else {
                fail(where, path + " comment " + show(original.comment) + " written " + show(written.comment));
            }
        }
        if (original.raw == written.raw)
            return;
        // Compared against the original text but the written raw, so "true" and "\"true\"" both
        // count as matching YES.
        if ((original.text == "true" && written.raw == "YES") ||
            (original.text == "false" && written.raw == "NO")) {
            return note("true/false written YES/NO");
        }
        // The same text with a different raw form, for example a quoted value written unquoted or
        // an escape written as the character itself.
        if (original.text == written.text)
            return note("text re-escaped by the quoting rule");
        fail(where, path + " value " + original.raw + " written " + written.raw);
    }

    // Runs three passes: keys that were lost, keys that were added, and the order of the keys both
    // sides share. Most exceptions apply only to the entry's top level. TargetAttributes is
    // matched by its full path "attributes.TargetAttributes" instead.
    void dictionary(const std::string& where, const std::string& isa, const std::string& path,
                    const Node& original, const Node& written) {
        const bool top = path.empty();
        for (const auto& [key, item] : original.entries) {
            const std::string keyPath = path.empty() ? key.text : path + "." + key.text;
            const Node* other = find(written, key.text);
            if (other) {
                value(where, isa, keyPath, item, *other);
                continue;
            }
            // Each exception covers one class and key. Anything else that is missing from the
            // written entry is a failure.
            if (top && key.text == "comments" && isFileElement(isa)) {
                note("file elements do not write comments");
            } else if (top && isa == "PBXProject" && !projectKeeps(key.text)) {
                note("key the project does not keep: " + key.text);
            } else if (top && writtenWhenResolved(isa, key.text) && namesNothing(item)) {
                note("key whose identifiers name nothing left out");
            } else if (top && isa == "PBXProject" && key.text == "knownRegions" && isEmptyArray(item)) {
                note("empty knownRegions not written");
            } else {
                fail(where, "key " + keyPath + " not written");
            }
        }
        for (const auto& [key, item] : written.entries) {
            if (find(original, key.text))
                continue;
            const std::string keyPath = path.empty() ? key.text : path + "." + key.text;
            // The written side may add only empty lists, and only for these classes and keys. A
            // non-empty added list fails.
            if (top && isa == "PBXShellScriptBuildPhase" &&
                (key.text == "inputPaths" || key.text == "outputPaths") && isEmptyArray(item)) {
                note("shell script paths always written");
            } else if (top && (isa == "PBXGroup" || isa == "PBXVariantGroup" || isa == "XCVersionGroup") &&
                       key.text == "children" && isEmptyArray(item)) {
                note("group children always written");
            } else if (isa == "PBXProject" && keyPath == "attributes.TargetAttributes" &&
                       isEmptyDictionary(item)) {
                note("TargetAttributes always written");
            } else {
                fail(where, "key " + keyPath + " added");
            }
        }
        // Keys both have must come in the same order (the writer's; Xcode's is the same).
        std::vector<std::string> originalOrder, writtenOrder;
        for (const auto& [key, item] : original.entries)
            if (find(written, key.text))
                originalOrder.push_back(key.raw);
        for (const auto& [key, item] : written.entries)
            if (find(original, key.text))
                writtenOrder.push_back(key.raw);
        if (originalOrder != writtenOrder)
            fail(where, "key order of " + (path.empty() ? "the entry" : path) + " differs");
    }

    /// A value none of whose identifiers names an object of the file (an empty list, say).
    bool namesNothing(const Node& item) const {
        if (item.kind == Node::Kind::scalar)
            return !rules_.contains(item.text);
        if (item.kind != Node::Kind::array)
            return false;
        return std::all_of(item.elements.begin(), item.elements.end(), [this](const Node& element) {
            return element.kind == Node::Kind::scalar && !rules_.contains(element.text);
        });
    }

    const CommentRules& rules_;
};

/// The header as the writer lays it out: comment lines after the encoding mark (a generator's
/// note) are not kept, and "classes" is always written empty.
std::string normalisedPrologue(const std::string& prologue) {
    std::string out;
    std::size_t at = 0;
    bool first = true;
    while (at < prologue.size()) {
        std::size_t end = prologue.find('\n', at);
        end = end == std::string::npos ? prologue.size() : end + 1;
        const std::string_view line = std::string_view(prologue).substr(at, end - at);
        if (first || line.substr(0, 2) != "//")
            out.append(line);
        first = false;
        at = end;
    }
    const std::size_t classes = out.find("\tclasses = {\n");
    if (classes != std::string::npos) {
        const std::size_t close = out.find("\n\t};\n", classes);
        if (close != std::string::npos)
            out.replace(classes, close + 5 - classes, "\tclasses = {\n\t};\n");
    }
    return out;
}

struct FileResult {
    std::string verdict;
    std::vector<std::string> unexplained;
};

// Strict byte order of identifier text. A repeated identifier also counts as unsorted. An unsorted
// section is only noted and does not fail.
bool isSorted(const Section& section) {
    for (std::size_t i = 1; i < section.entries.size(); ++i)
        if (!(section.entries[i - 1].key.text < section.entries[i].key.text))
            return false;
    return true;
}

// Equal texts are never parsed, so a file the parser cannot read still passes when it is written
// back byte for byte. Otherwise parse errors from either text are thrown to the caller.
FileResult compare(const std::string& originalText, const std::string& writtenText) {
    FileResult result;
    if (originalText == writtenText) {
        result.verdict = "identical";
        return result;
    }
    const ProjectText original = TextParser(originalText).parse();
    const ProjectText written = TextParser(writtenText).parse();
    const CommentRules rules(original);
    Comparison comparison(rules);

    // A header is accepted only when normalising the original gives the written header exactly.
    if (original.prologue != written.prologue) {
        if (normalisedPrologue(original.prologue) == written.prologue) {
            comparison.note("header laid out anew");
        } else {
            comparison.fail("header", "differs");
        }
    }
    // The footer has no rule of its own. Any difference in it fails.
    if (original.epilogue != written.epilogue)
        comparison.fail("footer", "differs");

    // Entries by identifier, with their section.
    std::map<std::string, std::pair<std::string, const Entry*>> writtenEntries;
    for (const Section& section : written.sections)
        for (const Entry& entry : section.entries)
            writtenEntries[entry.key.text] = {section.name, &entry};
    // The build files some phase lists, by the original text.
    std::set<std::string> listed;
    for (const Section& section : original.sections)
        for (const Entry& entry : section.entries)
            if (const Node* files = entry.value.kind == Node::Kind::dictionary ? find(entry.value, "files") : nullptr;
                files && section.name.ends_with("BuildPhase") && files->kind == Node::Kind::array)
                for (const Node& file : files->elements)
                    listed.insert(file.text);

    for (const Section& section : original.sections) {
        if (!isSorted(section))
            comparison.note("objects not in identifier order: last writer not Xcode");
        for (const Entry& entry : section.entries) {
            auto found = writtenEntries.find(entry.key.text);
            if (found == writtenEntries.end()) {
                if (section.name == "PBXBuildFile" && !listed.count(entry.key.text)) {
                    comparison.note("build file no phase lists");
                } else {
                    comparison.fail(entry.key.text, "not written");
                }
                continue;
            }
            // An entry written under another section fails, but its contents are still compared.
            if (found->second.first != section.name) {
                comparison.fail(entry.key.text,
                                "written in section " + found->second.first + ", not " + section.name);
            }
            comparison.entry(entry.key.text, entry, *found->second.second);
            writtenEntries.erase(found);
        }
    }
    for (const auto& [id, where] : writtenEntries)
        comparison.fail(id, "written but not in the file");

    // Reasons are listed in the map's alphabetical order with their counts, so the verdict line
    // does not depend on the order in which entries were met.
    result.unexplained = comparison.unexplained;
    if (result.unexplained.empty()) {
        result.verdict = "differs as intended:";
        for (const auto& [reason, count] : comparison.explained)
            result.verdict += " " + reason + " (" + std::to_string(count) + ");";
    } else {
        result.verdict = "differs without explanation";
    }
    return result;
}

// ---- The corpus. ----

std::vector<std::filesystem::path> corpusFiles() {
    // A missing directory gives an empty list, and the corpus tests then skip. Sorting makes the
    // order of files, and so the printed output, the same on every run.
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(ORVANTA_CORPUS_DIR) / "pbxproj";
    if (!std::filesystem::is_directory(dir))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

/// The project's name as Xcode had it: the corpus file name keeps the bundle folder only roughly
/// (spaces turned to underscores, letter case changed), so the name is taken from the comment
/// Xcode wrote on the project's configuration list.
std::optional<std::string> xcodeProjectName(const std::string& text) {
    const std::string_view marker = "Build configuration list for PBXProject \"";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t start = at + marker.size();
    const std::size_t end = text.find("\" */", start);
    if (end == std::string::npos)
        return std::nullopt;
    return text.substr(start, end - start);
}

struct ReadResult {
    std::unique_ptr<PBXProj> document;
    std::string skipped; ///< why the file does not take part, when it does not read
};

// `document` is set only when the file reads. Otherwise `skipped` holds the reason. Unknown object
// classes get their own wording, so they can be told apart from other read errors in the printed
// list.
ReadResult readCorpusFile(const std::string& bytes, const std::filesystem::path& file) {
    ReadResult result;
    try {
        result.document = PBXProj::fromBytes(bytes, files::Path(file.string()));
        if (auto name = xcodeProjectName(bytes))
            result.document->rootObject()->name = *name;
    } catch (const PBXObjectError& error) {
        result.skipped = error.kind() == PBXObjectError::Case::unknownElement
                             ? std::string("skipped, unknown object class: ") + error.what()
                             : std::string("skipped, does not read: ") + error.what();
    } catch (const std::exception& error) {
        result.skipped = std::string("skipped, does not read: ") + error.what();
    }
    return result;
}

// Each call builds a new encoder and reference generator from default settings. `threads` is
// passed on as it is, and the thread test expects the text not to depend on it.
std::string write(PBXProj& document, std::size_t threads = 0) {
    const PBXOutputSettings settings;
    PBXProjEncoder encoder(settings, std::make_unique<ReferenceGenerator>(settings), threads);
    return encoder.encodeProject(document);
}

// Files that do not read are printed but do not fail. A parse error in compare becomes one
// unexplained line. Each unexplained line is a separate test failure, and the files still go on.
TEST(WriterCorpus, EveryReadableFileComesBackAsWrittenOrDiffersOnlyAsIntended) {
    const auto corpus = corpusFiles();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    std::size_t written = 0, identical = 0;
    for (const auto& file : corpus) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = plist::readFile(file);
        ReadResult read = readCorpusFile(bytes, file);
        if (!read.document) {
            std::cout << file.filename().string() << ": " << read.skipped << "\n";
            continue;
        }
        ++written;
        const std::string text = write(*read.document);
        FileResult result;
        try {
            result = compare(bytes, text);
        } catch (const std::exception& error) {
            result.verdict = "differs without explanation";
            result.unexplained.push_back(error.what());
        }
        // The comparison gives a bool, which adds 1 for each identical file.
        identical += result.verdict == "identical";
        std::cout << file.filename().string() << ": " << result.verdict << "\n";
        for (const std::string& line : result.unexplained)
            ADD_FAILURE() << line;
    }
    std::cout << written << " files written, " << identical << " identical\n";
    EXPECT_GT(written, 0u);
}

/// Replaces every occurrence of `from` (which must occur) by `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    for (; at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Shapes of real files that the writer changes on purpose, put into a small project: each must
// be recognised by its rule, and a changed value or a wrong comment must still be caught.
TEST(WriterCorpus, DifferencesTheRulesMakeAreIntendedAndOthersAreNot) {
    const std::filesystem::path fixture = std::filesystem::path(ORVANTA_SOURCE_DIR) /
                                          "project-file/objects/tests/data/Demo.xcodeproj/project.pbxproj";
    // Each replacement below puts in one shape that a rule covers. The comments say which one, and
    // the verdict must name the reason.
    std::string original = plist::readFile(fixture);
    // A generator's note in the header.
    original = replaced(original, "// !$*UTF8*$!\n", "// !$*UTF8*$!\n// Made by a generator\n");
    // An empty package list on the project.
    original = replaced(original, "\t\t\tproductRefGroup = GR02", "\t\t\tpackageReferences = (\n\t\t\t);\n\t\t\tproductRefGroup = GR02");
    // A package product whose comments Xcode shortens; the writer keeps the product name as it is.
    original = replaced(original, "productName = Networking;", "productName = \"plugin:Networking\";");
    // A file reference without a name, commented by Xcode with its last path component.
    original = replaced(original, "path = Lib.framework;", "path = Vendor/Lib.framework;");
    // A file element's comments, which the writer does not keep.
    original = replaced(original, "{isa = PBXFileReference; lastKnownFileType = image.png;",
                        "{isa = PBXFileReference; comments = \"from design\"; lastKnownFileType = image.png;");
    // A line break inside a quoted text.
    original = replaced(original, "then\\n\\tlint", "then\n\tlint");

    auto document = PBXProj::fromBytes(original, files::Path(fixture.string()));
    const std::string text = write(*document);
    const FileResult result = compare(original, text);
    // The message after EXPECT_TRUE is built only on failure, so front() is called only when the
    // list is not empty.
    EXPECT_TRUE(result.unexplained.empty()) << result.unexplained.front();
    for (const char* reason :
         {"header laid out anew", "key whose identifiers name nothing left out", "entry commented by its class's rule",
          "identifier commented by the rule of what it names", "file elements do not write comments",
          "text re-escaped by the quoting rule"})
        EXPECT_NE(result.verdict.find(reason), std::string::npos) << reason << " in " << result.verdict;

    // Faults: a value that changed, a comment that no rule gives, an entry that went missing.
    const std::string faults[] = {
        replaced(text, "lastKnownFileType = image.png;", "lastKnownFileType = image.jpeg;"),
        replaced(text, "FR01 /* main.m */,", "FR01 /* main.c */,"),
        replaced(text, "\t\tBC03 /* Debug */ = {", "\t\tBC09 /* Debug */ = {"),
    };
    for (const std::string& fault : faults)
        EXPECT_FALSE(compare(original, fault).unexplained.empty());
}

// The written text read again and written once more must not change. The name is copied from the
// first read, because the written text may lack the configuration-list comment that gave the name.
TEST(WriterCorpus, WritingAWrittenFileAgainGivesTheSameText) {
    const auto corpus = corpusFiles();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    for (const auto& file : corpus) {
        SCOPED_TRACE(file.filename().string());
        ReadResult read = readCorpusFile(plist::readFile(file), file);
        if (!read.document)
            continue;
        const std::string first = write(*read.document);
        auto again = PBXProj::fromBytes(first, files::Path(file.string()));
        again->rootObject()->name = read.document->rootObject()->name;
        EXPECT_EQ(write(*again), first);
    }
}

// The writer goes straight from each object's fields to the text; the entry as values
// (`plistEntry`) must lay out to the same text, for every object of every readable file.
TEST(WriterCorpus, EntriesWrittenFromFieldsEqualTheEntriesMadeAsValues) {
    // For each object, both layouts are checked: multi-line and single-line. The build-file pairs
    // are checked single-line only, and they are not counted in `compared`.
    const auto corpus = corpusFiles();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    std::size_t compared = 0;
    for (const auto& file : corpus) {
        SCOPED_TRACE(file.filename().string());
        ReadResult read = readCorpusFile(plist::readFile(file), file);
        if (!read.document)
            continue;
        read.document->forEach([&](PBXObject& object) {
            for (const bool multiline : {true, false}) {
                std::string direct, made;
                object.writeEntry(direct, object.uuid(), multiline);
                const PlistEntry entry = object.plistEntry(object.uuid());
                appendObjectEntry(made, entry.key, entry.value, multiline);
                ASSERT_EQ(direct, made) << object.uuid();
                ++compared;
            }
        });
        for (const auto& [identifier, pair] : buildPhaseFileByBuildFile(*read.document->objects())) {
            std::string direct, made;
            pair.writeEntry(direct, identifier);
            const PlistEntry entry = pair.plistEntry(identifier);
            appendObjectEntry(made, entry.key, entry.value, false);
            ASSERT_EQ(direct, made) << identifier;
        }
    }
    EXPECT_GT(compared, 0u);
}

TEST(WriterCorpus, TextDoesNotDependOnTheNumberOfThreads) {
    // The largest corpus file that reads (iTerm2's holds object classes the package does not know).
    const std::filesystem::path file = std::filesystem::path(ORVANTA_CORPUS_DIR) / "pbxproj" /
                                       "apple-oss-distributions__WebKit2__WebKit.xcodeproj__project.pbxproj";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "corpus file missing: " << file;
    ReadResult read = readCorpusFile(plist::readFile(file), file);
    ASSERT_TRUE(read.document) << read.skipped;
    // One thread gives the reference text. 0, 3 and 16 threads must each give the same bytes.
    const std::string one = write(*read.document, 1);
    EXPECT_EQ(write(*read.document, 0), one);
    EXPECT_EQ(write(*read.document, 3), one);
    EXPECT_EQ(write(*read.document, 16), one);
}

} // namespace
} // namespace loomfile
