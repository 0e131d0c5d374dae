// The platform plug-in "/platform/fake": a file system over a real directory,
// a window and input driven by the shared fake state, sound streams in fake
// time and a recording graphics device. Every step is recorded as an event.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <morv/Audio.h>
#include <morv/Platform.h>

#include "Fakes.h"
#include "KeyboardOnlyInput.h"
#include "RecordingGpu.h"

namespace
{

using namespace morv;

class FakeFile : public IFile
{
public:
    explicit FakeFile(std::string content) : content_(std::move(content)) {}
    ~FakeFile() override { fakes::Record("file.delete"); }

    unsigned Read(void *buffer, unsigned size, unsigned count) override
    {
        if (size == 0 || position_ >= content_.size())
            return 0;
        // Only whole elements are copied: with 10 bytes left and size 4, count 5 reads 2 elements
        // (8 bytes), and 2 bytes stay unread.
        unsigned whole = unsigned(std::min<size_t>(count, (content_.size() - position_) / size));
        std::memcpy(buffer, content_.data() + position_, size_t(whole) * size);
        position_ += size_t(whole) * size;
        return whole;
    }
    unsigned Write(const void *data, unsigned size, unsigned count) override
    {
        // The content grows with zero bytes when the write goes past the end, including after a
        // Seek beyond the end. A size of 0 reports 0 elements written.
        size_t bytes = size_t(size) * count;
        if (content_.size() < position_ + bytes)
            content_.resize(position_ + bytes);
        std::memcpy(&content_[position_], data, bytes);
        position_ += bytes;
        return size == 0 ? 0 : count;
    }
    int Seek(long offset, ESeekOrigin origin) override
    {
        // Seeking past the end is allowed. Only a negative result fails, and it leaves the
        // position unchanged.
        long base = origin == ESeekOrigin::Begin     ? 0
                    : origin == ESeekOrigin::Current ? long(position_)
                                                     : long(content_.size());
        if (base + offset < 0)
            return -1;
        position_ = size_t(base + offset);
        return 0;
    }
    long Size() override { return long(content_.size()); }
    unsigned ReadAll(char *buffer, unsigned capacity) override
    {
        // Copies from the start of the content, whatever the position, at most capacity bytes.
        unsigned bytes = unsigned(std::min<size_t>(capacity, content_.size()));
        std::memcpy(buffer, content_.data(), bytes);
        return bytes;
    }
    // Building the string from c_str stops at the first zero byte, so binary content is cut there.
    std::string ReadText() override { return std::string(content_.c_str()); }

private:
    std::string content_;
    size_t position_ = 0;
};

class FakeFilesystem : public IFilesystem
{
public:
    // dataRoot is read only here, so changing it afterwards does not affect a file system that
    // already exists.
    FakeFilesystem() : root_(fakes::Get().dataRoot) {}
    ~FakeFilesystem() override { fakes::Record("filesystem.delete"); }

