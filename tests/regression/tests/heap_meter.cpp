// Replaces the global operator new and delete with counting ones for the regression tests.
#include "tests/regression/tests/heap_meter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Both count malloc_usable_size, which can exceed the size asked for, so release subtracts the
// same measure that allocation adds.
std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

// Adds the block's usable size to inUse and raises peak to the new total; a null block passes
// through uncounted, leaving the callers to decide whether to throw.
void* counted(void* block) {
    if (!block)
        return nullptr;
    const std::size_t now =
        inUse.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) + malloc_usable_size(block);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    // On failure, compare_exchange_weak reloads seen, so the loop ends once peak holds now or
    // another thread has stored more.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return block;
}

void* allocate(std::size_t size) {
    // A zero-byte request becomes one byte so that each call returns a distinct block.
    void* block = counted(std::malloc(size == 0 ? 1 : size));
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc needs a size that is a multiple of the alignment: 10 bytes at 16 becomes (10 +
    // 15) / 16 * 16 = 16.
    void* block = counted(std::aligned_alloc(align, (size + align - 1) / align * align));
    if (!block)
        throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept {
    if (!block)
        return;
    // The size is read before free, while the block is still allocated.
    inUse.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

namespace regression {

std::size_t heapInUse() {
    return inUse.load();
}
std::size_t heapPeak() {
    return peak.load();
}
void resetHeapPeak() {
    // heapPeak minus a heapInUse taken before this reset gives what a later step added at most.
    peak.store(inUse.load());
}

} // namespace regression

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
