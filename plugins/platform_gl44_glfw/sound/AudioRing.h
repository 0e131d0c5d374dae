#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace morv
{
namespace sound
{

// Stereo float frames passed from one producer thread to one consumer thread
// without locks: each side only advances its own counter.
class AudioRing
{
public:
    // The capacity is a power of two.
    explicit AudioRing(std::size_t capacityFrames) : capacity_(capacityFrames), samples_(new float[capacityFrames * 2])
    {}

    // Producer side.
    std::size_t Free() const
    {
        return capacity_ -
               std::size_t(written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
    }
    // Appends count frames; count must not exceed Free().
    void Push(const float *stereo, std::size_t count)
    {
        std::uint64_t written = written_.load(std::memory_order_relaxed);
        std::size_t at = std::size_t(written & (capacity_ - 1));
        std::size_t first = std::min(count, capacity_ - at);
        std::memcpy(samples_.get() + at * 2, stereo, first * kFrameBytes);
        std::memcpy(samples_.get(), stereo + first * 2, (count - first) * kFrameBytes);
        written_.store(written + count, std::memory_order_release);
    }

    // Consumer side.
    std::size_t Available() const
    {
        return std::size_t(written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed));
    }
    // Takes up to count frames; returns how many it took.
    std::size_t Pop(float *stereo, std::size_t count)
    {
        std::uint64_t read = read_.load(std::memory_order_relaxed);
        count = std::min(count, std::size_t(written_.load(std::memory_order_acquire) - read));
        std::size_t at = std::size_t(read & (capacity_ - 1));
        std::size_t first = std::min(count, capacity_ - at);
        std::memcpy(stereo, samples_.get() + at * 2, first * kFrameBytes);
        std::memcpy(stereo + first * 2, samples_.get(), (count - first) * kFrameBytes);
        read_.store(read + count, std::memory_order_release);
        return count;
    }

    // Empties the ring; only while neither side runs.
    void Clear()
    {
        written_.store(0);
        read_.store(0);
    }

private:
    static constexpr std::size_t kFrameBytes = 2 * sizeof(float);

    std::size_t capacity_;
    std::unique_ptr<float[]> samples_;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
};

} // namespace sound
} // namespace morv
