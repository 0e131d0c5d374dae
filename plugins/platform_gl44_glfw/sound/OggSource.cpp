// Ogg files (Vorbis, Opus) read from memory through an index of their pages.
// Opening walks every page once: it checks each page's checksum, takes the
// header packets and counts every packet's samples without decoding it. The
// length is then what decodes (a file cut short ends with its last whole
// page), the sound starts with its first sample whatever granule position its
// first page carries, and a seek starts decoding at a known page.

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "OggCodec.h"
#include "SoundFormat.h"
#include "SoundSource.h"

namespace morv
{
namespace sound
{
namespace
{

// Where a page lies in the bytes.
struct PageSpan
{
    std::size_t offset = 0;
    std::size_t headerLength = 0;
    std::size_t bodyLength = 0;
};

// The page that starts at offset, when it is whole and its checksum holds.
bool ReadPage(SoundBytes bytes, std::size_t offset, PageSpan &span)
{
    if (offset + 27 > bytes.size || std::memcmp(bytes.data + offset, "OggS", 4) != 0 || bytes.data[offset + 4] != 0)
        return false;
    const unsigned char *header = bytes.data + offset;
    const std::size_t headerLength = 27 + std::size_t(header[26]);
    if (headerLength > bytes.size - offset)
        return false;
    std::size_t bodyLength = 0;
    for (std::size_t i = 27; i < headerLength; ++i)
        bodyLength += header[i];
    if (bodyLength > bytes.size - offset - headerLength)
        return false;
    // libogg computes the checksum into the header it is given: a copy, since the bytes are not ours.
    unsigned char copy[27 + 255];
    std::memcpy(copy, header, headerLength);
    ogg_page page{copy, long(headerLength), const_cast<unsigned char *>(header + headerLength), long(bodyLength)};
    ogg_page_checksum_set(&page);
    if (std::memcmp(copy + 22, header + 22, 4) != 0)
        return false;
    span = PageSpan{offset, headerLength, bodyLength};
    return true;
}

// The next whole page at or after offset, past whatever is no page.
bool NextPage(SoundBytes bytes, std::size_t offset, PageSpan &span)
{
    while (offset + 27 <= bytes.size)
    {
        const void *found = std::memchr(bytes.data + offset, 'O', bytes.size - offset);
        if (!found)
            return false;
        offset = std::size_t(static_cast<const unsigned char *>(found) - bytes.data);
        if (ReadPage(bytes, offset, span))
            return true;
        ++offset;
    }
    return false;
}

// libogg takes pages through pointers to non-const bytes, and only reads them.
ogg_page PageAt(SoundBytes bytes, const PageSpan &span)
{
    unsigned char *start = const_cast<unsigned char *>(bytes.data + span.offset);
    return ogg_page{start, long(span.headerLength), start + span.headerLength, long(span.bodyLength)};
}

struct IndexedPage
{
    PageSpan span;
    // Samples of its link up to the end of the last packet that ends on this page.
    std::int64_t endSample = 0;
    // What that packet leaves for counting the next one.
    long previous = 0;
    // An audio packet ends on this page: decoding can start after it.
    bool audioEnds = false;
};

// One stream of a chain: its codec and pages, and which of its decoded samples play.
struct Link
{
    std::unique_ptr<OggCodec> codec;
    // What the link carries when no codec here plays it.
    std::string other;
    int serial = 0;
    std::size_t firstPage = 0;
    std::size_t endPage = 0;
    // Samples all its packets give; the first that plays (after the pre-skip
    // and a start trimmed by the granule position) and the one after the last.
    std::int64_t decoded = 0;
    std::int64_t trim = 0;
    std::int64_t end = 0;
    // Its first frame in the whole sound.
    std::int64_t start = 0;

    // While the pages are walked.
    int headers = 0;
    std::string failure;
    long previous = 0;
    std::int64_t firstGranule = -1;
    std::int64_t firstDecoded = 0;
    std::int64_t lastGranule = -1;
};

class OggSource : public SoundSource
{
public:
    explicit OggSource(SoundBytes bytes) : bytes_(bytes)
    {
        ogg_stream_init(&stream_, 0);
        ogg_stream_init(&scan_, 0);
    }

