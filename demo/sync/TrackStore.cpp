#include "sync/TrackStore.h"

#include "sync/TrackFile.h"
#include "sync/TrackName.h"

#include <morv/FileAccess.h>
#include <morv/Log.h>

#include <algorithm>

std::FILE *OpenRegularTrackFile(const char *name, const char *mode)
{
    std::string problem;
    // Track files are only ever read; a mode that writes would defeat the check.
    if (std::string(mode) != "rb")
        return nullptr;
    return morv::OpenRegularFile(name, problem);
}

TrackStore::TrackStore(TrackFileReader reader) : reader_(reader), base_(EncodeTrackName("./sync/")) {}

SyncTrack *TrackStore::FindOrLoadTrack(const char *name)
{
    const size_t found = byName_.Find(name, [this](size_t i) -> const std::string & { return tracks_[i]->name; });
    if (found != NameIndex::kNone)
        return tracks_[found].get();
    // Whatever can fail comes before the track and its index entry are in.
    auto made = std::make_unique<SyncTrack>();
    made->name = name;
    if (tracks_.size() == tracks_.capacity())
        tracks_.reserve(tracks_.empty() ? 16 : tracks_.size() * 2);
    byName_.Add(made->name, tracks_.size());
    tracks_.push_back(std::move(made));
    SyncTrack &track = *tracks_.back();
    LoadTrack(track);
    return &track;
}

void TrackStore::UseKeys(std::map<std::string, std::vector<Keyframe>> keys)
{
    given_ = std::move(keys);
    usesKeys_ = true;
}

void TrackStore::LoadTrack(SyncTrack &track)
{
    if (usesKeys_)
    {
        auto found = given_.find(track.name);
        if (found != given_.end())
            track.keys = found->second;
        return;
    }
    std::string path;
    // A cut name could be the file of another track, so a name too long is refused.
    if (!TrackFileName(base_, track.name, path))
    {
        morv::LogLine(morv::Severity::Warning, "Kelvane")
            << "sync track \"" << track.name << "\" refused: its file name would be longer than " << kMaxTrackPathLength
            << " characters";
        return;
    }
    // A FIFO would block the open, a device such as /dev/zero never end the read.
    std::FILE *file = nullptr;
    if (reader_.open == OpenRegularTrackFile)
    {
        // The usual reader: one open says what the file is, so a missing
        // file (most tracks of a new show) costs one look-up, not two.
        std::string problem;
        file = morv::OpenRegularFile(path, problem);
        if (file == nullptr && problem.compare(0, 3, "is ") == 0)
        {
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "track file \"" << path << "\" skipped: it " << problem;
            return;
        }
    }
    else
    {
        const std::string kind = morv::NonRegularKind(path);
        if (!kind.empty())
        {
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "track file \"" << path << "\" skipped: it is " << kind << ", not a regular file";
            return;
        }
        file = reader_.open(path.c_str(), "rb");
    }
    if (file == nullptr)
        return;

    // Only the bytes that the key count asks for are kept; the rest are
    // counted, so a huge or lying file costs no memory.
    std::vector<unsigned char> data(4);
    size_t size = reader_.read(data.data(), 1, 4, file);
    data.resize(size);
    size_t keep = 4;
    if (size == 4)
    {
        const int32_t count =
            static_cast<int32_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                 static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
        if (count > 0)
            keep = TrackFileSize(static_cast<size_t>(count));
        unsigned char chunk[65536];
        size_t got;
        while ((got = reader_.read(chunk, 1, sizeof(chunk), file)) > 0)
        {
            const size_t room = keep - data.size() < got ? keep - data.size() : got;
            data.insert(data.end(), chunk, chunk + room);
            size += got;
        }
    }
    reader_.close(file);

    std::string reason;
    if (!ReadTrackFile(data.data(), data.size(), size, track.keys, reason))
        morv::LogLine(morv::Severity::Warning, "Kelvane") << "track file \"" << path << "\" rejected: " << reason;
    else if (!reason.empty())
        morv::LogLine(morv::Severity::Warning, "Kelvane") << "track file \"" << path << "\": " << reason;
}
