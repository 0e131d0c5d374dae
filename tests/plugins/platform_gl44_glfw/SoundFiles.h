#pragma once

#include <string>
#include <vector>

#include "TemporaryDirectory.h"

// Sound files made for the tests with sox (and ffmpeg for MP3) in a temporary directory.
class SoundFiles
{
public:
    // Makes name (its extension picks the format) with "sox -n OPTIONS name EFFECTS";
    // MP3 goes through a WAV and ffmpeg. Returns the file's bytes, empty when a tool failed.
    std::vector<unsigned char> Make(const std::string &name, const std::string &options, const std::string &effects);
    std::string Path(const std::string &name) const { return directory_.Path(name); }

private:
    morv::test::TemporaryDirectory directory_{"morv-sound"};
};

std::vector<unsigned char> ReadBytes(const std::string &path);
