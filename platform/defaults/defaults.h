// User defaults: one property-list file per domain under the XDG configuration folder, a volatile
// registration domain, typed reads, atomic writes, and re-reading after another process wrote.
#pragma once

#include "platform/fs/path.h"
#include "platform/plist/value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace defaults {

/// The folder of the defaults files: "$XDG_CONFIG_HOME/orvanta/Preferences", with
/// XDG_CONFIG_HOME falling back to "$HOME/.config". Read from the environment at each call.
files::Path preferencesDirectory();

/// Names the process's standard domain (each executable sets its bundle identifier at start;
/// until then the executable's file name). Set it before the first `UserDefaults::standard()`.
void setStandardDomainName(std::string name);
std::string standardDomainName();

/// True when a text can name a domain: not empty, not "." or "..", without "/" or NUL, so that
/// it stays one file name inside the folder.
bool isValidDomainName(std::string_view name);

/// One defaults domain kept in one file ("<domain>.plist" in `preferencesDirectory()`), plus its
/// registration domain, which lives in memory only and is never written. A read looks in the
/// file's values first, then in the registered ones. Every change is written at once, atomically
/// (a temporary file beside the target, then a rename), under a lock shared with other processes;
/// reads notice when another process replaced the file and read it again. Thread-safe.
///
/// A file that cannot be parsed is reported on standard error and read as empty; before the
/// first write replaces it, it is kept beside it as "<domain>.plist.bad". Failed writes are
/// reported on standard error; the value stays set in memory.
class UserDefaults {
public:
    /// The most a domain's file is read to. A domain holds a few flags, texts and bookmarks, a few
    /// KiB; a file past this is refused unread (and reported) like a file that does not parse.
    static constexpr std::size_t kReadLimit = std::size_t{1} << 20;

    /// A domain stored in the given file.
    explicit UserDefaults(files::Path file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    /// The standard domain of the process, made on first use.
    static UserDefaults& standard();
    /// The suite of that name (one instance per name in the process), or null when the name
    /// cannot name a domain or is the standard domain's own name.
    static std::shared_ptr<UserDefaults> suite(std::string_view name);

    const files::Path& file() const { return file_; }

    /// The value, from the file or else from the registration domain; none when neither has it.
    std::optional<plist::Value> objectForKey(std::string_view key);
    /// A Boolean, a number other than 0, or a text starting with "Y", "y", "T", "t" or a digit
    /// other than 0 reads as true; anything else (and no value) as false.
    bool boolForKey(std::string_view key);
    /// A number (reals cut toward zero, Booleans 0 or 1) or the leading integer of a text; else 0.
    std::int64_t integerForKey(std::string_view key);
    /// A number or the leading number of a text; else 0.
    double doubleForKey(std::string_view key);
    /// A text, or a number written as text; else none.
    std::optional<std::string> stringForKey(std::string_view key);
    std::optional<plist::Data> dataForKey(std::string_view key);
    std::optional<plist::Date> dateForKey(std::string_view key);
    std::optional<plist::Array> arrayForKey(std::string_view key);
    std::optional<plist::Dictionary> dictionaryForKey(std::string_view key);

    void set(std::string_view key, plist::Value value);
    void removeObject(std::string_view key);

    /// Adds the values to the registration domain (a key registered again takes the new value).
    void registerDefaults(const plist::Dictionary& values);

private:
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0; // nanoseconds
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    Stamp stamp() const;
    // Both with mutex_ held.
    void refresh();
    void change(std::string_view key, const plist::Value* value);

    files::Path file_;
    std::mutex mutex_;
    plist::Dictionary values_;
    plist::Dictionary registered_;
    Stamp loaded_;
    bool loadedOnce_ = false;
    bool unreadable_ = false; // the file on disk did not parse
};

} // namespace defaults
