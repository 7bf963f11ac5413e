// The App Store cache: its file's place and JSON form, reading it once and writing it after every
// update.
#include "index/appstore/projects_store_info.h"

#include "index/identifiers.h"
#include "index/support/text.h"
#include "other-apps/services.h"
#include "platform/container/container.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orvanta {

namespace {

// Store pages come from outside (the lookup's answer, a file any process of the user can write):
// only https addresses are kept, so that a link never opens anything else.
bool isSecure(const std::string& url) {
    return kithbay::secureURL(url).has_value();
}

const std::string& requiredText(const nlohmann::json& entry, const char* key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string())
        throw std::invalid_argument(std::string("No text under the key ") + key + ".");
    return found->get_ref<const std::string&>();
}

} // namespace

const AppStoreInfoProvider& AppStoreInfoInjectable::appStoreInfoProvider() const {
    return ProjectsStoreInfo::shared();
}

ProjectsStoreInfo& ProjectsStoreInfo::shared() {
    static ProjectsStoreInfo store;
    return store;
}

ProjectsStoreInfo::ProjectsStoreInfo()
    : workingQueue_(dispatch::Queue::makeSerial("ProjectsStoreInfo.workingQueue")) {
    const std::optional<files::Path> file = cacheFileURL();
    if (!file)
        return;
    try {
        for (auto& [key, info] : decode(file->read(kCacheReadLimit))) {
            if (isSecure(info.url))
                storeURLsMap_.emplace(key, std::move(info));
        }
    } catch (const std::exception&) {
        // A missing or broken cache starts empty; the next lookup writes a good one.
        storeURLsMap_.clear();
    }
}

std::optional<files::Path> ProjectsStoreInfo::cacheFileURL() {
    const std::optional<files::Path> folder =
        container::groupSupportFolder(kApplicationGroupIdentifier, "AppStoreInfo");
    if (!folder)
        return std::nullopt;
    return *folder / "appstore_info.data";
}

std::optional<AppStoreInfo> ProjectsStoreInfo::appStoreInfo(std::string_view bundleIdentifier) const {
    const auto found = storeURLsMap_.find(lowercased(bundleIdentifier));
    if (found == storeURLsMap_.end())
        return std::nullopt;
    return found->second;
}

promise::Promise<ProjectsStoreInfo::Map>
ProjectsStoreInfo::update(const std::vector<kithbay::LookupResult::StoreApplication>& applications) {
    storeURLsMap_.clear();
    for (const kithbay::LookupResult::StoreApplication& application : applications) {
        if (!isSecure(application.storeURL))
            continue;
        storeURLsMap_[lowercased(application.bundleId)] =
            AppStoreInfo{application.bundleId, application.storeURL, application.title};
    }
    workingQueue_->async([map = storeURLsMap_] {
        try {
            const std::string bytes = encode(map);
            if (const std::optional<files::Path> file = cacheFileURL())
                file->write(bytes, /*atomic=*/true);
        } catch (const std::exception&) {
            // The file keeps its previous content; the map in memory is the new one.
        }
    });
    return promise::Promise<Map>::value(storeURLsMap_);
}

std::string ProjectsStoreInfo::encode(const Map& map) {
    // Written member by member in one pass; texts are escaped by the JSON library.
    std::string json = "{";
    const auto text = [&json](const std::string& value) { json += nlohmann::json(value).dump(); };
    for (const auto& [key, info] : map) {
        if (json.size() > 1)
            json += ',';
        text(key);
        json += R"(:{"bundleIdentifier":)";
        text(info.bundleIdentifier);
        json += R"(,"url":)";
        text(info.url);
        json += R"(,"title":)";
        text(info.title);
        json += '}';
    }
    json += '}';
    // The platform's JSON encoder writes "/" escaped; readers take either form. A "/" stands only
    // inside texts, so escaping every one is exact.
    std::string escaped;
    escaped.reserve(json.size() + json.size() / 8);
    for (const char c : json) {
        if (c == '/')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

ProjectsStoreInfo::Map ProjectsStoreInfo::decode(std::string_view json) {
    const nlohmann::json object = nlohmann::json::parse(json);
    if (!object.is_object())
        throw std::invalid_argument("The App Store cache is not a JSON object.");
    Map map;
    for (const auto& [key, entry] : object.items()) {
        if (!entry.is_object())
            throw std::invalid_argument("An App Store cache entry is not a JSON object.");
        map.emplace(key, AppStoreInfo{requiredText(entry, "bundleIdentifier"), requiredText(entry, "url"),
                                      requiredText(entry, "title")});
    }
    return map;
}

} // namespace orvanta
