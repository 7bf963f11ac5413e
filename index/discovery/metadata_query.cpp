// The metadata query as a parallel walk of the granted folder, reading dates only for the items it finds.
#include "index/discovery/metadata_query.h"

#include "index/discovery/content_types.h"
#include "index/discovery/query_language.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/tree_walk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>

namespace orvanta {

namespace {

Date dateOf(const statx_timestamp& t) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(t.tv_sec) +
                                                           std::chrono::nanoseconds(t.tv_nsec)));
}

// The found item with its dates, or none when it is gone by now or cannot be looked at (`error`
// tells which: 0 or ENOENT for gone).
std::optional<File> foundItem(int folder, const char* name, std::string path, std::string_view contentType,
                              int& error) {
    struct statx st {};
    error = 0;
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BTIME | STATX_MTIME | STATX_ATIME,
                &st) != 0) {
        error = errno;
        return std::nullopt;
    }
    File file;
    file.path = std::move(path);
    file.contentType = std::string(contentType);
    if (st.stx_mask & STATX_BTIME)
        file.creationDate = dateOf(st.stx_btime);
    if (st.stx_mask & STATX_MTIME)
        file.modificationDate = dateOf(st.stx_mtime);
    if (st.stx_mask & STATX_ATIME)
        file.lastUsedDate = dateOf(st.stx_atime);
    else
        file.lastUsedDate = file.modificationDate; // as the platform does for an item never opened
    return file;
}

