// The default sound output through SDL's audio subsystem.

#include <SDL.h>

#include "AudioOutput.h"

namespace morv
{
namespace sound
{
namespace
{

constexpr std::int64_t kNanoseconds = 1000000000;

class SdlAudioOutput : public AudioOutput
{
public:
    SdlAudioOutput(AudioRenderer &renderer) : renderer_(renderer) {}

    ~SdlAudioOutput() override
    {
        if (device_)
            SDL_CloseAudioDevice(device_);
        if (started_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // SDL is used for sound only: once no part of it runs, its D-Bus connection goes too.
        if (started_ && SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }

    bool Open(int rate, std::string &error)
    {
        QuietenSoundSystemMessages();
        // SIGINT and SIGTERM belong to the program: SDL would take them and
        // only queue a quit event that nobody reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            error = SDL_GetError();
            return false;
        }
        started_ = true;
        SDL_AudioSpec wanted{};
        wanted.freq = rate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = &SdlAudioOutput::Callback;
        wanted.userdata = this;
        // SDL converts to whatever the device takes, so the renderer always sees this format.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained_, 0);
        if (!device_)
        {
            error = SDL_GetError();
            return false;
        }
        rate_ = obtained_.freq;
        return true;
    }

    void Start() override { SDL_PauseAudioDevice(device_, 0); }
    int Rate() const override { return rate_; }
    // The device plays one buffer while SDL asks for the next.
    double Latency() const override { return double(obtained_.samples) / rate_; }
    void Lock() override { SDL_LockAudioDevice(device_); }
    void Unlock() override { SDL_UnlockAudioDevice(device_); }

private:
    static void SDLCALL Callback(void *user, Uint8 *stream, int length)
    {
        static_cast<SdlAudioOutput *>(user)->Fill(reinterpret_cast<float *>(stream),
                                                  unsigned(length) / (2 * sizeof(float)));
    }

    // Callbacks come with scheduling jitter; the timestamps follow the ideal
    // schedule and are pulled gently towards the measured one, so the clock stays smooth.
    void Fill(float *stereo, unsigned frames)
    {
        std::int64_t latency = std::int64_t(Latency() * kNanoseconds);
        std::int64_t measured = SteadyNanoseconds() + latency;
        std::int64_t error = measured - predicted_;
        std::int64_t heardAt = (error > latency || error < -latency) ? measured : predicted_ + error / 16;
        predicted_ = heardAt + std::int64_t(frames) * kNanoseconds / rate_;
        renderer_.Render(stereo, frames, heardAt);
    }

    AudioRenderer &renderer_;
    bool started_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec obtained_{};
    int rate_ = 44100;
    std::int64_t predicted_ = 0;
};

} // namespace

std::unique_ptr<AudioOutput> OpenSdlAudioOutput(AudioRenderer &renderer, int rate, std::string &error)
{
    auto output = std::make_unique<SdlAudioOutput>(renderer);
    if (!output->Open(rate, error))
        return nullptr;
    return output;
}

} // namespace sound
} // namespace morv
