#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace morv
{

namespace
{

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

} // namespace

double ReadNumber(const std::string &token)
{
    return strtod_l(token.c_str(), nullptr, CLocale());
}

void AppendFixed(std::string &out, double value)
{
    if (std::isnan(value))
    {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    // The largest finite double prints 309 digits before the point.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

int NumberToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

unsigned int NumberToUInt(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double past the 64-bit range.
    constexpr double kLimit = 9223372036854775808.0;
    int64_t wide;
    if (value >= kLimit)
        wide = std::numeric_limits<int64_t>::max();
    else if (value < -kLimit)
        wide = std::numeric_limits<int64_t>::min();
    else
        wide = static_cast<int64_t>(value);
    return static_cast<unsigned int>(static_cast<uint64_t>(wide) & 0xFFFFFFFFu);
}

float NumberToFloat(double value)
{
    // Halfway between the largest float and the next power of two: from here
    // on, rounding to nearest gives infinity.
    constexpr double kOverflow = 340282356779733661637539395458142568448.0;
    if (std::isfinite(value) && std::fabs(value) >= kOverflow)
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace morv