    ~OggSource() override
    {
        ogg_stream_clear(&stream_);
        ogg_stream_clear(&scan_);
    }

    OggSource(const OggSource &) = delete;
    OggSource &operator=(const OggSource &) = delete;

    bool Open(std::string &error)
    {
        IndexPages();
        if (links_.empty())
        {
            error = "no whole Ogg page (the file is cut short or damaged)";
            return false;
        }
        std::size_t playable = 0;
        for (; playable < links_.size(); ++playable)
        {
            Link &link = links_[playable];
            std::string trouble = Trouble(link);
            if (trouble.empty() && playable > 0 &&
                (link.codec->Rate() != links_[0].codec->Rate() ||
                 link.codec->Channels() != links_[0].codec->Channels()))
                trouble = "its rate or channels differ from the first";
            if (!trouble.empty())
            {
                if (playable == 0)
                {
                    error = trouble;
                    return false;
                }
                notice_ = "the Ogg file plays its first " + std::to_string(playable) + " of " +
                          std::to_string(links_.size()) + " chained streams; stream " + std::to_string(playable + 1) +
                          ": " + trouble;
                break;
            }
            PlaceLink(link);
            link.start = frames_;
            frames_ += link.end - link.trim;
        }
        links_.resize(playable);
        if (frames_ == 0)
        {
            error = std::string("no ") + links_[0].codec->Name() + " sound that decodes";
            return false;
        }
        rate_ = links_[0].codec->Rate();
        std::string layoutNotice;
        speakers_ = links_[0].codec->Speakers(layoutNotice);
        if (!layoutNotice.empty())
            notice_ = notice_.empty() ? layoutNotice : layoutNotice + "; " + notice_;
        StartLink(0, 0);
        return true;
    }

    int Rate() const override { return rate_; }
    const std::vector<ESpeaker> &Speakers() const override { return speakers_; }
    std::int64_t Frames() const override { return frames_; }
    std::string Notice() const override { return notice_; }

    bool Seek(std::int64_t frame) override
    {
        if (frame < 0)
            return false;
        if (frame >= frames_)
        {
            StartLink(links_.size(), 0);
            return true;
        }
        std::size_t link = links_.size() - 1;
        while (links_[link].start > frame)
            --link;
        StartLink(link, links_[link].trim + (frame - links_[link].start));
        return true;
    }

    std::size_t Read(float *frames, std::size_t count) override
    {
        const std::size_t channels = speakers_.size();
        std::size_t done = 0;
        while (done < count && link_ < links_.size())
        {
            const Link &link = links_[link_];
            if (pendingNext_ == pendingCount_)
            {
                if (!DecodePacket(link))
                    StartLink(link_ + 1, 0);
                continue;
            }
            const std::int64_t sample = pendingStart_ + std::int64_t(pendingNext_);
            if (sample >= link.end)
            {
                StartLink(link_ + 1, 0);
                continue;
            }
            if (sample < from_)
            {
                pendingNext_ +=
                    std::size_t(std::min<std::int64_t>(std::int64_t(pendingCount_ - pendingNext_), from_ - sample));
                continue;
            }
            const std::size_t take = std::size_t(std::min<std::int64_t>(
                {std::int64_t(count - done), std::int64_t(pendingCount_ - pendingNext_), link.end - sample}));
            std::memcpy(frames + done * channels, pending_.data() + pendingNext_ * channels,
                        take * channels * sizeof(float));
            pendingNext_ += take;
            done += take;
        }
        return done;
    }

private:
    void IndexPages()
    {
        PageSpan span;
        bool linkHasData = false;
        for (std::size_t offset = 0; NextPage(bytes_, offset, span);
             offset = span.offset + span.headerLength + span.bodyLength)
        {
            ogg_page page = PageAt(bytes_, span);
            const int serial = ogg_page_serialno(&page);
            if (ogg_page_bos(&page))
            {
                // Streams that play together begin together; a beginning after
                // other pages starts the next link of a chain.
                if (links_.empty() || linkHasData)
                {
                    links_.emplace_back();
                    linkHasData = false;
                }
                Link &link = links_.back();
                if (!link.codec)
                    ChooseStream(link, page, serial);
            }
            else
            {
                linkHasData = true;
            }
            if (links_.empty())
                continue;
            Link &link = links_.back();
            if (!link.codec || serial != link.serial || !link.failure.empty() || ogg_stream_pagein(&scan_, &page) != 0)
                continue;
            IndexPage(link, page, span);
        }
    }

