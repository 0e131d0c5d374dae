// musicgen: renders the sample presentation's soundtrack to an Ogg Vorbis or WAV file.
#include <cstdio>
#include <string>

#include <morv/Log.h>

#include "Song.h"
#include "Synth.h"
#include "SoundFile.h"

int main(int argc, char **argv)
{
    // Exactly one argument, and one that does not start with '-', so an option such as -h or
    // --help prints the usage line instead of naming an output file.
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-')
    {
        std::fprintf(stderr, "usage: musicgen OUTPUT.ogg|OUTPUT.wav\n");
        return 2;
    }
    using namespace musicgen;
    std::vector<float> song = RenderSong();
    std::string error;
    if (!WriteSound(argv[1], song, kSampleRate, error))
    {
        morv::LogLine(morv::Severity::Error, "musicgen") << "cannot write " << argv[1] << ": " << error;
        return 1;
    }
    // Rows per second from beats per second: at 120 BPM with 8 rows per beat, 2 * 8 = 16 rows.
    const float rowsPerSecond = kTempo / 60.0f * kRowsPerBeat;
    std::printf("tempo %.0f BPM, %d/4, %d bars of %.1f s, %.1f s, %.0f rows (%.0f rows per second)\n", kTempo,
                kBeatsPerBar, kBars, BarSeconds(1), SongSeconds(), SongSeconds() * rowsPerSecond, rowsPerSecond);
    std::printf("%-10s %5s %5s %8s %6s\n", "section", "bar", "bars", "seconds", "row");
    // One line per section: its first bar, its length in bars, and the time and row at which that
    // first bar starts.
    for (const Section &s : Sections())
        std::printf("%-10s %5d %5d %8.1f %6.0f\n", s.name.c_str(), s.firstBar, s.bars, BarSeconds(s.firstBar),
                    BarSeconds(s.firstBar) * rowsPerSecond);
    return 0;
}
