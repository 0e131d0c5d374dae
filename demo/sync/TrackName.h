#pragma once

#include <string>

// Longest file name a track may have, in characters.
constexpr size_t kMaxTrackPathLength = 259;

// The text with every byte other than A-Z, a-z, 0-9, "." and "_" written as
// "-" and two uppercase hex digits ("[CAMERA] x" gives "-5BCAMERA-5D-20x").
// Returns a shared static buffer that the next call overwrites; the result is
// cut before the first character that would pass 259 characters.
const char *EncodeTrackName(const char *text);

// The whole encoding of the text, never cut.
std::string EncodeTrackNameFully(const std::string &text);

// The file name of a track: base, "_", the encoded name, ".track". False, and
// path untouched, when it would be longer than kMaxTrackPathLength.
bool TrackFileName(const std::string &base, const std::string &name, std::string &path);

// The track name that a file name encodes (directories ignored). False when
// the name is not a base "_" encoded-name ".track" file name.
bool DecodeTrackFileName(const std::string &base, const std::string &fileName, std::string &name);
