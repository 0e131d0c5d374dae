/*
 * Runs an ffmpeg process that turns raw frames piped to it into a capture: a video file, numbered
 * PNGs in a directory, or one still image. OpenJoin instead joins a concat list into one file.
 * Open and OpenJoin reset the per-capture state and, unless the output is a directory, create a
 * scratch file beside the output for ffmpeg to write. Start then launches ffmpeg with the list
 * that Arguments or JoinArguments builds, and WriteFrame pipes and counts frames. Close waits for
 * ffmpeg, counts the frames that actually landed, logs the first problem, and then either renames
 * the scratch file onto the output or deletes it.
 */
#include "VideoEncoder.h"

#include "PlayerLog.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include <morv/FileAccess.h>

namespace kelvane
{

namespace
{

// An output ending in "/" names a directory: frames go there as numbered files, and no scratch
// file is made.
bool EndsWithSlash(const std::string &path)
{
    return !path.empty() && path.back() == '/';
}

bool EndsWith(const std::string &text, const std::string &end)
{
    // The size check comes first so that the compare offset cannot wrap around; for example,
    // EndsWith("a.mkv", ".mkv") compares from offset 1.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ffmpeg reads "name:" prefixes as protocols and a leading "-" as an option;
// the file protocol takes the rest of the text as a plain path.
std::string AsFile(const std::string &path)
{
    // For example, "-out.mp4" becomes "file:-out.mp4", which ffmpeg reads as a path and not as an
    // option.
    return "file:" + path;
}

// The image sequence writer expands "%"; a literal one is written "%%".
std::string EscapePattern(const std::string &path)
{
    // "50%.png" becomes "50%%.png". This is applied only to the image outputs (still and
    // directory); a video file's path is passed unescaped.
    std::string out;
    for (char c : path)
    {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

// The soundtrack's encoding: lossless beside lossless video.
std::vector<std::string> AudioCodec(const VideoEncoder::Settings &settings)
{
    if (settings.format.codec == CaptureCodec::Ffv1)
        return {"-c:a", "flac"};
    return {"-c:a", "aac", "-b:a", "192k"};
}

// The video encoding after the input(s): the picture arrives bottom row first.
std::vector<std::string> VideoCodec(const VideoEncoder::Settings &settings)
{
    // "-g 1" makes every FFV1 frame a keyframe.
    if (settings.format.codec == CaptureCodec::Ffv1)
        return {"-vf", "vflip", "-c:v", "ffv1", "-level", "3", "-g", "1", "-pix_fmt", "bgr0"};
    // A negative quality means unset and falls back to kDefaultH264Quality as the CRF. The pad
    // rounds each odd side up by one pixel, so 1279x719 becomes 1280x720.
    const int quality = settings.format.quality >= 0 ? settings.format.quality : kDefaultH264Quality;
    // H.264 in 4:2:0 needs even sizes.
    return {"-vf",      "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2",
            "-c:v",     "libx264",
            "-preset",  "veryfast",
            "-crf",     std::to_string(quality),
            "-pix_fmt", "yuv420p"};
}

bool IsMatroska(const std::string &output)
{
    // Only these two spellings count, so a ".Mkv" name is written as MP4.
    return EndsWith(output, ".mkv") || EndsWith(output, ".MKV");
}

// The container, named: the file ffmpeg writes is a scratch file whose name
// says nothing. A video player can start an MP4 or QuickTime file before it
// is all read.
std::vector<std::string> Container(const std::string &output)
{
    if (IsMatroska(output))
        return {"-f", "matroska"};
    const bool quickTime = EndsWith(output, ".mov") || EndsWith(output, ".MOV");
    // Any other name, such as ".avi" or one with no extension, is written as MP4 with faststart.
    return {"-f", quickTime ? "mov" : "mp4", "-movflags", "+faststart"};
}

void Append(std::vector<std::string> &args, const std::vector<std::string> &more)
{
    args.insert(args.end(), more.begin(), more.end());
}

// No date, random id or encoder version in the file: the same frames make the
// same bytes in every run.
const std::vector<std::string> kBitExact = {"-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact"};

} // namespace

std::vector<std::string> VideoEncoder::Arguments(const Settings &settings)
{
    // writeTo is the scratch file that Open made; a directory capture has none and writes straight
    // to the output.
    const std::string &target = settings.writeTo.empty() ? settings.output : settings.writeTo;
    const std::string size = std::to_string(settings.width) + "x" + std::to_string(settings.height);
    // The fourth byte of a pixel is whatever the shaders left in the alpha
    // channel: frames are opaque, so it is not read.
    std::vector<std::string> args = {FfmpegProgram(),
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-nostdin",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgb0",
                                     "-s",
                                     size,
                                     "-framerate",
                                     std::to_string(settings.fps),
                                     "-i",
                                     "pipe:0"};
    // A still is a single frame encoded as PNG. "-update 1" makes image2 write that one named file
    // rather than a numbered sequence.
    if (settings.still)
    {
        Append(args, {"-vf", "vflip", "-pix_fmt", "rgb24", "-frames:v", "1", "-c:v", "png", "-f", "image2", "-update",
                      "1", AsFile(EscapePattern(target))});
        return args;
    }
    if (EndsWithSlash(settings.output))
    {
        // Numbering starts at 0 (frame_00000.png), matching the names that CountFrames probes.
        Append(args, {"-vf", "vflip", "-pix_fmt", "rgb24", "-start_number", "0",
                      AsFile(EscapePattern(settings.output) + "frame_%05d.png")});
        return args;
    }
    if (!settings.soundtrack.empty())
    {
        // The soundtrack is the second input, skipped ahead by soundtrackStart seconds. The "?"
        // lets a file with no audio stream still encode, and -shortest ends the output at the
        // shorter of the two inputs.
        Append(args, {"-ss", std::to_string(settings.soundtrackStart), "-i", AsFile(settings.soundtrack), "-map",
                      "0:v:0", "-map", "1:a:0?", "-shortest"});
        Append(args, AudioCodec(settings));
    }
    // Output options have to precede the output file, so the target is pushed last.
    Append(args, VideoCodec(settings));
    Append(args, Container(settings.output));
    Append(args, kBitExact);
    args.push_back(AsFile(target));
    return args;
}

std::vector<std::string> VideoEncoder::JoinArguments(const std::string &list, const Settings &settings)
{
    // "-safe 0" lets the concat list name any path.
    std::vector<std::string> args = {FfmpegProgram(), "-hide_banner", "-loglevel", "error", "-nostdin",  "-y", "-f",
                                     "concat",        "-safe",        "0",         "-i",    AsFile(list)};
    if (!settings.soundtrack.empty())
    {
        Append(args, {"-ss", std::to_string(settings.soundtrackStart), "-i", AsFile(settings.soundtrack), "-map",
                      "0:v:0", "-map", "1:a:0?", "-shortest"});
        Append(args, AudioCodec(settings));
    }
    // The parts are copied without re-encoding the video; only the soundtrack is encoded.
    Append(args, {"-c:v", "copy"});
    Append(args, Container(settings.output));
    Append(args, kBitExact);
    args.push_back(AsFile(settings.writeTo.empty() ? settings.output : settings.writeTo));
    return args;
}

std::string VideoEncoder::FfmpegProgram()
{
    // An unset or empty MORV_FFMPEG means plain "ffmpeg" from PATH.
    const char *named = std::getenv("MORV_FFMPEG");
    return named != nullptr && *named != '\0' ? std::string(named) : std::string("ffmpeg");
}

std::string VideoEncoder::FfprobeProgram()
{
    const std::string ffmpeg = FfmpegProgram();
    // For example, "/opt/ff/bin/ffmpeg" makes "/opt/ff/bin/ffprobe" the first choice, used only
    // when it is found.
    const size_t slash = ffmpeg.rfind('/');
    if (slash != std::string::npos)
    {
        const std::string beside = ffmpeg.substr(0, slash + 1) + "ffprobe";
        if (ProcessPipe::InPath(beside))
            return beside;
    }
    return "ffprobe";
}

std::string VideoEncoder::DescribeEnd(const ProcessPipe::Status &status)
{
    if (status.signal != 0)
    {
        // For example, signal 15 reads "killed by signal 15 (SIGTERM, Terminated)". When
        // sigabbrev_np returns null, the "SIG..." part is left out.
        const char *name = sigabbrev_np(status.signal);
        return "killed by signal " + std::to_string(status.signal) + " (" +
               (name ? "SIG" + std::string(name) + ", " : std::string()) + strsignal(status.signal) + ")";
    }
    return "exit status " + std::to_string(status.code);
}

VideoEncoder::~VideoEncoder()
{
    // The process is finished first, then any scratch file that Close neither renamed nor removed
    // is deleted (Close clears target_ once it has done either).
    process_.Finish();
    // target_ equals the output only for a directory capture, and the output itself is never
    // deleted here.
    if (!target_.empty() && !kept_ && target_ != settings_.output)
        unlink(target_.c_str());
}

bool VideoEncoder::Start(const std::vector<std::string> &arguments)
{
    std::string error;
    if (!process_.Start(arguments, error, true))
    {
        Log(morv::Severity::Error) << "cannot capture to \"" << settings_.output << "\": " << error
                                   << " (ffmpeg is needed for capture)";
        if (target_ != settings_.output)
            unlink(target_.c_str());
        // With target_ cleared, neither Close nor the destructor has a file left to handle.
        target_.clear();
        return false;
    }
    open_ = true;
    return true;
}

bool VideoEncoder::Open(const Settings &settings)
{
    // The per-capture state is reset so that one encoder can capture again after Close.
    settings_ = settings;
    writeFailed_ = false;
    written_ = 0;
    inFile_ = -1;
    kept_ = false;
    join_ = false;
    Settings scratch = settings;
    scratch.writeTo.clear();
    if (!EndsWithSlash(settings.output))
    {
        struct stat info;
        // existed_ later decides whether a partial capture may take the output's name, which it
        // may only when nothing was there. lstat counts a dangling symlink as existing.
        existed_ = lstat(settings.output.c_str(), &info) == 0;
        std::string problem;
        scratch.writeTo = morv::CreateScratchFile(settings.output, problem);
        // An empty name means no scratch file was made, and problem says why.
        if (scratch.writeTo.empty())
        {
            Log(morv::Severity::Error) << "cannot capture to \"" << settings.output << "\": " << problem;
            return false;
        }
    }
    target_ = scratch.writeTo.empty() ? settings.output : scratch.writeTo;
    return Start(Arguments(scratch));
}

bool VideoEncoder::OpenJoin(const std::string &list, const Settings &settings)
{
    settings_ = settings;
    writeFailed_ = false;
    written_ = 0;
    inFile_ = -1;
    kept_ = false;
    // join_ changes Close's checks: nothing is written through the pipe, so only an empty result
    // counts against a join.
    join_ = true;
    struct stat info;
    existed_ = lstat(settings.output.c_str(), &info) == 0;
    std::string problem;
    target_ = morv::CreateScratchFile(settings.output, problem);
    if (target_.empty())
    {
        Log(morv::Severity::Error) << "cannot join into \"" << settings.output << "\": " << problem;
        return false;
    }
    Settings scratch = settings;
    scratch.writeTo = target_;
    return Start(JoinArguments(list, scratch));
}

bool VideoEncoder::WriteFrame(const uint8_t *pixels)
{
    if (!open_ || writeFailed_)
        return false;
    // Four bytes per rgb0 pixel, widened before multiplying: 1920x1080 is 8,294,400 bytes.
    const size_t size = static_cast<size_t>(settings_.width) * static_cast<size_t>(settings_.height) * 4;
    // After one failed write, every later frame is refused at once without touching the pipe.
    if (!process_.Write(pixels, size))
    {
        // Close says why ffmpeg stopped.
        writeFailed_ = true;
        return false;
    }
    ++written_;
    return true;
}

long VideoEncoder::CountFrames() const
{
    if (EndsWithSlash(settings_.output))
    {
        // Numbered from 0: the frames written are those whose files are there and not empty.
        long frames = 0;
        // If frames 0 to 119 exist and are non-empty, the loop stops at frame_00120.png and
        // returns 120.
        char name[32];
        for (;; ++frames)
        {
            std::snprintf(name, sizeof(name), "frame_%05ld.png", frames);
            struct stat info;
            if (stat((settings_.output + name).c_str(), &info) != 0 || info.st_size == 0)
                return frames;
        }
    }
    if (settings_.still)
    {
        struct stat info;
        // A still holds one frame when its file is non-empty, otherwise none.
        return stat(target_.c_str(), &info) == 0 && info.st_size > 0 ? 1 : 0;
    }
    const std::string ffprobe = FfprobeProgram();
    if (!ProcessPipe::InPath(ffprobe))
        return -1;
    // The packets of the video stream, read without decoding: a file whose
    // index was never written reads as none.
    std::string output, error;
    if (!ProcessPipe::Run({ffprobe, "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                           "stream=nb_read_packets", "-of", "csv=p=0", AsFile(target_)},
                          output, error))
        return 0;
    // "csv=p=0" prints only the number; output that is not a number reads 0.
    return std::strtol(output.c_str(), nullptr, 10);
}

bool VideoEncoder::Close(bool whole, const std::function<bool()> &stop)
{
    // A second Close, or one without a successful open, returns false and changes nothing.
    if (!open_)
        return false;
    open_ = false;
    const ProcessPipe::Status status = process_.Finish(stop);
    // ffmpeg says only what went wrong ("-loglevel error").
    const std::string &said = process_.ErrorOutput();
    if (!said.empty())
        std::cerr << said << (said.back() == '\n' ? "" : "\n") << std::flush;
    inFile_ = CountFrames();
    const std::string quoted = "\"" + settings_.output + "\"";
    std::string problem;
    // Only the first matching problem is reported, in this order: a failed exit or signal, a
    // refused frame, any error text, an empty join, and fewer frames in the file than were
    // written.
    if (status.code != 0 || status.signal != 0)
        problem = "ffmpeg failed writing " + quoted + " (" + DescribeEnd(status) +
                  (writeFailed_ ? ", it stopped taking frames" : "") + ")";
    else if (writeFailed_)
        problem = "ffmpeg stopped taking frames for " + quoted;
    else if (!said.empty())
        problem = "ffmpeg reported errors writing " + quoted + " (its lines are above)";
    else if (join_ && inFile_ == 0)
        problem = quoted + " holds no video after the join";
    else if (!join_ && inFile_ >= 0 && inFile_ < written_)
        problem = quoted + " holds " + std::to_string(inFile_) + " of the " + std::to_string(written_) +
                  " frames given to ffmpeg";
    if (!problem.empty())
        Log(morv::Severity::Error) << problem;
    const bool complete = problem.empty();

    // A directory capture has no scratch file; its frame files stay whatever the outcome.
    if (target_ == settings_.output)
    {
        // Frames in a directory are each a file of their own, kept as they are.
        kept_ = true;
        return complete;
    }
    // An unknown count (-1) still counts as holding frames when the capture had no problem and
    // frames were written, or it was a join.
    const bool holdsFrames = inFile_ > 0 || (inFile_ < 0 && complete && (written_ > 0 || join_));
    // A complete whole capture always replaces the output. A partial one takes the name only when
    // nothing existed there before and it holds frames; otherwise it is deleted, so an existing
    // output is never overwritten by a partial file.
    if ((complete && whole) || (!existed_ && holdsFrames))
    {
        std::string renameProblem;
        kept_ = morv::RenameScratchFile(target_, settings_.output, renameProblem);
        if (!kept_)
        {
            Log(morv::Severity::Error) << "cannot finish " << quoted << ": " << renameProblem;
            // target_ is kept and kept_ is false, so the destructor deletes the scratch file.
            return false;
        }
    }
    else
        unlink(target_.c_str());
    target_.clear();
    return complete;
}

} // namespace kelvane
