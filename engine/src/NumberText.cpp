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

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The common short decimal, "-12.345": at most 15 digits, so the digits and
// the power of ten are both exact doubles and their quotient is the correctly
// rounded value, as strtod gives it. False for anything else.
bool ReadShortDecimal(const std::string &token, double &value)
{
    const char *at = token.data();
    const char *const end = at + token.size();
    const bool negative = at != end && *at == '-';
    if (negative)
        ++at;
    uint64_t digits = 0;
    int count = 0;
    int fraction = 0;
    bool point = false;
    for (; at != end; ++at)
    {
        if (*at >= '0' && *at <= '9')
        {
            if (++count > 15)
                return false;
            digits = digits * 10 + static_cast<uint64_t>(*at - '0');
            if (point)
                ++fraction;
        }
        else if (*at == '.' && !point)
            point = true;
        else
            return false;
    }
    if (count == 0)
        return false;
    const double magnitude = static_cast<double>(digits) / kExactPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

double ReadNumber(const std::string &token)
{
    double value;
    if (ReadShortDecimal(token, value))
        return value;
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
