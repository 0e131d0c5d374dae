/*
 * Frames move through a fixed pool of buffers. Acquire takes a buffer from free_, the caller fills
 * it, and Submit puts it on queue_. Run, on the thread Start made, writes each queued frame as a
 * still and to the video, then puts its buffer back on free_. A single mutex guards free_, queue_,
 * stopping_ and failed_, and one condition variable wakes both sides. Only Run returns buffers, so
 * Start must come before the pool is used up.
 */
#include "FrameWriter.h"

#include <algorithm>

namespace kelvane
{

FrameWriter::FrameWriter(size_t frameBytes, size_t buffers)
{
    // Two at least, so one buffer can be filled while another is encoded.
    storage_.resize(std::max<size_t>(buffers, 2));
    for (std::vector<uint8_t> &buffer : storage_)
    {
        buffer.resize(frameBytes);
        // These pointers stay valid because the inner vectors are never resized again.
        free_.push_back(buffer.data());
    }
}

FrameWriter::~FrameWriter()
{
    Finish();
}

void FrameWriter::Start(VideoEncoder *video, std::map<long, VideoEncoder::Settings> stills)
{
    video_ = video;
    stills_ = std::move(stills);
    // The thread uses this object; the destructor's Finish joins it before the members go.
    thread_ = std::thread([this] { Run(); });
}

uint8_t *FrameWriter::Acquire()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || !free_.empty(); });
    if (failed_)
        return nullptr;
    uint8_t *buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void FrameWriter::Submit(uint8_t *buffer, long frame)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({buffer, frame});
    }
    // Run and Acquire wait on the same variable, so all waiters are woken.
    changed_.notify_all();
}

bool FrameWriter::Failed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

bool FrameWriter::Finish()
{
    if (thread_.joinable())
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Stopping does not drop anything: Run returns only once the queue is empty.
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // Reached after the join, or directly when Start was never called.
    std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
}

void FrameWriter::Run()
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            job = queue_.front();
            queue_.pop_front();
        }
        // Encoding runs outside the lock, so Acquire and Submit are not held up by it.
        bool ok = true;
        const auto still = stills_.find(job.frame);
        if (still != stills_.end())
            ok = WriteStill(still->second, job.buffer);
        // A failed still skips the video write for that frame.
        if (ok && video_ != nullptr)
            ok = video_->WriteFrame(job.buffer);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The buffer goes back whether or not its write succeeded, so a waiting Acquire can
            // see failed_.
            free_.push_back(job.buffer);
            if (!ok)
            {
                // Nothing more is written; what is queued is dropped.
                failed_ = true;
                for (const Job &dropped : queue_)
                    free_.push_back(dropped.buffer);
                queue_.clear();
            }
        }
        changed_.notify_all();
    }
}

bool FrameWriter::WriteStill(const VideoEncoder::Settings &settings, const uint8_t *pixels)
{
    // Each still gets an encoder of its own that writes one frame; a failed Close counts as a
    // failure too.
    VideoEncoder encoder;
    if (!encoder.Open(settings))
        return false;
    const bool written = encoder.WriteFrame(pixels);
    return encoder.Close() && written;
}

} // namespace kelvane
