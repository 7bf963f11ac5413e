// Counts the heap allocations of a benchmark binary and the peak of the bytes they hold.
#pragma once

#include <cstddef>

namespace bench {

/// What the process allocated since `start()`: calls to operator new, and the highest number of
/// bytes held at once above what was held at `start()`.
struct AllocationCount {
    std::size_t calls = 0;
    std::size_t peakBytes = 0;
};

/// Counts from here (frees of older allocations count too, so the peak is that of the growth).
void startCounting();
/// Stops counting and gives the count.
AllocationCount counted();

} // namespace bench
