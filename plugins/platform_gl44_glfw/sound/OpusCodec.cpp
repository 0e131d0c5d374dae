// Opus packets through libopus, always at 48 kHz.

#include <opus_multistream.h>

#include <cstring>

#include "OggCodec.h"

namespace morv
{
namespace sound
{
namespace
{

// Every sample count this codec reports (pre-skip, packet lengths, pre-roll) is at this rate.
constexpr int kOpusRate = 48000;
// 120 ms, the longest packet.
constexpr int kMaxPacketSamples = 5760;

// Unsigned little-endian 16-bit value: bytes 0x38 0x01 give 312.
int ReadLittle16(const unsigned char *bytes)
{
    return bytes[0] | (bytes[1] << 8);
}

class OpusCodec : public OggCodec
{
public:
    // decoder_ is made only when header 1 parses, so a codec that failed earlier has nothing to
    // free.
    ~OpusCodec() override
    {
        if (decoder_)
            opus_multistream_decoder_destroy(decoder_);
    }

    const char *Name() const override { return "Opus"; }
    // OpusHead, then OpusTags.
    int HeaderPackets() const override { return 2; }

    bool Header(int index, ogg_packet &packet, std::string &error) override
    {
        const unsigned char *bytes = packet.packet;
        const long size = packet.bytes;
        // The second header is checked only for its magic; its tags are not read.
        if (index == 1)
        {
            if (size < 8 || std::memcmp(bytes, "OpusTags", 8) != 0)
            {
                error = "damaged Opus header 2 (no OpusTags)";
                return false;
            }
            return true;
        }
        // The fixed part of OpusHead is 19 bytes; only versions whose high four bits are zero
        // pass, and zero channels fail.
        if (size < 19 || std::memcmp(bytes, "OpusHead", 8) != 0 || (bytes[8] & 0xF0) != 0 || bytes[9] == 0)
        {
            error = "damaged Opus header 1";
            return false;
        }
        channels_ = bytes[9];
        preSkip_ = ReadLittle16(bytes + 10);
        // The gain field is signed, so the unsigned read is cast back to int16 before being handed
        // to the decoder.
        const int gain = std::int16_t(ReadLittle16(bytes + 16));
        family_ = bytes[18];
        int streams = 1;
        // Family 0 has one stream, coupled when stereo, and mapping {0, 1}; mono uses only entry
        // 0.
        int coupled = channels_ == 2 ? 1 : 0;
        unsigned char mapping[255] = {0, 1};
        if (family_ == 0)
        {
            if (channels_ > 2)
            {
                error = "damaged Opus header 1 (" + std::to_string(channels_) + " channels without a mapping)";
                return false;
            }
        }
        else
        {
            // Other families carry a stream count, a coupled count and one mapping byte per
            // channel after the fixed part: 6 channels need 27 bytes.
            if (size < 21 + channels_)
            {
                error = "damaged Opus header 1 (short channel mapping)";
                return false;
            }
            streams = bytes[19];
            coupled = bytes[20];
            std::memcpy(mapping, bytes + 21, std::size_t(channels_));
        }
        int result = OPUS_OK;
        // libopus checks that streams, coupled and mapping agree with the channel count and fails
        // otherwise.
        decoder_ = opus_multistream_decoder_create(kOpusRate, channels_, streams, coupled, mapping, &result);
        if (!decoder_ || result != OPUS_OK)
        {
            error = std::string("Opus stream that libopus refuses: ") + opus_strerror(result);
            return false;
        }
        opus_multistream_decoder_ctl(decoder_, OPUS_SET_GAIN(gain));
        // Room for the longest packet, so Decode never needs to grow it.
        interleaved_.resize(std::size_t(kMaxPacketSamples) * std::size_t(channels_));
        return true;
    }

    int Rate() const override { return kOpusRate; }
    int Channels() const override { return channels_; }

    std::vector<ESpeaker> Speakers(std::string &notice) const override
    {
        std::vector<ESpeaker> speakers = StandardSpeakers(channels_, true);
        // Family 0 is mono or stereo, family 1 the Vorbis order up to 8 channels.
        if (family_ > 1 || channels_ > 8)
            notice = "Opus channel mapping " + std::to_string(family_) + " gives no places to its " +
                     std::to_string(channels_) + " channels; they play as " + DescribeSpeakers(speakers);
        return speakers;
    }

    std::int64_t PreSkip() const override { return preSkip_; }

    // previous is unused: an Opus packet states its own length. A malformed packet counts as 0
    // samples.
    long PacketSamples(ogg_packet &packet, long &) override
    {
        int samples = opus_packet_get_nb_samples(packet.packet, opus_int32(packet.bytes), kOpusRate);
        return samples > 0 ? samples : 0;
    }

    // The decoder's state converges within 80 ms.
    long PreRoll() const override { return 3840; }

    // Clears the decoder's history, so the first packets after a seek decode without their past
    // until PreRoll samples have passed.
    void Restart() override { opus_multistream_decoder_ctl(decoder_, OPUS_RESET_STATE); }

    long Decode(ogg_packet &packet, const float *&samples) override
    {
        samples = interleaved_.data();
        // Forward error correction is off; a negative error from libopus is reported as 0 samples.
        int got = opus_multistream_decode_float(decoder_, packet.packet, opus_int32(packet.bytes), interleaved_.data(),
                                                kMaxPacketSamples, 0);
        return got > 0 ? got : 0;
    }

private:
    int channels_ = 0;
    int family_ = 0;
    // Samples at 48 kHz that the decoder gives before the sound begins, as OpusHead states them.
    std::int64_t preSkip_ = 0;
    OpusMSDecoder *decoder_ = nullptr;
    std::vector<float> interleaved_;
};

} // namespace

std::unique_ptr<OggCodec> MakeOpusCodec()
{
    return std::make_unique<OpusCodec>();
}

} // namespace sound
} // namespace morv
