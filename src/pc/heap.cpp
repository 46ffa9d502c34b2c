/*
 * A bump allocator over one block: each request is rounded up to 8 bytes and advances used_.
 */
#include "pc/heap.h"

namespace pc {

Heap::Heap(std::size_t size) : size_(size), block_(new std::byte[size]) {}

void* Heap::Allocate(std::size_t size) {
    const std::size_t rounded = (size + kGranule - 1) / kGranule * kGranule;
    if (rounded > size_ - used_) return nullptr;
    void* block = block_.get() + used_;
    used_ += rounded;
    return block;
}

}  // namespace pc