bool isHidden(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

// Names that are not UTF-8 have no place in the index's texts; their items and everything under
// them are passed over. Most names are ASCII and need no closer look.
bool isUsableName(std::string_view name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return files::isValidUTF8(name);
    return true;
}

// Bytes that are not UTF-8 as "\xNN", so that a name can be shown.
std::string printable(std::string_view text) {
    if (files::isValidUTF8(text))
        return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // The longest valid sequence from here (1 to 4 bytes), else one byte escaped.
        std::size_t length = 0;
        for (std::size_t n = 1; n <= 4 && i + n <= text.size(); ++n)
            if (files::isValidUTF8(text.substr(i, n))) {
                length = n;
                break;
            }
        if (length > 0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        static constexpr char hex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(text[i++]);
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

bool gone(int error) {
    return error == 0 || error == ENOENT || error == ENOTDIR;
}

std::string joined(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

} // namespace

const std::string MetadataQuery::defaultSearchString =
    "kMDItemContentTypeTree == \"com.apple.dt.document.workspace\" ||\n"
    "kMDItemContentTypeTree == \"com.apple.dt.playground\" ||\n"
    "kMDItemContentTypeTree == \"com.apple.xcode.project\" ||\n"
    "(kMDItemContentTypeTree == \"public.swift-source\" && kMDItemDisplayName == \"Package.swift\")";

const std::string MetadataQuery::localComputerScope = "kMDQueryScopeComputer";

MetadataQuery::Error::Error(Case value, const std::string& folder, const std::string& reason)
    : value_(value), sentence_("The folder \"" + folder + "\" cannot be read: " + reason + ".") {}

const char* MetadataQuery::Error::what() const noexcept {
    if (!sentence_.empty())
        return sentence_.c_str();
    switch (value_) {
    case queryCouldNotBeCreated:
        return "queryCouldNotBeCreated";
    case queryCouldNotBeExecuted:
        return "queryCouldNotBeExecuted";
    }
    return "";
}

MetadataQuery::MetadataQuery(std::string searchString, std::vector<std::string> searchScopes,
                             std::vector<std::string> searchSorting,
                             std::optional<files::Path> resourcesFolder)
    : searchString_(std::move(searchString)), searchScopes_(std::move(searchScopes)),
      searchSorting_(std::move(searchSorting)), resourcesFolder_(std::move(resourcesFolder)) {}

promise::Promise<std::vector<File>> MetadataQuery::execute(files::Path root) const {
    auto [result, resolver] = promise::Promise<std::vector<File>>::pending();
    dispatch::Queue::global().async([this, root = std::move(root), resolver = resolver] {
        try {
            resolver.fulfill(run(root));
        } catch (...) {
            resolver.reject(std::current_exception());
        }
    });
    return result;
}

promise::Promise<Discovery> MetadataQuery::discover(files::Path root) const {
    auto [result, resolver] = promise::Promise<Discovery>::pending();
    dispatch::Queue::global().async([this, root = std::move(root), resolver = resolver] {
        try {
            resolver.fulfill(discover(root, 0));
        } catch (...) {
            resolver.reject(std::current_exception());
        }
    });
    return result;
}

std::vector<File> MetadataQuery::run(const files::Path& root, std::size_t walkers) const {
    return discover(root, walkers).files;
}

Discovery MetadataQuery::discover(const files::Path& root, std::size_t walkers) const {
    const auto query = discovery::compileQuery(searchString_);
    if (!query)
        throw Error(Error::queryCouldNotBeCreated);

    std::string rootText = root.string();
    while (rootText.size() > 1 && rootText.back() == '/')
        rootText.pop_back();

    const std::size_t threads = walkers == 0 ? files::defaultWalkThreads() : walkers;
    std::vector<std::vector<File>> found(threads);
    // Rare: one list for all workers.
    std::mutex passedOverMutex;
    std::vector<PassedOver> unreadable;
    std::vector<PassedOver> skipped;
    const auto passOver = [&](std::vector<PassedOver>& list, std::string path, std::string reason) {
        std::lock_guard lock(passedOverMutex);
        list.push_back(PassedOver{std::move(path), std::move(reason)});
    };
    files::TreeWalkResult walked;
    try {
        walked = files::walkTree(
            rootText,
            [&](const files::TreeEntry& entry) {
                if (isHidden(entry.name))
                    return false;
                const bool isDirectory = entry.kind == files::EntryKind::directory;
                if (!isDirectory && entry.kind != files::EntryKind::regular)
                    return false;
                if (!isUsableName(entry.name)) {
                    passOver(skipped, printable(joined(entry.folder, entry.name)), "the name is not UTF-8");
                    return false;
                }
                // Reached through descriptors, the walk goes deeper than a path can name; nothing
                // past that can be opened by its path, so it is named and passed over.
                if (entry.folder.size() + 1 + entry.name.size() >= PATH_MAX) {
                    if (isDirectory ||
                        query->matches(discovery::contentTypeOf(false, entry.name), entry.name))
                        passOver(skipped, joined(entry.folder, entry.name), "the path is too long to open");
                    return false;
                }
                const std::string_view type = discovery::contentTypeOf(isDirectory, entry.name);
                if (query->matches(type, entry.name)) {
                    // The name is NUL-terminated where the walk read it.
                    std::string path = joined(entry.folder, entry.name);
                    int error = 0;
                    auto file = foundItem(entry.folderDescriptor, entry.name.data(), path, type, error);
                    if (file) {
                        found[entry.worker].push_back(std::move(*file));
                    } else if (!gone(error)) {
                        // Named once, as the item: a bundle in a folder that lists its names but
                        // may not be entered cannot be entered either, and everything under its
                        // path is kept as unseen.
                        passOver(unreadable, std::move(path), std::strerror(error));
                        return false;
                    }
                }
                return isDirectory;
            },
            threads);
    } catch (const std::system_error& e) {
        // The root itself: the walk names folders below it that it cannot read, and goes on.
        throw Error(Error::queryCouldNotBeExecuted, rootText, e.code().message());
    }
    for (const files::UnreadableFolder& folder : walked.unreadableFolders)
        unreadable.push_back(PassedOver{folder.path, std::strerror(folder.error)});

    // The granted folder may itself be an item, as the platform's query would report it.
    const files::Path rootPath(rootText);
    const std::string rootName = rootPath.lastComponent();
    const std::string_view rootType = discovery::contentTypeOf(true, rootName);
    int rootError = 0;
    if (query->matches(rootType, rootName))
        if (auto file = foundItem(AT_FDCWD, rootText.c_str(), rootText, rootType, rootError))
            found[0].push_back(std::move(*file));

    Discovery discovery;
    std::vector<File>& files = discovery.files;
    std::size_t count = 0;
    for (const auto& part : found)
        count += part.size();
    files.reserve(count);
    for (auto& part : found)
        std::move(part.begin(), part.end(), std::back_inserter(files));
    // The walk's order depends on its workers; the index wants the same order from the same tree.
    const auto byPath = [](const auto& a, const auto& b) { return a.path < b.path; };
    std::sort(files.begin(), files.end(), byPath);
    std::sort(unreadable.begin(), unreadable.end(), byPath);
    std::sort(skipped.begin(), skipped.end(), byPath);
    discovery.unreadable = std::move(unreadable);
    discovery.skipped = std::move(skipped);

    if (resourcesFolder_ && preferences().isDemoModeEnabled()) {
        auto examples = demoExamples(*resourcesFolder_, std::chrono::system_clock::now());
        std::move(examples.begin(), examples.end(), std::back_inserter(files));
    }
    return discovery;
}

std::vector<File> MetadataQuery::demoExamples(const files::Path& resourcesFolder, Date now) {
    const files::Path folder = resourcesFolder / "Example Projects";
    std::vector<File> files;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.string().c_str()), ::closedir);
    if (!dir)
        return files;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        File file;
        file.path = (folder / name / (std::string(name) + ".xcodeproj")).string();
        file.contentType = std::string(contentTypes::project);
        file.creationDate = file.modificationDate = file.lastUsedDate = now;
        files.push_back(std::move(file));
    }
    return files;
}

} // namespace orvanta
