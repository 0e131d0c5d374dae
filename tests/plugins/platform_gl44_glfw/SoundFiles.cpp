/*
 * Makes test sound files with sox and ffmpeg inside the object's temporary directory and reads
 * them back as bytes. Each name goes through Path, so it sits in that directory. Make and Ffmpeg
 * return the written file's bytes, or empty when the shell command exits non-zero. ReferenceDecode
 * has ffprobe write the channel count to a side file, then has ffmpeg decode to raw 32-bit floats.
 */
#include "SoundFiles.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

std::vector<unsigned char> SoundFiles::Make(const std::string &name, const std::string &options,
                                            const std::string &effects)
{
    // For "tone.mp3", sox writes "tone.mp3.wav" and ffmpeg encodes that into "tone.mp3".
    bool mp3 = name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0;
    std::string soxOutput = mp3 ? Path(name + ".wav") : Path(name);
    std::string command = "sox -q -n " + options + " " + soxOutput + " " + effects;
    if (mp3)
        command += " && ffmpeg -loglevel error -y -i " + soxOutput + " -b:a 192k " + Path(name);
    // A non-zero exit from either command in the && chain gives an empty result.
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadBytes(Path(name));
}

std::vector<unsigned char> SoundFiles::Ffmpeg(const std::string &arguments, const std::string &name)
{
    // Running from the directory lets arguments name earlier files relatively, such as "-i
    // s51.wav".
    std::string command =
        "cd '" + Path("") + "' && ffmpeg -nostdin -loglevel error -y " + arguments + " '" + name + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadBytes(Path(name));
}

std::string SoundFiles::Write(const std::string &name, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return Path(name);
}

std::vector<float> SoundFiles::ReferenceDecode(const std::string &name, int &channels)
{
    channels = 0;
    const std::string probe = "ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 '" +
                              Path(name) + "' > '" + Path(name + ".channels") + "' 2>/dev/null";
    if (std::system(probe.c_str()) != 0)
        return {};
    // If the side file cannot be read, channels stays 0 and the check below returns empty.
    std::ifstream(Path(name + ".channels")) >> channels;
    // A file that nothing decodes from is no failure: the result is empty.
    const std::string decode =
        "ffmpeg -nostdin -v quiet -y -i '" + Path(name) + "' -f f32le -c:a pcm_f32le '" + Path(name + ".raw") + "'";
    if (std::system(decode.c_str()) != 0 || channels < 1)
        return {};
    std::vector<unsigned char> raw = ReadBytes(Path(name + ".raw"));
    if (raw.empty())
        return {};
    // Trailing bytes short of a whole float are dropped: 10 bytes give 2 samples, interleaved by
    // channel.
    std::vector<float> frames(raw.size() / sizeof(float));
    std::memcpy(frames.data(), raw.data(), frames.size() * sizeof(float));
    return frames;
}

std::vector<unsigned char> ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
