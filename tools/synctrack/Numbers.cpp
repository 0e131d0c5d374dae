/*
 * Parses rows, beats and values from tokens with std::from_chars, which ignores the locale, and
 * formats values with std::to_chars. ReadWhole does the parsing for every type and requires the
 * whole token to be consumed. ReadBeat turns a b-prefixed beat into rows. ReadRow,
 * ReadFractionalRow and ReadValue add the range and finiteness checks and write the error text.
 */
#include "Numbers.h"

#include <charconv>
#include <cmath>

namespace
{

constexpr double kRowsPerBeat = 8.0;

template <typename T>
bool ReadWhole(const std::string &token, T &value, bool &outOfRange)
{
    const char *begin = token.data();
    const char *end = begin + token.size();
    // Authors write "+1" as often as "1".
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    const std::from_chars_result result = std::from_chars(begin, end, value);
    // outOfRange lets callers tell a number too large for the type from text that is not a number.
    outOfRange = result.ec == std::errc::result_out_of_range;
    // Fails on an empty token, on a parse error, and on trailing characters such as "12x".
    return begin != end && result.ec == std::errc() && result.ptr == end;
}

bool ReadBeat(const std::string &token, double &row, std::string &error)
{
    double beat;
    bool outOfRange;
    // The beat after 'b' goes through the same reader, so "b" alone fails, and "binf" or "bnan",
    // which from_chars reads, are refused as not finite.
    if (!ReadWhole(token.substr(1), beat, outOfRange) || !std::isfinite(beat))
    {
        error = "beat \"" + token + "\" is not a number (expected b and a beat, like b4 or b2.5)";
        return false;
    }
    // b2.5 is row 20.
    row = beat * kRowsPerBeat;
    return true;
}

} // namespace

bool ReadFractionalRow(const std::string &token, double &row, std::string &error)
{
    if (!token.empty() && token[0] == 'b')
        return ReadBeat(token, row, error);
    bool outOfRange;
    if (!ReadWhole(token, row, outOfRange) || !std::isfinite(row))
    {
        error = "row \"" + token + "\" is not a number";
        return false;
    }
    return true;
}

bool ReadRow(const std::string &token, int32_t &row, std::string &error)
{
    double rows;
    if (!token.empty() && token[0] == 'b')
    {
        if (!ReadBeat(token, rows, error))
            return false;
        // b0.5 is row 4 and passes; b0.1 is row 0.8 and is refused.
        if (rows != std::floor(rows))
        {
            error = "beat " + token.substr(1) + " is not on a row (8 rows per beat)";
            return false;
        }
    }
    else
    {
        bool outOfRange;
        // Reading straight into int32_t refuses fractions and reports overflow, so "3.5" is not a
        // whole number and "3000000000" does not fit.
        if (!ReadWhole(token, row, outOfRange))
        {
            error = outOfRange
                        ? "row " + token + " does not fit in 32 bits"
                        : "row \"" + token + "\" is not a whole number (expected a row like 32 or a beat like b4)";
            return false;
        }
        return true;
    }
    // Bounds are checked before the cast, since converting a double outside int32 is undefined:
    // b300000000 is row 2400000000 and is refused.
    if (rows < -2147483648.0 || rows > 2147483647.0)
    {
        error = "row of beat " + token.substr(1) + " does not fit in 32 bits";
        return false;
    }
    row = static_cast<int32_t>(rows);
    return true;
}

bool ReadValue(const std::string &token, float &value, std::string &error)
{
    bool outOfRange;
    // For float, from_chars reports 1e39 as out of range, and it reads "inf" and "nan", which the
    // finiteness check then refuses.
    if (!ReadWhole(token, value, outOfRange) || !std::isfinite(value))
    {
        error = outOfRange ? "value " + token + " is out of the float range"
                           : "value \"" + token + "\" is not a finite number";
        // The decimal comma of many locales: say which mark is meant.
        if (!outOfRange && token.find(',') != std::string::npos)
            error += " (the decimal point is \".\")";
        return false;
    }
    return true;
}

std::string FormatValue(float value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // Without a format, to_chars gives the shortest text that reads back as the same float, so
    // 0.1f prints as 0.1.
    return std::string(buffer, result.ptr);
}
