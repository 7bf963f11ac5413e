// The calling user's processes that run one given program: finding them by the file they execute,
// asking them to quit, waiting for them to end, and starting the program in a session of its own.
#pragma once

#include "platform/fs/path.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace process {

/// The processes whose real and effective user are the calling process's real user and whose
/// executable is exactly `executable` once both are resolved (links followed). A process whose
/// program file was replaced or removed while it runs still counts: it was started from that
/// exact path. Names are never compared. Processes that end while the list is made are left out.
/// An executable that does not exist gives none.
std::vector<pid_t> instancesOf(const files::Path& executable);

/// Whether the process `pid` is, at this moment, one of `instancesOf(executable)`.
bool isInstanceOf(pid_t pid, const files::Path& executable);

/// Sends SIGTERM to `pid` when it is still an instance of `executable`; the check and the signal
/// go through a handle on that one process, so a process that took over a reused number is never
/// signalled. False when the process is gone, is not an instance or could not be signalled.
bool terminate(pid_t pid, const files::Path& executable);

/// `terminate` with another signal, under the same guard.
bool sendSignal(pid_t pid, const files::Path& executable, int signal);

/// Waits until none of the processes runs any more (a process that has ended but was not yet
/// reaped by its parent counts as ended). False when one still ran when the time-out passed.
bool waitForExit(const std::vector<pid_t>& pids, std::chrono::milliseconds timeout);

/// Called on the reaping thread with the wait status (waitpid(2)) once a started program ended.
using ExitHandler = std::function<void(int status)>;

/// How a program ended, from its wait status: "exited with status 2", "was ended by signal 9".
std::string describeExit(int status);

/// Starts the program without a shell, with these arguments after its own name, in a session of
/// its own, with its standard input from /dev/null, and returns at once; it is reaped in the
/// background when it ends, and then `onExit` is called when given. The program must be an
/// absolute path to an executable file. False when it could not be started; `failure`, when
/// given, then says why (the system's words for the error).
bool launchDetached(const files::Path& executable, const std::vector<std::string>& arguments = {},
                    std::string* failure = nullptr, ExitHandler onExit = {});

/// Waits for a child this process started, on a thread of its own, so that it leaves no zombie
/// when it ends; returns at once. `onExit`, when given, gets the child's wait status.
void reapInBackground(pid_t pid, ExitHandler onExit = {});

} // namespace process