    void ChooseStream(Link &link, ogg_page &page, int serial)
    {
        ogg_stream_state probe;
        ogg_stream_init(&probe, serial);
        ogg_packet first;
        if (ogg_stream_pagein(&probe, &page) == 0 && ogg_stream_packetout(&probe, &first) == 1)
        {
            std::string name;
            link.codec = OggCodecFor(first, name);
            if (link.codec)
            {
                link.serial = serial;
                link.firstPage = link.endPage = pages_.size();
                ogg_stream_reset_serialno(&scan_, serial);
            }
            else if (link.other.empty())
            {
                link.other = name;
            }
        }
        ogg_stream_clear(&probe);
    }

    void IndexPage(Link &link, ogg_page &page, const PageSpan &span)
    {
        IndexedPage entry;
        entry.span = span;
        ogg_packet packet;
        int got;
        while ((got = ogg_stream_packetout(&scan_, &packet)) != 0)
        {
            // A hole: a page went missing and the packet with it.
            if (got < 0)
                continue;
            if (link.headers < link.codec->HeaderPackets())
            {
                if (!link.codec->Header(link.headers++, packet, link.failure))
                    return;
                continue;
            }
            link.decoded += link.codec->PacketSamples(packet, link.previous);
            entry.audioEnds = true;
        }
        entry.endSample = link.decoded;
        entry.previous = link.previous;
        pages_.push_back(entry);
        link.endPage = pages_.size();
        const std::int64_t granule = ogg_page_granulepos(&page);
        if (entry.audioEnds && granule >= 0)
        {
            if (link.firstGranule < 0)
            {
                link.firstGranule = granule;
                link.firstDecoded = link.decoded;
            }
            link.lastGranule = granule;
        }
    }

    // Why a link cannot play; empty when it can.
    static std::string Trouble(const Link &link)
    {
        if (!link.codec)
            return (link.other.empty() ? std::string("an Ogg file without a sound stream")
                                       : "Ogg with " + link.other + ", which does not play") +
                   " (formats that play: " + kSupportedFormats + ")";
        if (!link.failure.empty())
            return link.failure;
        if (link.headers < link.codec->HeaderPackets())
            return std::string("the ") + link.codec->Name() + " headers are cut short";
        return {};
    }

    // The granule position of a page is the number of the sample after its
    // last packet's: the first audio page's tells where the sound starts,
    // the last page's where it ends.
    static void PlaceLink(Link &link)
    {
        const std::int64_t firstGranule = link.firstGranule >= 0 ? link.firstGranule - link.firstDecoded : 0;
        link.end = link.decoded;
        link.trim = std::min(link.decoded, link.codec->PreSkip() + std::max<std::int64_t>(0, -firstGranule));
        if (link.lastGranule >= 0 &&
            !(firstGranule < 0 && link.lastGranule > std::numeric_limits<std::int64_t>::max() + firstGranule))
        {
            const std::int64_t byGranule = link.lastGranule - firstGranule;
            if (byGranule >= link.trim && byGranule < link.end)
                link.end = byGranule;
        }
    }

    // Decoding continues in link `index` so that its decoded sample `from` comes next.
    void StartLink(std::size_t index, std::int64_t from)
    {
        link_ = index;
        pendingCount_ = pendingNext_ = 0;
        if (index >= links_.size())
            return;
        const Link &link = links_[index];
        link.codec->Restart();
        ogg_stream_reset_serialno(&stream_, link.serial);
        from_ = std::max(link.trim, from);
        // The last page after which decoding settles before from_.
        const std::int64_t latest = from_ - link.codec->PreRoll();
        auto after = std::upper_bound(
            pages_.begin() + std::ptrdiff_t(link.firstPage), pages_.begin() + std::ptrdiff_t(link.endPage), latest,
            [](std::int64_t sample, const IndexedPage &page) { return sample < page.endSample; });
        std::size_t page = std::size_t(after - pages_.begin());
        while (page > link.firstPage && !pages_[page - 1].audioEnds)
            --page;
        if (page > link.firstPage)
        {
            // Packets that end on that page are before the start; the next one
            // decodes in full but gives nothing (or too little) until it settles.
            const IndexedPage &base = pages_[page - 1];
            ogg_page start = PageAt(bytes_, base.span);
            ogg_stream_pagein(&stream_, &start);
            ogg_packet packet;
            while (ogg_stream_packetout(&stream_, &packet) != 0)
            {}
            nextPage_ = page;
            headersToSkip_ = 0;
            previous_ = base.previous;
            position_ = base.endSample;
        }
        else
        {
            nextPage_ = link.firstPage;
            headersToSkip_ = link.codec->HeaderPackets();
            previous_ = 0;
            position_ = 0;
        }
    }

