#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VideoEncoder.h"

namespace kelvane
{

// Hands captured frames to ffmpeg from a thread of its own, so that drawing
// and reading back the next frame overlap with encoding this one. A small
// pool of frame buffers bounds the memory: when ffmpeg is the slower stage,
// Acquire waits for a buffer to come back.
class FrameWriter
{
public:
    // Frames of frameBytes each; buffers of them in flight at most (at least 2).
    FrameWriter(size_t frameBytes, size_t buffers);
    // Finishes what is queued.
    ~FrameWriter();
    FrameWriter(const FrameWriter &) = delete;
    FrameWriter &operator=(const FrameWriter &) = delete;

    // Starts the thread. video (may be null, not owned) takes every frame;
    // each frame number in stills is also written as one PNG with those settings.
    void Start(VideoEncoder *video, std::map<long, VideoEncoder::Settings> stills);
    // A buffer to read the next frame into; waits while all are queued. Null
    // once writing has failed.
    uint8_t *Acquire();
    // Queues the buffer that Acquire gave, filled with frame number frame.
    void Submit(uint8_t *buffer, long frame);
    // Waits until everything queued is written and stops the thread; false
    // when a frame or a still could not be written (said on standard error).
    bool Finish();
    // Set once a write has failed; the capture stops.
    bool Failed();

private:
    void Run();
    bool WriteStill(const VideoEncoder::Settings &settings, const uint8_t *pixels);

    struct Job
    {
        uint8_t *buffer;
        long frame;
    };

    std::vector<std::vector<uint8_t>> storage_;
    VideoEncoder *video_ = nullptr;
    std::map<long, VideoEncoder::Settings> stills_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t *> free_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    bool failed_ = false;
    std::thread thread_;
};

} // namespace kelvane
