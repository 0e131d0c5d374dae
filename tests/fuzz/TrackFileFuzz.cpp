// Any byte string is a track file as the player reads it: the file is loaded
// whole or not at all, a loaded file writes back to the same bytes, and
// evaluating it at any row is defined.
#include "sync/TrackFile.h"
#include "sync/TrackStore.h"

#include <morv/Log.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{

const uint8_t *gData = nullptr;
size_t gSize = 0;

// Serves the fuzz input as the track's file.
std::FILE *OpenInput(const char *, const char *mode)
{
    if (gSize == 0)
        return std::tmpfile();
    return fmemopen(const_cast<uint8_t *>(gData), gSize, mode);
}

} // namespace

// The rejection line for every damaged input would flood the output;
// libFuzzer and the sanitizers write to the descriptor, not through the log.
namespace
{

class SilentSink : public morv::ILogSink
{
public:
    void Write(morv::Severity, const char *, const std::string &) override {}
};

SilentSink gSilent;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    morv::log::SetSink(&gSilent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    gData = data;
    gSize = size;
    TrackStore store(TrackFileReader{OpenInput});
    const SyncTrack *track = store.FindOrLoadTrack("[CAMERA] x");
    const std::vector<Keyframe> &keys = track->keys;

    std::vector<Keyframe> direct;
    std::string reason;
    const bool accepted = ReadTrackFile(data, size, direct, reason);
    // The store's chunked reading sees the same file as a read of all bytes.
    if (WriteTrackFile(direct) != WriteTrackFile(keys))
        std::abort();
    // Accepted files are their keys, and bytes after them only with a warning.
    if (accepted &&
        WriteTrackFile(keys) != std::vector<unsigned char>(data, data + std::min(size, TrackFileSize(keys.size()))))
        std::abort();
    if (accepted && reason.empty() != (size == TrackFileSize(keys.size())))
        std::abort();
    for (size_t i = 1; i < keys.size(); ++i)
    {
        if (keys[i].row <= keys[i - 1].row)
            std::abort();
    }

    const double rows[] = {-1e300,      -2147483649.0, -0.5,         0.0,   0.25,
                           7.5,         1e9,           2147483647.9, 1e300, std::numeric_limits<double>::infinity(),
                           std::nan("")};
    for (double row : rows)
        (void)RoundTrackValue(EvaluateTrack(*track, row));
    for (const Keyframe &key : keys)
    {
        (void)RoundTrackValue(EvaluateTrack(*track, key.row));
        (void)RoundTrackValue(EvaluateTrack(*track, key.row + 0.5));
    }
    return 0;
}
