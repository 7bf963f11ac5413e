// The shared thread pool: a concurrent walk with its stop flag and error slot, and chunked work joined in
// order.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace concurrency {

/// Number of threads the shared pool runs: the CPUs this process may run on, at least 1.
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

using ChunkBody = std::function<void(std::size_t chunk, std::size_t begin, std::size_t end)>;

/// Like concurrentChunks, but a failure is reported as a run on one thread in chunk order would
/// report it: once every started chunk has finished, the exception of the first failing chunk is
/// rethrown. After a failure no further chunk starts; chunks before it have all started already,
/// since chunks are handed out in order.
void orderedChunks(std::size_t count, std::size_t chunkSize, const ChunkBody& body, std::size_t threads = 0);

/// Parallel chunks joined in order: `body(begin, end, result)` fills one Result per chunk of
/// [0, count), on up to `threads` threads; the results come back in chunk order. Failures as in
/// orderedChunks, and then no result is returned.
template <class Result, class Body>
std::vector<Result> chunkResults(std::size_t count, std::size_t chunkSize, Body&& body,
                                 std::size_t threads = 0) {
    if (chunkSize == 0)
        chunkSize = 1;
    std::vector<Result> results((count + chunkSize - 1) / chunkSize);
    orderedChunks(
        count, chunkSize,
        [&](std::size_t chunk, std::size_t begin, std::size_t end) { body(begin, end, results[chunk]); },
        threads);
    return results;
}

} // namespace concurrency
