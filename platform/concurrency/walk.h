// A small shared thread pool and the concurrent walk with its stop flag and error slot.
#pragma once

#include <cstddef>
#include <functional>

namespace concurrency {

/// Number of threads the shared pool runs (the machine's cores, at least 1).
std::size_t hardwareThreads();

/// Calls `body(i)` for every i in [0, count), spread over up to `threads` threads of a shared pool
/// (0: all cores; 1: the calling thread alone, in index order). The calling thread takes part.
/// When a body throws, its exception goes into the walk's error slot (replacing one stored before)
/// and the stop flag is set, so that no further items start; bodies already running finish.
/// After all started bodies have finished, the stored exception is rethrown.
void concurrentWalk(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t threads = 0);

/// Like concurrentWalk, but hands out contiguous chunks [begin, end) with a chunk index, so
/// that callers can keep per-chunk results and join them in order. A chunk size of 0 counts as 1.
void concurrentChunks(std::size_t count, std::size_t chunkSize,
                      const std::function<void(std::size_t chunk, std::size_t begin, std::size_t end)>& body,
                      std::size_t threads = 0);

} // namespace concurrency
