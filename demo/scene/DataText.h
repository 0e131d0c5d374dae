#pragma once

#include <string>

// Where the text stops looking like a data file's: "byte 0x00 at offset 17"
// for the first control byte other than tab, line feed, carriage return,
// vertical tab and form feed; empty for text. An image, a compressed or a
// random file saved under a data file's name holds such bytes within its
// first few, and its bytes must not turn into keys.
std::string FindNonTextByte(const std::string &text);
