#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ogg/ogg.h>

#include "SoundSource.h"

namespace morv
{
namespace sound
{

// The decoder of one logical stream of an Ogg file, packet by packet. The
// Ogg source counts every packet's samples without decoding it, so that the
// length and every position are known before anything is decoded.
class OggCodec
{
public:
    virtual ~OggCodec() = default;
    // "Vorbis", "Opus".
    virtual const char *Name() const = 0;
    // Header packets at the start of the stream.
    virtual int HeaderPackets() const = 0;
    // Takes header packet `index` (from 0); false, with the reason, when it is unusable.
    virtual bool Header(int index, ogg_packet &packet, std::string &error) = 0;
    // After the headers: rate, channels and where they are heard.
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    // notice is set when the layout had to be guessed.
    virtual std::vector<ESpeaker> Speakers(std::string &notice) const = 0;
    // Decoded samples at the start that are no sound (Opus's pre-skip).
    virtual std::int64_t PreSkip() const { return 0; }
    // Samples that a decoder that missed nothing gives for the packet;
    // previous carries what the packet before left behind and is updated.
    virtual long PacketSamples(ogg_packet &packet, long &previous) = 0;
    // Samples to decode before a position reached by a seek, for the output to settle.
    virtual long PreRoll() const = 0;
    // Forgets every packet before (a seek).
    virtual void Restart() = 0;
    // Decodes a packet; samples points at its interleaved samples, valid until
    // the next call. Returns their count: fewer than PacketSamples right after
    // Restart and for a packet that does not decode.
    virtual long Decode(ogg_packet &packet, const float *&samples) = 0;
};

std::unique_ptr<OggCodec> MakeVorbisCodec();
std::unique_ptr<OggCodec> MakeOpusCodec();

// The codec a stream's first packet announces; null, with what it is in name
// (Speex, FLAC, Theora video, ...), when it is no codec played here.
std::unique_ptr<OggCodec> OggCodecFor(const ogg_packet &first, std::string &name);

} // namespace sound
} // namespace morv
