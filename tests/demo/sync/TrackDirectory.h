#pragma once

#include "sync/SyncTrack.h"

#include "TemporaryDirectory.h"

#include <cstdint>
#include <string>
#include <vector>

// Runs a test inside a fresh temporary directory, since track files are
// read from the working directory; removes it afterwards.
class TrackDirectory
{
public:
    TrackDirectory();

    // Writes the bytes as the file of the named track.
    void WriteBytes(const std::string &trackName, const std::vector<unsigned char> &bytes) const;
    void WriteKeys(const std::string &trackName, const std::vector<Keyframe> &keys) const;

private:
    morv::test::RunDirectory run_;
};

struct RawKey
{
    int32_t row;
    float value;
    unsigned char interpolation;
};

// File bytes built by hand, independent of the writer: the count as given,
// then the keys.
std::vector<unsigned char> RawFile(int32_t count, const std::vector<RawKey> &keys);
