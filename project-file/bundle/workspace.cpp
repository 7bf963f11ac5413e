// Reading, comparing and writing workspace folders and their data files.
#include "project-file/bundle/workspace.h"

#include "project-file/core/constants.h"
#include "project-file/core/errors.h"
#include "project-file/core/xml_layout.h"

#include <cerrno>
#include <iterator>
#include <sys/stat.h>
#include <system_error>

namespace loomfile {

namespace {

// Reads workspace folders and their XML data files into a tree of file references and groups, and
// writes that tree back as XML. A location string "schema:path" is split into a known kind or an
// other kind that keeps its schema text, and description() joins the two again, so a location
// reads and writes back the same. XCWorkspaceDataElement picks between a file reference and a
// group by element name, and groups recurse with a depth count bounded by kMaxWorkspaceGroupDepth.
// XCWorkspace starts as a single "self:" file reference and is replaced by the parsed data file
// when the folder holds one.
constexpr std::string_view kDataFileName = "contents.xcworkspacedata";

// Whether anything is at the path. A path that cannot be looked at, in a folder that lists its
// names but may not be entered, is no sign that nothing is there: that fails with the system's
// error, naming the path.
bool existsOrThrow(const Path& path) {
    // stat follows links, so a link whose target is gone counts as absent rather than as an error.
    struct stat st {};
    if (::stat(path.string().c_str(), &st) == 0)
        return true;
    // ENOTDIR means a component of the path is a file, so nothing can lie below it; any other
    // errno, such as a denied search, is thrown instead.
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    throw std::system_error(errno, std::generic_category(), path.string());
}

struct SchemaWord {
    XCWorkspaceDataElementLocationType::Kind kind;
    std::string_view word;
};
// The table is searched both ways: the constructor looks up by word, schema() by kind.
// Kind::current is spelled "self", and Kind::other has no row, so its word comes from schema_.
constexpr SchemaWord kSchemaWords[] = {
    {XCWorkspaceDataElementLocationType::Kind::absolute, "absolute"},
    {XCWorkspaceDataElementLocationType::Kind::container, "container"},
    {XCWorkspaceDataElementLocationType::Kind::developer, "developer"},
    {XCWorkspaceDataElementLocationType::Kind::group, "group"},
    {XCWorkspaceDataElementLocationType::Kind::current, "self"},
};

} // namespace

XCWorkspaceDataElementLocationType::XCWorkspaceDataElementLocationType(std::string_view string) {
    // Only the first colon splits, so "group:a:b" gives kind group and path "a:b"; "weird:x"
    // matches no word and gives Kind::other with schema_ "weird".
    const std::size_t colon = string.find(':');
    const std::string_view schemaText = colon == std::string_view::npos ? string : string.substr(0, colon);
    path_ = std::string(colon == std::string_view::npos ? string : string.substr(colon + 1));
    for (const SchemaWord& known : kSchemaWords) {
        if (known.word == schemaText) {
            kind_ = known.kind;
            return;
        }
    }
    kind_ = Kind::other;
    schema_ = std::string(schemaText);
}

// The table is checked first, because the parsing constructor sets schema_ only for unknown words.
std::string_view XCWorkspaceDataElementLocationType::schema() const {
    for (const SchemaWord& known : kSchemaWords) {
        if (known.kind == kind_)
            return known.word;
    }
    return schema_;
}

std::string XCWorkspaceDataElementLocationType::description() const {
    std::string out(schema());
    out += ':';
    out += path_;
    return out;
}

XCWorkspaceDataFileRef::XCWorkspaceDataFileRef(XCWorkspaceDataElementLocationType location_)
    : location(std::move(location_)) {}

// location has to be built before the body runs, so it starts as an empty placeholder and is
// overwritten once the name and the attribute are checked.
XCWorkspaceDataFileRef::XCWorkspaceDataFileRef(const xml::Element& xmlElement)
    : location(XCWorkspaceDataElementLocationType::other({}, {})) {
    if (xmlElement.name() != "FileRef")
        throw Error::wrongElementName();
    const std::optional<std::string_view> text = xmlElement.attribute("location");
    if (!text)
        throw Error::missingLocationAttribute();
    location = XCWorkspaceDataElementLocationType(*text);
}

xml::Element XCWorkspaceDataFileRef::makeElement(const xml::Element& parent) const {
    xml::Element element = parent.append("FileRef");
    element.set("location", location.description());
    return element;
}

XCWorkspaceDataGroup::XCWorkspaceDataGroup(XCWorkspaceDataElementLocationType location_,
                                           std::optional<std::string> name_,
                                           std::vector<XCWorkspaceDataElement> children_)
    : location(std::move(location_)), name(std::move(name_)), children(std::move(children_)) {}

XCWorkspaceDataGroup::XCWorkspaceDataGroup(const xml::Element& xmlElement)
    : XCWorkspaceDataGroup(xmlElement, 0) {}

XCWorkspaceDataGroup::XCWorkspaceDataGroup(const xml::Element& xmlElement, std::size_t depth)
    : location(XCWorkspaceDataElementLocationType::other({}, {})) {
    if (xmlElement.name() != "Group")
        throw Error::wrongElementName();
    const std::optional<std::string_view> text = xmlElement.attribute("location");
    if (!text)
        throw Error::missingLocationAttribute();
    // The check comes after the location check, so a group without a location fails for that
    // reason first. The public constructor starts at depth 0 and each child gets depth + 1, so the
    // group at depth kMaxWorkspaceGroupDepth throws. File references do not check depth.
    if (depth >= kMaxWorkspaceGroupDepth)
        throw XCWorkspaceDataNestingError(kMaxWorkspaceGroupDepth);
    location = XCWorkspaceDataElementLocationType(*text);
    if (const std::optional<std::string_view> groupName = xmlElement.attribute("name"))
        name = std::string(*groupName);
    // The children are counted first so the vector grows once. Any child that is neither FileRef
    // nor Group makes the whole group throw unknownName.
    children.reserve(
        static_cast<std::size_t>(std::distance(xmlElement.children().begin(), xmlElement.children().end())));
    for (const xml::Element child : xmlElement.children())
        children.push_back(XCWorkspaceDataElement(child, depth + 1));
}

xml::Element XCWorkspaceDataGroup::makeElement(const xml::Element& parent) const {
    xml::Element element = parent.append("Group");
    element.set("location", location.description());
    if (name)
        element.set("name", *name);
    for (const XCWorkspaceDataElement& child : children)
        child.makeElement(element);
    return element;
}

bool operator==(const XCWorkspaceDataGroup& a, const XCWorkspaceDataGroup& b) {
    return a.location == b.location && a.name == b.name && a.children == b.children;
}

// value_ starts as a placeholder file reference and is replaced, or the constructor throws, so no
// element keeps the placeholder.
XCWorkspaceDataElement::XCWorkspaceDataElement(const xml::Element& xmlElement, std::size_t depth)
    : value_(XCWorkspaceDataFileRef(XCWorkspaceDataElementLocationType::other({}, {}))) {
    if (xmlElement.name() == "FileRef")
        value_ = XCWorkspaceDataFileRef(xmlElement);
    else if (xmlElement.name() == "Group")
        value_ = XCWorkspaceDataGroup(xmlElement, depth);
    else
        throw Error::unknownName(std::string(xmlElement.name()));
}

const XCWorkspaceDataElementLocationType& XCWorkspaceDataElement::location() const {
    if (const XCWorkspaceDataGroup* g = group())
        return g->location;
    // A null group() means the value holds a file reference, so file() is used without a check.
    return file()->location;
}

xml::Element XCWorkspaceDataElement::makeElement(const xml::Element& parent) const {
    if (const XCWorkspaceDataGroup* g = group())
        return g->makeElement(parent);
    return file()->makeElement(parent);
}

XCWorkspaceData::XCWorkspaceData(std::vector<XCWorkspaceDataElement> children_)
    : children(std::move(children_)) {}

// existsOrThrow keeps an unreadable folder from being reported as notFound. The read is bounded by
// ReadLimit::workspaceData.
XCWorkspaceData::XCWorkspaceData(const Path& path) : children() {
    if (!existsOrThrow(path))
        throw XCWorkspaceDataError::notFound(path);
    *this = fromBytes(path.read(ReadLimit::workspaceData));
}

// The root element's name is not checked; only its children are turned into elements.
XCWorkspaceData XCWorkspaceData::fromBytes(std::string_view bytes) {
    const xml::Document document = xml::Document::parse(bytes);
    std::vector<XCWorkspaceDataElement> members;
    const xml::ElementRange all = document.root().children();
    members.reserve(static_cast<std::size_t>(std::distance(all.begin(), all.end())));
    for (const xml::Element child : all)
        members.push_back(XCWorkspaceDataElement(child));
    return XCWorkspaceData(std::move(members));
}

// The version attribute is always written as "1.0", whatever the data was read from.
std::string XCWorkspaceData::xmlText() const {
    xml::Document document;
    const xml::Element root = document.appendRoot("Workspace");
    root.set("version", "1.0");
    for (const XCWorkspaceDataElement& child : children)
        child.makeElement(root);
    return xcodeLayoutXML(document.pugi());
}

// The override flag is ignored: the write is always atomic.
void XCWorkspaceData::write(const Path& path, bool /*override*/) {
    // Replaced only once the new file is complete, whether or not `override` is set.
    path.write(xmlText(), /*atomic=*/true);
}

bool operator==(const XCWorkspaceData& a, const XCWorkspaceData& b) {
    return a.children == b.children;
}

XCWorkspace::XCWorkspace()
    : data({XCWorkspaceDataFileRef(XCWorkspaceDataElementLocationType::current(""))}) {}

XCWorkspace::XCWorkspace(XCWorkspaceData data_) : data(std::move(data_)) {}

// The delegating constructor first installs the lone "self:" reference, which stays when no data
// file is found.
XCWorkspace::XCWorkspace(const Path& path) : XCWorkspace() {
    if (!path.exists())
        throw XCWorkspaceError::notFound(path);
    // A workspace without a data file stands for its own folder alone; a folder that cannot be
    // listed right now must not be read as one, or a re-index would store it without its projects.
    const std::vector<Path> found = files::entriesMatchingOrThrow(path, "*.xcworkspacedata");
    // Only the first returned match is read, even when several data files exist.
    if (!found.empty())
        data = XCWorkspaceData(found.front());
}

void XCWorkspace::write(const Path& path, bool override) {
    const Path target = path / kDataFileName;
    const std::string text = data.xmlText();
    // The comparison runs only when override is set; otherwise the file is always rewritten. Any
    // read failure is caught, and the file is then replaced.
    if (override && target.exists() && !target.isDirectory()) {
        try {
            if (target.readText() == text)
                return; // unchanged: the file keeps its modification date
        } catch (const std::system_error&) {
            // Unreadable: it is replaced below.
        }
    }
    // The folder is created first, because the atomic write of the data file needs an existing
    // parent.
    path.mkpath();
    target.write(text, /*atomic=*/true);
}

} // namespace loomfile
