#include "TrackDump.h"

#include "TrackText.h"
#include "sync/TrackFile.h"
#include "sync/TrackName.h"
#include "sync/TrackStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelvane
{

std::string DumpTrackFiles(const std::string &directory, std::vector<std::string> &problems)
{
    const std::string base = TrackStore().Base();
    std::vector<std::pair<std::string, std::string>> files; // path, track name
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(directory, error))
    {
        std::string name;
        if (entry.is_regular_file(error) && DecodeTrackFileName(base, entry.path().filename().string(), name))
            files.emplace_back(entry.path().string(), name);
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto &file : files)
    {
        std::ifstream in(file.first, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        std::vector<Keyframe> keys;
        std::string reason;
        if (!in || !ReadTrackFile(reinterpret_cast<const unsigned char *>(data.data()), data.size(), keys, reason))
        {
            problems.push_back("track file \"" + file.first +
                               "\" left out: " + (reason.empty() ? std::string("cannot be read") : reason));
            continue;
        }
        text += (text.empty() ? "" : "\n") + FormatTrackText(file.second, keys);
    }
    return text;
}

} // namespace kelvane
