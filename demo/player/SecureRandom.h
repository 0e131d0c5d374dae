#pragma once

#include <cstddef>

namespace kelvane
{

// Fills bytes with random bytes from the system's secure source (for
// secrets such as the key editor's token); false when it cannot.
bool SecureRandomBytes(unsigned char *bytes, size_t count);

} // namespace kelvane
