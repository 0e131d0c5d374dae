#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace morv
{
namespace gl44
{

// Decodes an encoded sound file held in memory (WAV, Ogg Vorbis, FLAC, MP3 and
// whatever else libsndfile reads) piece by piece, as stereo float frames at the
// output's rate. Not thread-safe: one user at a time.
class SoundDecoder
{
public:
    // Takes the file's bytes; decodes nothing yet.
    SoundDecoder(std::vector<unsigned char> bytes, int outputRate);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder &) = delete;
    SoundDecoder &operator=(const SoundDecoder &) = delete;

    // Reads the header; false, with libsndfile's reason in error, when the bytes are no sound it knows.
    bool Open(std::string &error);
    // Frames per second and frame count of the file itself.
    int SourceRate() const { return sourceRate_; }
    std::int64_t SourceFrames() const { return sourceFrames_; }
    // Continues decoding at the given frame of the file; false when the decoder cannot seek there.
    bool Seek(std::int64_t sourceFrame);
    // Decodes up to count frames at the output rate into stereo; fewer only at the end.
    std::size_t Read(float *stereo, std::size_t count);

private:
    friend struct SoundDecoderIo;

    // One frame at the file's rate into next_; false at the end.
    bool NextSourceFrame();
    // Refills the buffer of source frames; false at the end.
    bool Refill();

    std::vector<unsigned char> bytes_;
    std::int64_t offset_ = 0;
    SNDFILE *file_ = nullptr;
    int outputRate_;
    int sourceRate_ = 0;
    int channels_ = 0;
    std::int64_t sourceFrames_ = 0;

    // Source frames as decoded, all channels interleaved.
    std::vector<float> decoded_;
    std::size_t decodedFrames_ = 0;
    std::size_t decodedNext_ = 0;

    // Linear interpolation between two source frames when the rates differ.
    double step_ = 1.0;
    double phase_ = 0.0;
    float previous_[2] = {0, 0};
    float next_[2] = {0, 0};
    bool primed_ = false;
};

} // namespace gl44
} // namespace morv
