#pragma once

#include <string>

namespace artgen
{

// A 5 x 7 block font of capital letters, digits and a few signs: the lettering of
// the title card and the neon sign is built from its cells.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// True when cell (col, row) of the glyph for c is set; unknown characters are blank.
bool GlyphCell(char c, int col, int row);
// Width in cells of text, with one blank column between letters.
int TextCells(const std::string &text);

} // namespace artgen
