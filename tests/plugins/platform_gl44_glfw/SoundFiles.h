#pragma once

#include <string>
#include <vector>

#include "TemporaryDirectory.h"

// Sound files made for the tests with sox and ffmpeg in a temporary directory.
class SoundFiles
{
public:
    // Makes name (its extension picks the format) with "sox -n OPTIONS name EFFECTS";
    // MP3 goes through a WAV and ffmpeg. Returns the file's bytes, empty when a tool failed.
    std::vector<unsigned char> Make(const std::string &name, const std::string &options, const std::string &effects);
    // Runs "ffmpeg ARGUMENTS name" in the directory, quiet, and returns the
    // bytes it wrote to name; empty when it failed.
    std::vector<unsigned char> Ffmpeg(const std::string &arguments, const std::string &name);
    // Writes bytes to name; returns its path.
    std::string Write(const std::string &name, const std::vector<unsigned char> &bytes);
    // What ffmpeg, the reference decoder, decodes of name: float frames in the
    // file's own channels and rate (channels is set); empty when nothing decodes.
    std::vector<float> ReferenceDecode(const std::string &name, int &channels);
    std::string Path(const std::string &name) const { return directory_.Path(name); }

private:
    morv::test::TemporaryDirectory directory_{"morv-sound"};
};

std::vector<unsigned char> ReadBytes(const std::string &path);
