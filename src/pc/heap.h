#pragma once
// The program's heap: one fixed block above its data, handed out front to back and never
// given back (the program frees nothing before it ends). When a request does not fit, the
// run time stops the program with heap overflow.

#include <cstddef>
#include <memory>

namespace pc {

class Heap {
public:
    static constexpr std::size_t kDefaultSize = 120'000;
    static constexpr std::size_t kGranule = 8;  // the run time rounds every block up to 8

    explicit Heap(std::size_t size = kDefaultSize);
    // A block of `size` bytes, or nullptr when the heap cannot hold it.
    void* Allocate(std::size_t size);
    std::size_t Used() const { return used_; }
    std::size_t Size() const { return size_; }

private:
    std::size_t size_;
    std::size_t used_ = 0;
    std::unique_ptr<std::byte[]> block_;
};

}  // namespace pc
