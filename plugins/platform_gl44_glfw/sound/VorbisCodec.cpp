// Vorbis packets through libvorbis.

#include <vorbis/codec.h>

#include "OggCodec.h"

namespace morv
{
namespace sound
{
namespace
{

// Header packets feed info_ and comment_ in order; after the third, dsp_ and block_ are set up and
// ready_ records it.
class VorbisCodec : public OggCodec
{
public:
    VorbisCodec()
    {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }

    // dsp_ and block_ are cleared only when the third header set them up.
    ~VorbisCodec() override
    {
        if (ready_)
        {
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }

    const char *Name() const override { return "Vorbis"; }
    int HeaderPackets() const override { return 3; }

    // Expects the packets with index 0, 1 and 2 in order; a failed header leaves the codec
    // unready.
    bool Header(int index, ogg_packet &packet, std::string &error) override
    {
        if (vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0 || info_.channels < 1 || info_.rate < 1)
        {
            error = "damaged Vorbis header " + std::to_string(index + 1);
            return false;
        }
        if (index == 2)
        {
            if (vorbis_synthesis_init(&dsp_, &info_) != 0 || vorbis_block_init(&dsp_, &block_) != 0)
            {
                error = "Vorbis setup that libvorbis refuses";
                return false;
            }
            ready_ = true;
        }
        return true;
    }

    int Rate() const override { return int(info_.rate); }
    int Channels() const override { return info_.channels; }

    std::vector<ESpeaker> Speakers(std::string &notice) const override
    {
        std::vector<ESpeaker> speakers = StandardSpeakers(info_.channels, true);
        // Above 8 channels StandardSpeakers places only the first two, so the listener is told.
        if (info_.channels > 8)
            notice = "Vorbis gives no places to " + std::to_string(info_.channels) + " channels; they play as " +
                     DescribeSpeakers(speakers);
        return speakers;
    }

    // A block overlaps half of the one before: the first gives nothing.
    long PacketSamples(ogg_packet &packet, long &previous) override
    {
        long block = vorbis_packet_blocksize(&info_, &packet);
        if (block <= 0)
            return 0;
        // Each packet adds a quarter of its block and of the previous block: after a 256 block, a
        // 2048 block gives 64 + 512 = 576 samples; a bad packet gives 0 and leaves previous as it
        // was.
        long samples = previous > 0 ? previous / 4 + block / 4 : 0;
        previous = block;
        return samples;
    }

    // The long block size, in samples.
    long PreRoll() const override { return vorbis_info_blocksize(const_cast<vorbis_info *>(&info_), 1); }

    void Restart() override
    {
        if (ready_)
            vorbis_synthesis_restart(&dsp_);
    }

    long Decode(ogg_packet &packet, const float *&samples) override
    {
        // Set first so a failed decode still returns a valid pointer with 0 samples.
        samples = interleaved_.data();
        // The source trims the start and the end by the pages' granule
        // positions; libvorbis would trim again by the packets'.
        packet.granulepos = -1;
        if (vorbis_synthesis(&block_, &packet) != 0 || vorbis_synthesis_blockin(&dsp_, &block_) != 0)
        {
            // What follows overlaps nothing that was decoded.
            vorbis_synthesis_restart(&dsp_);
            return 0;
        }
        const std::size_t channels = std::size_t(info_.channels);
        long total = 0;
        float **pcm = nullptr;
        int got;
        // libvorbis hands out planar channels, possibly in several pieces; each is appended
        // interleaved and then marked consumed.
        while ((got = vorbis_synthesis_pcmout(&dsp_, &pcm)) > 0)
        {
            interleaved_.resize((std::size_t(total) + std::size_t(got)) * channels);
            float *out = interleaved_.data() + std::size_t(total) * channels;
            for (int i = 0; i < got; ++i)
                for (std::size_t c = 0; c < channels; ++c)
                    *out++ = pcm[c][i];
            vorbis_synthesis_read(&dsp_, got);
            total += got;
        }
        // Taken again because resize may have moved the buffer.
        samples = interleaved_.data();
        return total;
    }

private:
    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    bool ready_ = false;
    // Reused across calls; the pointer from Decode stays valid only until the next Decode.
    std::vector<float> interleaved_;
};

} // namespace

std::unique_ptr<OggCodec> MakeVorbisCodec()
{
    return std::make_unique<VorbisCodec>();
}

} // namespace sound
} // namespace morv