    // Decodes the link's next packet into pending_; false at the link's end.
    bool DecodePacket(const Link &link)
    {
        const std::size_t channels = speakers_.size();
        ogg_packet packet;
        for (;;)
        {
            int got = ogg_stream_packetout(&stream_, &packet);
            if (got < 0)
                continue;
            if (got == 0)
            {
                if (nextPage_ >= link.endPage)
                    return false;
                ogg_page page = PageAt(bytes_, pages_[nextPage_++].span);
                ogg_stream_pagein(&stream_, &page);
                continue;
            }
            if (headersToSkip_ > 0)
            {
                --headersToSkip_;
                continue;
            }
            const long expected = link.codec->PacketSamples(packet, previous_);
            const float *samples = nullptr;
            const long decoded = link.codec->Decode(packet, samples);
            // A packet that gives less than its count (the first after a seek,
            // one that does not decode) keeps its place: silence fills the front.
            const long kept = std::min(decoded, expected);
            pending_.resize(std::size_t(expected) * channels);
            const std::size_t silent = std::size_t(expected - kept) * channels;
            std::fill(pending_.begin(), pending_.begin() + std::ptrdiff_t(silent), 0.0f);
            if (kept > 0)
                std::memcpy(pending_.data() + silent, samples + std::size_t(decoded - kept) * channels,
                            std::size_t(kept) * channels * sizeof(float));
            pendingStart_ = position_;
            pendingCount_ = std::size_t(expected);
            pendingNext_ = 0;
            position_ += expected;
            return true;
        }
    }

    SoundBytes bytes_;
    std::vector<IndexedPage> pages_;
    std::vector<Link> links_;
    ogg_stream_state scan_;
    int rate_ = 0;
    std::vector<ESpeaker> speakers_;
    std::int64_t frames_ = 0;
    std::string notice_;

    // Decoding: the link and its next page, packets still to skip, the
    // sample the next packet starts with and the first sample given out.
    ogg_stream_state stream_;
    std::size_t link_ = 0;
    std::size_t nextPage_ = 0;
    int headersToSkip_ = 0;
    long previous_ = 0;
    std::int64_t position_ = 0;
    std::int64_t from_ = 0;
    std::vector<float> pending_;
    std::int64_t pendingStart_ = 0;
    std::size_t pendingCount_ = 0;
    std::size_t pendingNext_ = 0;
};

} // namespace

std::unique_ptr<OggCodec> OggCodecFor(const ogg_packet &first, std::string &name)
{
    const unsigned char *bytes = first.packet;
    const long size = first.bytes;
    auto starts = [&](const char *magic, long length) {
        return size >= length && std::memcmp(bytes, magic, std::size_t(length)) == 0;
    };
    if (starts("\x01vorbis", 7))
        return MakeVorbisCodec();
    if (starts("OpusHead", 8))
        return MakeOpusCodec();
    if (starts("Speex   ", 8))
        name = "Speex";
    else if (starts("\x7F"
                    "FLAC",
                    5))
        name = "FLAC";
    else if (starts("\x80theora", 7))
        name = "Theora video";
    else if (starts("PCM     ", 8))
        name = "PCM";
    else if (starts("CELT    ", 8))
        name = "CELT";
    else if (!starts("fishead", 7))
        name = "an unknown codec";
    return nullptr;
}

std::unique_ptr<SoundSource> OpenOggSource(SoundBytes bytes, std::string &error)
{
    auto source = std::make_unique<OggSource>(bytes);
    if (!source->Open(error))
        return nullptr;
    return source;
}

} // namespace sound
} // namespace morv
