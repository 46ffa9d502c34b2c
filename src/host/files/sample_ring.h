#pragma once
// Samples handed from one thread to another without either waiting: one thread only pushes,
// one only pops. What does not fit is dropped (and counted by the caller).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

namespace host {

class SampleRing {
public:
    explicit SampleRing(std::size_t capacity) : buffer_(capacity + 1) {}

    // Producer: stores as many of `samples` as fit; returns how many.
    std::size_t Push(std::span<const float> samples) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        const std::size_t free = (tail + buffer_.size() - head - 1) % buffer_.size();
        const std::size_t count = std::min(free, samples.size());
        for (std::size_t i = 0; i < count; ++i) buffer_[(head + i) % buffer_.size()] = samples[i];
        head_.store((head + count) % buffer_.size(), std::memory_order_release);
        return count;
    }

    // Consumer: takes up to out.size() samples; returns how many.
    std::size_t Pop(std::span<float> out) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t stored = (head + buffer_.size() - tail) % buffer_.size();
        const std::size_t count = std::min(stored, out.size());
        for (std::size_t i = 0; i < count; ++i) out[i] = buffer_[(tail + i) % buffer_.size()];
        tail_.store((tail + count) % buffer_.size(), std::memory_order_release);
        return count;
    }

private:
    std::vector<float> buffer_;  // one slot stays empty to tell full from empty
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

}  // namespace host
