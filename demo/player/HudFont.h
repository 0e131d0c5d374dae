#pragma once

namespace kelvane
{

// The overlay's bitmap font: printable ASCII in cells of 5 x 7 pixels.
namespace HudFont
{

constexpr int kWidth = 5;
constexpr int kHeight = 7;
// Not a character: a cell that is ink all over, for the panel behind the text.
constexpr unsigned char kSolid = 127;

// Whether pixel (x, y) of the character's cell, from its top left, is ink.
// Characters outside printable ASCII show as '?'.
bool Ink(unsigned char character, int x, int y);

} // namespace HudFont

} // namespace kelvane
