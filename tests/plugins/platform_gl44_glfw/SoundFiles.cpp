#include "SoundFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

std::vector<unsigned char> SoundFiles::Make(const std::string &name, const std::string &options, const std::string &effects)
{
    bool mp3 = name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0;
    std::string soxOutput = mp3 ? Path(name + ".wav") : Path(name);
    std::string command = "sox -q -n " + options + " " + soxOutput + " " + effects;
    if (mp3)
        command += " && ffmpeg -loglevel error -y -i " + soxOutput + " -b:a 192k " + Path(name);
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadBytes(Path(name));
}

std::vector<unsigned char> ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
