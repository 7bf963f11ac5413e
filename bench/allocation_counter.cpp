// Replaces the global operator new and delete of a benchmark binary with counting ones.
#include "allocation_counter.h"

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
// Off, the replacements cost one relaxed load: timed loops run with counting off.
std::atomic<bool> counting{false};
// Allocations made while counting is on. startCounting resets it to zero.
std::atomic<std::size_t> calls{0};
// Usable bytes of the blocks that allocate has returned, minus those freed, while counting was on.
// It is signed because frees of blocks allocated before startCounting can take it below its value
// at the start.
std::atomic<std::ptrdiff_t> held{0};
std::atomic<std::ptrdiff_t> baseline{0};
std::atomic<std::ptrdiff_t> peak{0};

void* allocate(std::size_t size) {
    // A zero-byte request still asks malloc for one byte, so operator new gets a non-null pointer
    // that it can return.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    if (!counting.load(std::memory_order_relaxed))
        return p;
    calls.fetch_add(1, std::memory_order_relaxed);
    // The block's usable size is used, not the requested one, so that release subtracts the same
    // amount. fetch_add returns the old total, so the size is added again to get the new one.
    const std::ptrdiff_t now =
        held.fetch_add(static_cast<std::ptrdiff_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
        static_cast<std::ptrdiff_t>(malloc_usable_size(p));
    std::ptrdiff_t seen = peak.load(std::memory_order_relaxed);
    // Raises peak only while the new total is higher. A failed exchange reloads seen, so
    // concurrent raises keep the largest value.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void release(void* p) {
    if (!p)
        return;
    if (counting.load(std::memory_order_relaxed))
        held.fetch_sub(static_cast<std::ptrdiff_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The sized forms ignore the size, because release measures the block itself.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace bench {

void startCounting() {
    counting.store(true);
    calls.store(0);
    // baseline and peak start at the current total, so only growth is reported. For example, held
    // at 1,000 rising to 1,500 gives peakBytes 500.
    baseline.store(held.load());
    peak.store(held.load());
}

AllocationCount counted() {
    // Counting stops first, so building the result is not counted.
    counting.store(false);
    return {calls.load(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, peak.load() - baseline.load()))};
}

} // namespace bench
