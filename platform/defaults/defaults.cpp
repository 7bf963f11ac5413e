// User defaults over property-list files: locating the domains, typed reads, locked atomic writes.
#include "platform/defaults/defaults.h"

#include "platform/log/log.h"
#include "platform/plist/reader.h"
#include "platform/plist/writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <errno.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace defaults {

namespace {

// A problem with a defaults file, on standard error, its paths and reasons escaped.
void report(const std::string& text) {
    // Control characters are escaped, so a path or message holding a line feed stays on one line.
    std::fprintf(stderr, "defaults: %s\n", systemlog::escapingControlCharacters(text).c_str());
}

// This mutex is never freed, so it outlives static destruction. It also guards the suites map in
// suite().
std::mutex& namesMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::string& standardName() {
    static auto* name = new std::string(program_invocation_short_name);
    return *name;
}

// Holds an exclusive lock on a file beside the domain's file while a change is read, merged and
// written, so that two processes changing different keys do not lose each other's change.
class FileLock {
public:
    // flock is retried while a signal interrupts it. If open fails, no lock is held and the change
    // goes on without one.
    explicit FileLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// Leading white space is skipped. A first letter Y, y, T or t means true; otherwise the leading
// integer decides, so " 12x" is true while "0.9" and "no" are false.
bool startsTrue(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    if (i == s.size())
        return false;
    const char c = s[i];
    if (c == 'Y' || c == 'y' || c == 'T' || c == 't')
        return true;
    return std::strtoll(s.c_str() + i, nullptr, 10) != 0;
}

// A value read as a number: Booleans as 1 or 0, reals cut toward zero for integers, texts by
// their leading number; anything else, and no value, as 0.
template <class T> T numberOf(const std::optional<plist::Value>& v) {
    if (!v)
        return 0;
    if (const bool* b = v->asBoolean())
        return *b ? 1 : 0;
    if (const plist::Integer* i = v->asInteger())
        return i->isUnsigned ? static_cast<T>(i->unsignedValue()) : static_cast<T>(i->value);
    if (const double* d = v->asReal()) {
        if constexpr (std::is_integral_v<T>) {
            const double whole = std::trunc(*d);
            // Cut toward zero (-3.7 gives -3). A value that is not finite, or at or beyond 9.2e18
            // (just under 2^63), gives 0, so the cast cannot overflow.
            return std::isfinite(whole) && std::fabs(whole) < 9.2e18 ? static_cast<T>(whole) : 0;
        } else {
            return *d;
        }
    }
    // A text gives its leading number: "42abc" reads as 42, "abc" as 0.
    if (const std::string* s = v->asString()) {
        if constexpr (std::is_integral_v<T>)
            return std::strtoll(s->c_str(), nullptr, 10);
        else
            return std::strtod(s->c_str(), nullptr);
    }
    return 0;
}

} // namespace

files::Path preferencesDirectory() {
    return files::xdgDirectory("XDG_CONFIG_HOME", ".config") / "orvanta" / "Preferences";
}

void setStandardDomainName(std::string name) {
    std::lock_guard lock(namesMutex());
    standardName() = std::move(name);
}

std::string standardDomainName() {
    std::lock_guard lock(namesMutex());
    return standardName();
}

bool isValidDomainName(std::string_view name) {
    return files::isPlainName(name);
}

UserDefaults::UserDefaults(files::Path file) : file_(std::move(file)) {}

UserDefaults& UserDefaults::standard() {
    // Built once, so the name is taken at the first call and later setStandardDomainName calls do
    // not move it. An invalid name falls back to a fixed one.
    static UserDefaults* standard = [] {
        std::string name = standardDomainName();
        if (!isValidDomainName(name))
            name = "orvanta";
        return new UserDefaults(preferencesDirectory() / (name + ".plist"));
    }();
    return *standard;
}

std::shared_ptr<UserDefaults> UserDefaults::suite(std::string_view name) {
    if (!isValidDomainName(name) || name == standardDomainName() || name == "NSGlobalDomain")
        return nullptr;
    // Never freed, like the name mutex. std::less<> lets find take the string_view directly, and
    // asking for one name twice gives the same instance.
    static auto* suites = new std::map<std::string, std::shared_ptr<UserDefaults>, std::less<>>;
    std::lock_guard lock(namesMutex());
    auto found = suites->find(name);
    if (found != suites->end())
        return found->second;
    auto made = std::make_shared<UserDefaults>(preferencesDirectory() / (std::string(name) + ".plist"));
    suites->emplace(std::string(name), made);
    return made;
}

UserDefaults::Stamp UserDefaults::stamp() const {
    struct stat st {};
    if (::stat(file_.string().c_str(), &st) != 0)
        return Stamp{};
    // Device and inode change when another process renames a new file into place, which catches a
    // replacement even when size and time match.
    return Stamp{true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::uint64_t>(st.st_size),
                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void UserDefaults::refresh() {
    const Stamp now = stamp();
    // loadedOnce_ forces the first read even when a missing file matches the default stamp.
    if (loadedOnce_ && now == loaded_)
        return;
    loaded_ = now;
    loadedOnce_ = true;
    unreadable_ = false;
    // Cleared before parsing, so a file that fails to parse reads as empty rather than as its
    // earlier contents.
    values_ = plist::Dictionary();
    if (!now.exists)
        return;
    try {
        plist::Value root = plist::parse(plist::readFile(file_.native(), kReadLimit));
        if (plist::Dictionary* d = root.asDictionary()) {
            values_ = std::move(*d);
            return;
        }
        report(file_.string() + ": the top level is not a dictionary");
    } catch (const std::exception& e) {
        report(file_.string() + ": " + e.what());
    }
    unreadable_ = true;
}

void UserDefaults::change(std::string_view key, const plist::Value* value) {
    try {
        file_.parent().mkpath();
    } catch (const std::exception& e) {
        report(e.what());
    }
    FileLock lock(file_.string() + ".lock");
    // Re-read under the lock, so the key is merged into whatever another process just wrote, not
    // into a stale copy.
    refresh();
    if (value) {
        const plist::Value* old = values_.find(key);
        // Setting an equal value, or removing an absent key, writes nothing.
        if (old && *old == *value && !unreadable_)
            return;
        values_.set(std::string(key), *value);
    } else if (!values_.erase(key)) {
        return;
    }
    try {
        if (unreadable_) {
            const std::string kept = file_.string() + ".bad";
            if (std::rename(file_.string().c_str(), kept.c_str()) == 0)
                report("kept the unreadable " + file_.string() + " as " + kept);
            unreadable_ = false;
        }
        file_.write(plist::writeXML(plist::Value(values_)), true);
        // Taking the stamp after the write keeps the next refresh from reading the file back. If
        // the write throws, loaded_ stays old and the value lives only in memory.
        loaded_ = stamp();
    } catch (const std::exception& e) {
        report(e.what());
    }
}

std::optional<plist::Value> UserDefaults::objectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    refresh();
    if (const plist::Value* v = values_.find(key))
        return *v;
    if (const plist::Value* v = registered_.find(key))
        return *v;
    return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) {
    const auto v = objectForKey(key);
    if (v && v->isString())
        return startsTrue(*v->asString());
    // Other values are compared as doubles, so a real 0.4 reads as true even though integerForKey
    // gives 0 for it.
    return numberOf<double>(v) != 0;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) {
    return numberOf<std::int64_t>(objectForKey(key));
}

double UserDefaults::doubleForKey(std::string_view key) {
    return numberOf<double>(objectForKey(key));
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) {
    const auto v = objectForKey(key);
    if (!v)
        return std::nullopt;
    if (const std::string* s = v->asString())
        return *s;
    if (const plist::Integer* i = v->asInteger())
        return i->isUnsigned ? std::to_string(i->unsignedValue()) : std::to_string(i->value);
    if (const double* d = v->asReal()) {
        char buffer[32];
        // With %.17g the digits read back as the same double; for example, 0.1 prints as
        // "0.10000000000000001".
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        return std::string(buffer);
    }
    if (const bool* b = v->asBoolean())
        return std::string(*b ? "1" : "0");
    return std::nullopt;
}

std::optional<plist::Data> UserDefaults::dataForKey(std::string_view key) {
    auto v = objectForKey(key);
    if (v && v->isData())
        return *v->asData();
    return std::nullopt;
}

std::optional<plist::Date> UserDefaults::dateForKey(std::string_view key) {
    auto v = objectForKey(key);
    if (v && v->isDate())
        return *v->asDate();
    return std::nullopt;
}

std::optional<plist::Array> UserDefaults::arrayForKey(std::string_view key) {
    auto v = objectForKey(key);
    if (v && v->isArray())
        return std::move(*v->asArray());
    return std::nullopt;
}

std::optional<plist::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) {
    auto v = objectForKey(key);
    if (v && v->isDictionary())
        return std::move(*v->asDictionary());
    return std::nullopt;
}

void UserDefaults::set(std::string_view key, plist::Value value) {
    std::lock_guard lock(mutex_);
    // A non-null pointer means set; removeObject passes null to mean erase.
    change(key, &value);
}

void UserDefaults::removeObject(std::string_view key) {
    std::lock_guard lock(mutex_);
    change(key, nullptr);
}

void UserDefaults::registerDefaults(const plist::Dictionary& values) {
    std::lock_guard lock(mutex_);
    // Only the in-memory registration domain changes; no file is read, written or locked.
    for (const auto& [key, value] : values)
        registered_.set(key, value);
}

} // namespace defaults
