#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <morv/Audio.h>
#include <morv/Configuration.h>

#include "CaptureLoop.h"
#include "CaptureSetup.h"
#include "ClockStreams.h"
#include "CommandLine.h"
#include "Presentation.h"
#include "TrackSource.h"
#include "scene/PluginPtr.h"
#include "scene/TextureShelf.h"

namespace kelvane
{

// Particles start from the same seed live and captured, so that a live
// picture can be the captured one.
constexpr uint32_t kParticleSeed = 1;

// A show loaded and built, ready to play or capture. Its members are
// declared in the order they must outlive each other: the presentation,
// last, goes first, before the textures it takes, the tracks it reads and
// the stream it plays by; all of it before the engine terminates.
struct LoadedShow
{
    TextureShelf textures;
    // The soundtrack; null when the show plays on a silent clock.
    PluginPtr<morv::audio::IAudioStream> stream;
    SilentClockStream silentClock;
    TrackSource trackSource;
    // The tracks' text that author mode takes up when the A key turns it on
    // in a run that uses the track files ("data/NAME"; empty: none).
    std::string authorTracks;
    // The soundtrack's bytes, kept for the key editor's waveform.
    std::vector<char> soundtrackBytes;
    // What loading and building the show logged, for the author's overlay
    // and the key editor (empty for a capture).
    std::vector<std::string> findings;
    // The capture's frames (a capture only).
    CapturePlan plan;
    Presentation presentation;

    // The music clock: the soundtrack, or the silent clock without one.
    morv::audio::IAudioStream *Clock() { return stream ? stream.get() : &silentClock; }
};

// Loads the show of ./data into show through the started engine, which has
// its window: the loading picture, the demo description, the soundtrack,
// the tracks, the presentation and, for a capture (format: the checked
// request's), its plan. True when the show can play; false, said why, with
// the process status in status.
bool LoadShow(const PlayerOptions &options, const CaptureRequest &request, const CaptureFormat &format,
              LoadedShow &show, int &status);

// The demo description, data/kelvane.demo, read as every run reads it; empty
// when unusable, said why.
morv::Configuration ReadDemo();

// The capture asked for on the command line.
CaptureRequest CaptureRequestFrom(const PlayerOptions &options);

// The soundtrack a join muxes, found as a capture finds it ("data/NAME"; empty
// for none); false, said why, when kelvane.demo cannot be read.
bool JoinSoundtrack(std::string &path);

} // namespace kelvane
