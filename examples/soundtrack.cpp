// Plays a sound file (WAV, FLAC, Ogg Vorbis, ...) and prints its position
// every half second until it ends or SECONDS have played: the position is the
// clock a show follows. With no sound card the output is silent but keeps
// real time.
//
//   usage: soundtrack FILE [SECONDS]
#include <morv/Audio.h>
#include <morv/Engine.h>
#include <morv/Platform.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

// Everything the platform plug-in makes is released here, before main's
// Engine::Terminate unloads the plug-in's code.
int Play(const char *name, const std::vector<char> &bytes, float seconds)
{
    std::unique_ptr<morv::audio::IAudioDevice> device(morv::Engine::gPlatform->CreateAudioDevice());
    std::unique_ptr<morv::audio::IAudioStream> stream(device->CreateStream(bytes.data(), int(bytes.size())));
    if (stream->GetLength() <= 0.0f)
    {
        std::fprintf(stderr, "soundtrack: %s is not a sound file\n", name);
        return 1;
    }
    std::printf("%s: %.2f s\n", name, stream->GetLength());
    stream->Play();
    while (stream->IsPlaying() && stream->GetPosition() < seconds)
    {
        std::printf("at %.2f s\n", stream->GetPosition());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return 0;
}

int main(int argc, char **argv)
{
    char *end = nullptr;
    const float seconds = argc > 2 ? std::strtof(argv[2], &end) : 1e9f;
    if (argc < 2 || argc > 3 || (argc == 3 && (*end != '\0' || !(seconds > 0.0f))))
    {
        std::fprintf(stderr, "usage: soundtrack FILE [SECONDS]\n");
        return 2;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(argv[1], error))
    {
        std::fprintf(stderr, "soundtrack: cannot read %s: %s\n", argv[1],
                     std::filesystem::exists(argv[1], error) ? "not a file" : "no such file");
        return 1;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    // The platform plug-in gives the sound output; no window is opened.
    const morv::StartResult started = morv::Engine::Initialize("gl44-glfw", {MORV_PLUGIN_DIR});
    int status = 1;
    if (started)
        status = Play(argv[1], bytes, seconds);
    else
        std::fprintf(stderr, "soundtrack: %s: %s\n", started.component.c_str(), started.message.c_str());
    morv::Engine::Terminate();
    return status;
}
