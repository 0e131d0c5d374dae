#pragma once

#include <string>

// Where the text stops looking like a data file's: "byte 0x00 at offset 17"
// for the first control byte other than tab, line feed, carriage return,
// vertical tab and form feed; empty for text. An image, a compressed or a
// random file saved under a data file's name holds such bytes within its
// first few, and its bytes must not turn into keys.
std::string FindNonTextByte(const std::string &text);

// Why text cannot be read as a data file, as a phrase that follows the file's
// name: "is UTF-16 text (...); save it as UTF-8", "ends its lines with
// carriage returns only (...)", or "is not a text file (byte 0x00 at offset
// 17)". Empty for text that reads as a data file.
std::string DataTextProblem(const std::string &text);

// Whether the file name that key of a data file (where: "\"kelvane.demo\"",
// "the assets file") gives stays inside ./data; when it leads outside (an
// absolute path, ".." climbing out, a symbolic link out) one line in
// the log names the key, the file and the name, and it is not read.
bool StaysInData(const std::string &name, const std::string &key, const std::string &where);

// Reads a text file that the player reads by its path from the run
// directory: one below data/ ("data/kelvane.tracks") is a file the show
// names and stays inside data/; any other was named on the command line.
// Either way only a regular file is read, without waiting on a FIFO, and
// one larger than a data file may be (16 MiB) is refused before it is read.
// False with problem a phrase ("it is a FIFO, not a regular file", "No
// such file or directory").
bool ReadDataText(const std::string &path, std::string &text, std::string &problem);
