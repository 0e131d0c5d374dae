#pragma once

#include <string>

namespace morv
{

// Reads a number as atof does under the "C" locale, whatever locale the
// process has set: leading white space skipped, the longest prefix that reads
// as a floating-point number, 0 when there is none.
double ReadNumber(const std::string &token);

// Appends the value as printf's "%f" prints it under the "C" locale.
void AppendFixed(std::string &out, double value);

// Conversions of a read number that never overflow: out-of-range values
// clamp, NaN gives 0.
int NumberToInt(double value);
// Truncated to a 64-bit signed integer whose low 32 bits form the result,
// so -1 gives 4294967295.
unsigned int NumberToUInt(double value);
// Rounded to single precision; beyond its range the result is an infinity.
float NumberToFloat(double value);

} // namespace morv
