#pragma once

#include <cstddef>
#include <string>

#include <morv/Pixmap.h>

namespace morv
{

// Most pixels an image may have: 64 Mi, 256 MiB once decoded to RGBA. The
// header is checked against it before anything is decoded, since a small
// file may declare an image of gigabytes.
constexpr unsigned long long kPngPixelBudget = 64ull << 20;

// The size an image's header declares; false when the bytes hold no PNG header.
bool ReadPngSize(const unsigned char *bytes, size_t size, unsigned &width, unsigned &height);

// Why an image of that size is not loaded: wider or taller than maxSide (the
// graphics device's texture limit; 0 when unknown), or more pixels than
// kPngPixelBudget. Empty when it may be loaded.
std::string PngSizeProblem(unsigned width, unsigned height, unsigned maxSide);

// False, with one line in the log naming the file, when the bytes
// start with a header that declares an image PngSizeProblem refuses; true
// otherwise, also when they hold no readable header.
bool PngHeaderAllowed(const unsigned char *bytes, size_t size, const char *name, unsigned maxSide);

// Decodes a PNG file held in memory, of any colour type and bit depth, into a
// new pixmap of 4 UInt8 channels (red, green, blue, alpha; top row first),
// owned by the caller. Null when the bytes lack the PNG signature or do not
// decode; also null, with one line in the log naming the file, when
// the header declares an image that PngSizeProblem refuses (checked before
// decoding) or memory runs out while decoding.
Pixmap *DecodePng(const unsigned char *bytes, size_t size, const char *name, unsigned maxSide = 0);

} // namespace morv
