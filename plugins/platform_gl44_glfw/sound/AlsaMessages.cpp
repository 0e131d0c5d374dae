// ALSA, which SDL plays through on Linux, prints its own lines on standard
// error for every device it fails to open; the platform already reports the
// outcome in one line, so the library's chatter is silenced.

#include <alsa/asoundlib.h>

#include "AudioOutput.h"

namespace morv
{
namespace sound
{
namespace
{
void IgnoreAlsaMessage(const char *, int, const char *, int, const char *, ...) {}
} // namespace

void QuietenSoundSystemMessages()
{
    snd_lib_error_set_handler(&IgnoreAlsaMessage);
}

} // namespace sound
} // namespace morv
