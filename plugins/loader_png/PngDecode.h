#pragma once

#include <cstddef>

#include <morv/Pixmap.h>

namespace morv
{

// Decodes a PNG file held in memory, of any colour type and bit depth, into a
// new pixmap of 4 UInt8 channels (red, green, blue, alpha; top row first),
// owned by the caller. Null when the bytes lack the PNG signature or do not
// decode; also null, with one line on standard error naming the file, when the
// image is larger than a pixmap can hold.
Pixmap *DecodePng(const unsigned char *bytes, size_t size, const char *name);

} // namespace morv
