#pragma once

#include <cstdint>
#include <string>

// Numbers as authors write them, read whatever the locale: the whole token
// must read, or the result is false and error says what was expected.

// A row: a whole number, or "b" and a beat number (8 rows per beat) that
// lands on a whole row ("b4" is row 32, "b0.5" row 4).
bool ReadRow(const std::string &token, int32_t &row, std::string &error);

// A fractional row, or "b" and a beat number.
bool ReadFractionalRow(const std::string &token, double &row, std::string &error);

// A finite single-precision value.
bool ReadValue(const std::string &token, float &value, std::string &error);

// The shortest text that reads back as the same float.
std::string FormatValue(float value);
