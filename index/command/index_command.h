// orvanta-index: indexes one folder headless through the projects controller, with its progress on
// a terminal and counts per kind at the end.
#pragma once

#include "platform/fs/path.h"
#include "platform/log/log.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta {

struct IndexCommandOptions {
    /// The folder to index, by its real path (absolute, links resolved).
    files::Path folder;
    /// The store to index into, as named; none for the application's own.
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

/// Every path and reason the command prints goes through the log layer's one escaping.
using systemlog::escapingControlCharacters;

/// The line that says a run of `folder` failed and stored nothing, with the reason (escaped) as
/// the one sentence's end.
std::string failedRunLine(const files::Path& folder, std::string_view reason);

/// Runs one indexing run on the calling thread, which drains the main queue until the run ends.
/// The run is the store's one writer from before the walk to the save: while another holds the
/// store it says so on `err` and waits (as long as an import would). Names on `err` every item
/// found but not read and every folder not read, with the error, and every entry passed over; the
/// summary counts them and the records it removed; every path and reason printed is escaped
/// (`escapingControlCharacters`). The store's folder is made as its path names it, never where a
/// link of the store file leads. Into the application's store, however it is named, only the folder
/// granted to the application is indexed (by any spelling), as the application's own run indexes
/// it; another folder, or any while none is granted or the granted one is gone or replaced at its
/// path, is refused with a sentence that says what to do. The application's store of another
/// profile (`ProjectsStorage::isApplicationStore`, and not this run's) is refused with a sentence
/// that names it. A refused run makes no folder and no file. Returns the exit status: 0 after a
/// run that saved (whatever it could not read), 1 when the folder or the store cannot be used or
/// the run failed (the store then stays as it was), 2 for a usage error.
int runIndexCommand(const std::vector<std::string>& arguments, CommandConsole console);

} // namespace orvanta
