// The output used when the system has no sound device: a thread that renders
// one period at a time on a fixed real-time schedule and drops the result, so
// positions advance exactly as on a device.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioOutput.h"

namespace morv
{
namespace sound
{
namespace
{

constexpr unsigned kPeriodFrames = 512;
constexpr std::int64_t kNanoseconds = 1000000000;

class SilentAudioOutput : public AudioOutput
{
public:
    SilentAudioOutput(AudioRenderer &renderer, int rate) : renderer_(renderer), rate_(rate), buffer_(kPeriodFrames * 2)
    {}

    ~SilentAudioOutput() override
    {
        quit_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

    void Start() override
    {
        thread_ = std::thread([this] { Run(); });
    }
    int Rate() const override { return rate_; }
    double Latency() const override { return double(kPeriodFrames) / rate_; }
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }

private:
    // Like a double-buffered device: the period rendered at tick k is heard from
    // tick k + 1 on, so a late wake-up never stalls the clock.
    void Run()
    {
        std::int64_t start = SteadyNanoseconds();
        std::int64_t tick = 0;
        while (!quit_.load())
        {
            std::int64_t due = start + tick * kPeriodFrames * kNanoseconds / rate_;
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due)));
            std::int64_t now = SteadyNanoseconds();
            // After a long stall (a suspended process) the schedule restarts instead of racing to catch up.
            if (now - due > kNanoseconds)
            {
                start = now;
                tick = 0;
                continue;
            }
            std::int64_t heardAt = start + (tick + 1) * kPeriodFrames * kNanoseconds / rate_;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                renderer_.Render(buffer_.data(), kPeriodFrames, heardAt);
            }
            ++tick;
        }
    }

    AudioRenderer &renderer_;
    int rate_;
    std::vector<float> buffer_;
    std::mutex mutex_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

} // namespace

std::unique_ptr<AudioOutput> OpenSilentAudioOutput(AudioRenderer &renderer, int rate)
{
    return std::make_unique<SilentAudioOutput>(renderer, rate);
}

} // namespace sound
} // namespace morv