    bool Exists(const std::string &name) override
    {
        std::error_code error;
        // Only regular files count. A missing path or a directory gives false, and the error code
        // keeps it from throwing.
        return std::filesystem::is_regular_file(root_ + "/" + name, error);
    }
    IFile *Open(const std::string &name) override
    {
        fakes::Record("filesystem.Open " + name);
        if (!Exists(name))
            return nullptr;
        std::ifstream in(root_ + "/" + name, std::ios::binary);
        if (!in)
            return nullptr;
        // The whole file is read into memory. The caller owns the returned file and its deletion
        // records "file.delete".
        return new FakeFile(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

private:
    std::string root_;
};

class FakeWindow : public IWindow
{
public:
    ~FakeWindow() override { fakes::Record("window.delete"); }

    bool Create(unsigned width, unsigned height, bool fullscreen, std::string &problem) override
    {
        fakes::Record("window.Create " + std::to_string(width) + "x" + std::to_string(height) +
                      (fullscreen ? " fullscreen" : " windowed"));
        // The window fails exactly when windowProblem is not empty, and the problem text is handed
        // back either way.
        problem = fakes::Get().windowProblem;
        created_ = problem.empty();
        return created_;
    }
    void RequestClose() override
    {
        closeRequested_ = true;
        fakes::Record("window.RequestClose");
    }
    bool ShouldClose() override
    {
        const fakes::State &state = fakes::Get();
        // A closeAfterPresents of 0 disables the automatic close, so only RequestClose ends the
        // loop.
        return closeRequested_ || (state.closeAfterPresents != 0 && state.presents >= state.closeAfterPresents);
    }
    bool WaitForEvents(double) override
    {
        fakes::Record("window.WaitForEvents");
        return false;
    }
    void Wake() override {}
    void Present() override
    {
        fakes::State &state = fakes::Get();
        // Each Present advances fake time, which is the clock the audio streams read.
        ++state.presents;
        state.time += state.secondsPerPresent;
    }

    bool created_ = false;

private:
    bool closeRequested_ = false;
};

class FakeInputManager : public fakes::KeyboardOnlyInput
{
public:
    FakeInputManager() { fakes::Record("input.create"); }
    ~FakeInputManager() override { fakes::Record("input.delete"); }

    void Update() override
    {
        // Samples keysDown once per Update, so pressed and released compare with the previous
        // Update, not with the previous call.
        previous_ = current_;
        current_ = fakes::Get().keysDown;
        // NoKey is dropped so it never counts as down or as a press.
        current_.erase(EKey::NoKey);
        // Each key that went down at this sample is one press, with the modifiers held now.
        presses_.clear();
        // Presses not taken before the next Update are discarded along with the rest.
        taken_ = 0;
        for (EKey key : current_)
        {
            if (previous_.count(key) != 0)
                continue;
            // Keys go through the set in its sorted order, so several presses in one sample come
            // out in enum order rather than the order they were put down.
            KeyPress press{key};
            press.shift = current_.count(EKey::LeftShift) != 0 || current_.count(EKey::RightShift) != 0;
            press.control = current_.count(EKey::LeftControl) != 0 || current_.count(EKey::RightControl) != 0;
            press.alt = current_.count(EKey::LeftAlt) != 0 || current_.count(EKey::RightAlt) != 0;
            presses_.push_back(press);
        }
    }
    bool IsKeyDown(EKey key) override { return current_.count(key) != 0; }
    bool IsKeyPressed(EKey key) override { return current_.count(key) != 0 && previous_.count(key) == 0; }
    bool IsKeyReleased(EKey key) override { return current_.count(key) == 0 && previous_.count(key) != 0; }
    bool TakeKeyPress(KeyPress &press) override
    {
        if (taken_ >= presses_.size())
            return false;
        press = presses_[taken_++];
        return true;
    }

private:
    std::set<EKey> previous_;
    std::set<EKey> current_;
    std::vector<KeyPress> presses_;
    size_t taken_ = 0;
};

// Plays in fake time; a sound of n bytes lasts n / 1000 seconds.
class FakeAudioStream : public audio::IAudioStream
{
public:
    // For example, 2500 bytes last 2.5 seconds. A size of zero or less gives a length of 0, so the
    // stream never reports playing.
    explicit FakeAudioStream(int size) : length_(size > 0 ? size / 1000.0f : 0.0f) {}
    ~FakeAudioStream() override { fakes::Record("stream.delete"); }

    float GetVolume() override { return volume_; }
    void SetVolume(float volume) override { volume_ = volume; }
    float GetPan() override { return pan_; }
    void SetPan(float pan) override { pan_ = pan; }
    void Play() override
    {
        // Playing an already playing stream does not restart its clock.
        if (playing_)
            return;
        playing_ = true;
        startTime_ = fakes::Get().time;
    }
    void Pause() override
    {
        // The elapsed time is folded into position_ so that a later Play continues from here.
        position_ = GetPosition();
        playing_ = false;
    }
    // Stop keeps the position, just as Pause does.
    void Stop() override { Pause(); }
    bool IsPlaying() override { return playing_ && GetPosition() < length_; }
    float GetLength() override { return length_; }
    float GetPosition() override
    {
        // While playing, the position is the stored position plus fake time since startTime_. For
        // example, position_ 1.0 and 0.5 s of presents give 1.5, capped at the length.
        float position = playing_ ? position_ + float(fakes::Get().time - startTime_) : position_;
        return std::min(position, length_);
    }
    void SetPosition(float seconds) override
    {
        position_ = std::clamp(seconds, 0.0f, length_);
        // Restarting the clock here means time before the jump is not added on top of the new
        // position.
        startTime_ = fakes::Get().time;
    }

private:
    float length_;
    float volume_ = 1.0f;
    float pan_ = 0.0f;
    bool playing_ = false;
    float position_ = 0.0f;
    double startTime_ = 0.0;
};

class FakeAudioDevice : public audio::IAudioDevice
{
public:
    FakeAudioDevice() { fakes::Record("audio.create"); }
    ~FakeAudioDevice() override { fakes::Record("audio.delete"); }

    audio::IAudioStream *CreateStream(const void *data, int size) override
    {
        // A null data pointer gives no stream. The size is used only for the length.
        return data ? new FakeAudioStream(size) : nullptr;
    }
    int MeasureLevels(const void *, int, float, float *, float *, int) override { return 0; }
};

class FakeGraphicsDevice : public fakes::RecordingGraphicsDevice
{
public:
    ~FakeGraphicsDevice() override { fakes::Record("device.delete"); }

    bool Initialize(std::string &problem) override
    {
        fakes::Record("device.Initialize");
        // The base Initialize resets the recorded blend, depth and binding state before the
        // configured problem decides the result.
        RecordingGraphicsDevice::Initialize(problem);
        problem = fakes::Get().deviceProblem;
        return problem.empty();
    }
};

class FakePlatform : public IPlatform
{
public:
    ~FakePlatform() override { fakes::Record("platform.delete"); }

    bool Initialize(std::string &problem) override
    {
        fakes::Record("platform.Initialize");
        problem = fakes::Get().platformProblem;
        return problem.empty();
    }
    void Terminate() override { fakes::Record("platform.Terminate"); }
    IFilesystem *CreateFilesystem() override
    {
        fakes::Record("filesystem.create");
        return new FakeFilesystem;
    }
    IWindow *GetWindow() override
    {
        // Made on first request; later calls return the same window.
        if (!window_)
            window_ = new FakeWindow;
        return window_;
    }
    IInputManager *CreateInputManager() override { return new FakeInputManager; }
    gpu::IGraphicsDevice *CreateGraphicsDevice() override { return new FakeGraphicsDevice; }
    audio::IAudioDevice *CreateAudioDevice() override { return new FakeAudioDevice; }
    audio::IAudioDevice *CreateSilentAudioDevice() override { return new FakeAudioDevice; }

private:
    // Owned by the engine once handed out.
    FakeWindow *window_ = nullptr;
};

// Made by the first GetInstance and kept for the library's lifetime, so each call hands out the
// same platform.
IPlugin *s_instance = nullptr;

class Manifest : public IPluginManifest
{
public:
    ~Manifest() override { fakes::Record("manifest.delete /platform/fake"); }
    const char *GetId() override { return "/platform/fake"; }
    const char *GetDescription() override { return "Fake platform"; }
    int GetVersion() override { return 256; }
    bool IsEnabled() override { return true; }
    IPlugin *GetInstance() override
    {
        if (!s_instance)
            s_instance = new FakePlatform;
        return s_instance;
    }
};

__attribute__((destructor)) void Unloaded()
{
    fakes::Record("unload /platform/fake");
    // Takes a snapshot of the live recording GPU objects when the library goes away, so a test can
    // check what was still alive at unload.
    fakes::Get().gpuObjectsAtUnload = fakes::Get().gpuObjects;
}

} // namespace

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
    return new Manifest;
}
