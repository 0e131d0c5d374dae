/*
 * Fills the buffer from getrandom, looping because one call may return fewer bytes than asked.
 */
#include "SecureRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace kelvane
{

bool SecureRandomBytes(unsigned char *bytes, size_t count)
{
    size_t filled = 0;
    while (filled < count)
    {
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        // A call cut short by a signal is retried; any other error, or zero bytes, fails.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += static_cast<size_t>(got);
    }
    return true;
}

} // namespace kelvane
