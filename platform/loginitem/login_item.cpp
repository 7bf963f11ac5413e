// Autostart entries are written whole and atomically; the program's path is quoted for the Exec
// line as the desktop-entry format asks, so no character of it is read as a field code or a split.
#include "platform/loginitem/login_item.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace loginitem {

namespace {

bool hasControlCharacter(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

// One Exec argument: inside double quotes, '"', '`', '$' and '\' take a backslash; then the
// value's own escapes double every backslash, and '%' is written "%%" so it is no field code.
std::string execArgument(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

// A name is a plain string value: only backslashes need escaping.
std::string stringValue(std::string_view text) {
    std::string value;
    for (const char c : text) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

} // namespace

files::Path autostartDirectory() {
    return files::xdgDirectory("XDG_CONFIG_HOME", ".config") / "autostart";
}

std::optional<files::Path> entryFile(std::string_view identifier) {
    const std::string name = std::string(identifier) + ".desktop";
    if (identifier.empty() || !files::isPlainName(name))
        return std::nullopt;
    return autostartDirectory() / name;
}

std::optional<std::string> entryText(const Item& item) {
    const std::string& path = item.executable.string();
    if (!item.executable.isAbsolute() || hasControlCharacter(path) || hasControlCharacter(item.name) ||
        !files::isValidUTF8(path) || !files::isValidUTF8(item.name))
        return std::nullopt;
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n";
    text += "Name=" + stringValue(item.name) + "\n";
    text += "Exec=" + execArgument(path) + "\n";
    text += "NoDisplay=true\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool enable(const Item& item) {
    const std::optional<files::Path> file = entryFile(item.identifier);
    const std::optional<std::string> text = entryText(item);
    if (!file || !text)
        return false;
    struct stat info {};
    if (::stat(item.executable.string().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(item.executable.string().c_str(), X_OK) != 0)
        return false;
    try {
        file->parent().mkpath();
        file->write(*text, /*atomic=*/true);
    } catch (...) {
        return false;
    }
    return true;
}

bool disable(std::string_view identifier) {
    const std::optional<files::Path> file = entryFile(identifier);
    if (!file)
        return false;
    return ::unlink(file->string().c_str()) == 0 || errno == ENOENT;
}

bool isEnabled(std::string_view identifier) {
    const std::optional<files::Path> file = entryFile(identifier);
    struct stat info {};
    return file && ::lstat(file->string().c_str(), &info) == 0;
}

} // namespace loginitem
