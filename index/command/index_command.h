// orvanta-index: indexes one folder headless through the projects controller, with its progress on
// a terminal and counts per kind at the end.
#pragma once

#include "platform/fs/path.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvanta {

struct IndexCommandOptions {
    /// The folder to index, by its real path (absolute, links resolved).
    files::Path folder;
    /// The store to index into; none for the application's own.
    std::optional<files::Path> storeFile;
};

/// Where the command writes: its result to `out`, progress and errors to `err`; progress is drawn
/// on one line that is rewritten when `err` is a terminal, else reported once per finished step.
struct CommandConsole {
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;
};

/// The options, or the text of a usage error. Accepts "FOLDER", "--store FILE" or "--store=FILE",
/// in any order; "-h"/"--help" gives the usage text as the error.
std::variant<IndexCommandOptions, std::string> parseIndexArguments(const std::vector<std::string>& arguments);

extern const char* const kIndexCommandUsage;

/// Runs one indexing run on the calling thread, which drains the main queue until the run ends.
/// Names on `err` every item found but not read and every folder not read, with the error, and
/// every entry passed over; the summary counts them. Returns the exit status: 0 after a run that
/// saved (whatever it could not read), 1 when the folder or the store cannot be
/// used or the run failed (the store then stays as it was), 2 for a usage error.
int runIndexCommand(const std::vector<std::string>& arguments, CommandConsole console);

} // namespace orvanta
