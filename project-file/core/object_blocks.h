// Blocks that the objects and references of one read are cut from, and the allocator over them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace loomfile {

/// Room for many small items cut one after the other from few blocks: one allocation per block
/// rather than one per item, and nothing freed item by item. Each item made through a
/// `BlockAllocator` holds the blocks, so they go with the last of them. Used from one thread at a
/// time.
class ObjectBlocks {
public:
    /// Blocks for about `expected` items: a block is made large enough for all that are still to
    /// come, sized by the item that needs it, since every block freed wakes the allocator's sweep
    /// of small free chunks.
    explicit ObjectBlocks(std::size_t expected) : expected_(expected) {}

    void* take(std::size_t bytes, std::size_t alignment) {
        std::size_t offset = (used_ + alignment - 1) & ~(alignment - 1);
        if (blocks_.empty() || offset + bytes > size_) {
            size_ = std::max(kBlockSize, (bytes + alignment) * expected_);
            blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size_));
            offset = 0;
        }
        used_ = offset + bytes;
        expected_ = expected_ > 1 ? expected_ - 1 : 1;
        return blocks_.back().get() + offset;
    }

private:
    static constexpr std::size_t kBlockSize = 16 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::size_t expected_;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
};

/// Allocates from shared `ObjectBlocks`, for `std::allocate_shared`: freeing is a no-op, the
/// blocks go as a whole.
template <class T> struct BlockAllocator {
    using value_type = T;
    std::shared_ptr<ObjectBlocks> blocks;

    explicit BlockAllocator(std::shared_ptr<ObjectBlocks> b) : blocks(std::move(b)) {}
    template <class U> BlockAllocator(const BlockAllocator<U>& other) : blocks(other.blocks) {}
    T* allocate(std::size_t n) { return static_cast<T*>(blocks->take(n * sizeof(T), alignof(T))); }
    void deallocate(T*, std::size_t) {}
    template <class U> bool operator==(const BlockAllocator<U>& other) const { return blocks == other.blocks; }
};

} // namespace loomfile
