// Numbers of typed literals read as strtod reads them under the "C" locale,
// whichever way the reader takes: short decimals and everything else.
#include <morv/Configuration.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>

namespace
{

// strtod_l under a "C" locale, created once and kept, so the reference value ignores the process
// locale.
double CRead(const std::string &token)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(token.c_str(), nullptr, c);
}

// Comparing bit patterns tells 0 from -0, which float == treats as equal.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The float and the int that configuration text stores for the token, against
// strtod's number converted the same way.
void ExpectReadAsStrtod(const std::string &token)
{
    SCOPED_TRACE("token \"" + token + "\"");
    // Each token is stored twice, once as float(...) and once as int(...), in a two-line
    // configuration text.
    const morv::Configuration store("f = float(" + token + ")\ni = int(" + token + ")\n");
    const double expected = CRead(token);
    const float stored = store.Get("f").AsFloat();
    if (std::isnan(expected))
    {
        // NaN never equals itself and its bits may vary, so only its NaN-ness is checked.
        EXPECT_TRUE(std::isnan(stored));
    }
    else
    {
        EXPECT_EQ(Bits(stored), Bits(static_cast<float>(expected)));
    }
    // Beyond about plus or minus 2e9 the int clamps, and casting such a double to int is
    // undefined, so only smaller values are compared.
    if (!std::isnan(expected) && std::fabs(expected) < 2e9)
    {
        EXPECT_EQ(store.Get("i").AsInt(), static_cast<int>(expected));
    }
}

} // namespace

TEST(ConfigurationNumber, TokensOfEveryShape)
{
    const char *tokens[] = {
        "0",
        "-0",
        "7",
        "-7",
        "1.5",
        "-1.5",
        "1.",
        ".5",
        "-.5",
        ".",
        "-",
        "-.",
        "",
        "007",
        "0.000001",
        "123456789012345",
        "1234567890123456",
        "0.123456789012345",
        "0.1234567890123456",
        "99999999999999.9",
        "1e3",
        "1E-3",
        "2.5e",
        "1.2.3",
        "1-2",
        "0x1A",
        "0X1p4",
        "+5",
        "inf",
        "-Infinity",
        "nan",
        "1,5",
        "5abc",
        "3.4028235e38",
        "1e39",
        "-1e39",
        "1e-50",
        "4294967295",
        "2147483647.5",
        "-2147483648",
        "16777217",
        "0.1",
        "0.2",
        "0.3",
        "0.7",
        "2.675",
        "1.0000001",
        "123.456",
    };
    for (const char *token : tokens)
        ExpectReadAsStrtod(token);
}

TEST(ConfigurationNumber, RandomShortDecimals)
{
    // A fixed seed, so every run tries the same 20000 tokens.
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i)
    {
        std::string token = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 17);
        // point runs from 0 to digits + 1: at 0 the token starts with ".", and at digits or above
        // no point is written, giving an integer. Up to 17 digits go past what a double holds
        // exactly.
        const int point = static_cast<int>(random() % (digits + 2));
        for (int d = 0; d < digits; ++d)
        {
            if (d == point)
                token += '.';
            token += static_cast<char>('0' + random() % 10);
        }
        ExpectReadAsStrtod(token);
    }
}
