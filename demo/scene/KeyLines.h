#pragma once

#include <string>

// The line (from 1) of configuration text that last sets key, read the way
// the engine's parser reads it: "[section]" lines prefix "section.", a key
// ending in "*" and the section "[*]" are numbered in order. 0 when no line
// sets it. For messages that point the author at the line to change.
int FindKeyLine(const std::string &text, const std::string &key);
