/*
 * Picks round tick spacings and formats axis labels for times, rows and values. NiceStep and
 * BarStep derive a step from the smallest spacing wanted. The label functions then take that step
 * to choose how many decimals a label gets, or whether it reads as minutes.
 */
#include "Axes.h"

#include <cmath>
#include <cstdio>

double NiceStep(double least, bool minutes)
{
    // Zero, negative, NaN and infinite requests all fall back to a step of 1.
    if (!(least > 0.0) || !std::isfinite(least))
        return 1.0;
    // Above half a minute the steps are whole minutes: 100 s is 1.67 min, which becomes 2, so 120
    // s.
    if (minutes && least > 30.0)
        return 60.0 * NiceStep(least / 60.0);
    double power = std::pow(10.0, std::floor(std::log10(least)));
    for (;;)
    {
        for (double factor : {1.0, 2.0, 5.0})
        {
            // The tolerance lets a request a rounding error above a nice number, say 2.0000000001,
            // keep 2 rather than jump to 5; 7 finds no factor here and gets 10 on the next power.
            if (factor * power >= least * (1.0 - 1e-9))
                return factor * power;
        }
        power *= 10.0;
    }
}

double BarStep(double least)
{
    double step = 1.0;
    // Doubles from one bar, so 3 gives 4 and 5 gives 8; the cap ends the loop for huge or infinite
    // requests, and NaN gives 1.
    while (step < least && step < 1e9)
        step *= 2.0;
    return step;
}

std::string SecondsLabel(double seconds, double step)
{
    char text[64];
    if (step >= 1.0 && std::fabs(seconds) >= 60.0)
    {
        // At whole-second steps 65.4 s rounds to 65 and prints as 1:05; the sign goes before the
        // minutes, so -65 prints as -1:05.
        const long long whole = std::llround(seconds);
        const long long magnitude = whole < 0 ? -whole : whole;
        std::snprintf(text, sizeof(text), "%s%lld:%02lld", whole < 0 ? "-" : "", magnitude / 60, magnitude % 60);
    }
    else
    {
        // Steps of a second or more get no decimals, steps down to 0.1 get one, and smaller steps
        // get two.
        const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : 2;
        // No "-0 s" for a sum that lands a hair below zero.
        std::snprintf(text, sizeof(text), "%.*f s", decimals, std::fabs(seconds) < step * 1e-6 ? 0.0 : seconds);
    }
    return text;
}

std::string BeatLabel(long long row)
{
    // Rows on a beat read as b and the beat, so row 128 is b16; other rows stay bare numbers.
    if (row % kRowsPerBeat == 0)
        return "b" + std::to_string(row / kRowsPerBeat);
    return std::to_string(row);
}

std::string ValueLabel(double value, double step)
{
    char text[64];
    const double rounded = std::round(value / step) * step;
    // Decimals follow the step: 0.05 gives ceil(1.301) = 2. The epsilon keeps a step of 0.1 at one
    // decimal when log10 lands a hair past 1.
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // -0.0 compares equal to 0.0, so a value rounded to negative zero prints as 0, not -0.
    std::snprintf(text, sizeof(text), "%.*f", decimals, rounded == 0.0 ? 0.0 : rounded);
    return text;
}
