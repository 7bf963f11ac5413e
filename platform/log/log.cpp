// The system log over syslog(3), with a replaceable sink.
#include "platform/log/log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <syslog.h>

namespace systemlog {
namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

Sink& sink() {
    static Sink s;
    return s;
}

} // namespace

void write(std::string_view message) {
    std::lock_guard lock(mutex());
    if (sink()) {
        sink()(message);
        return;
    }
    // The message goes as an argument, never as the format.
    const std::string text(message);
    ::syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());
}

void writeAndPrint(std::string_view message) {
    write(message);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

Sink setSink(Sink replacement) {
    std::lock_guard lock(mutex());
    Sink previous = std::move(sink());
    sink() = std::move(replacement);
    return previous;
}

} // namespace systemlog
