#include "sync/SyncTrack.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

struct EvaluationCase
{
    const char *what;
    std::vector<Keyframe> keys;
    double row;
    double expected;
};

// Short names keep the table of cases readable.
constexpr KeyInterpolation Hold = KeyInterpolation::Hold;
constexpr KeyInterpolation Linear = KeyInterpolation::Linear;
constexpr KeyInterpolation Smoothstep = KeyInterpolation::Smoothstep;
constexpr KeyInterpolation Quadratic = KeyInterpolation::Quadratic;

const std::vector<Keyframe> kLinearThenHold = {{0, 0.0f, Linear}, {10, 1.0f, Hold}};
const std::vector<Keyframe> kUnknownMiddle = {{0, 1.0f, Linear}, {10, 2.0f, KeyInterpolation(7)}, {20, 3.0f, Hold}};

const EvaluationCase kCases[] = {
    {"linear halfway", kLinearThenHold, 5.0, 0.5},
    {"on the last key", kLinearThenHold, 10.0, 1.0},
    {"after the last key", kLinearThenHold, 25.0, 1.0},
    {"before the first key", kLinearThenHold, -3.0, 0.0},
    {"just before the first key", kLinearThenHold, -0.5, 0.0},
    {"segment by floored row, t by fractional row", {{10, 0.0f, Linear}, {20, 10.0f, Hold}}, 10.5, 0.5},
    {"smoothstep at a quarter", {{0, 0.0f, Smoothstep}, {4, 1.0f, Hold}}, 1.0, 5.0 / 32.0},
    {"smoothstep halfway", {{0, 0.0f, Smoothstep}, {4, 1.0f, Hold}}, 2.0, 0.5},
    {"quadratic halfway", {{0, 2.0f, Quadratic}, {4, 6.0f, Hold}}, 2.0, 3.0},
    {"hold at its key", {{0, 5.0f, Hold}, {8, 9.0f, Hold}}, 0.0, 5.0},
    {"hold just before the next key", {{0, 5.0f, Hold}, {8, 9.0f, Hold}}, 7.999, 5.0},
    {"hold reaches the next key", {{0, 5.0f, Hold}, {8, 9.0f, Hold}}, 8.0, 9.0},
    {"single key before", {{3, 4.5f, Linear}}, -100.0, 4.5},
    {"single key on", {{3, 4.5f, Linear}}, 3.0, 4.5},
    {"single key after", {{3, 4.5f, Linear}}, 1e6, 4.5},
    {"unknown interpolation inside its segment", kUnknownMiddle, 15.0, 0.0},
    {"unknown interpolation on its key", kUnknownMiddle, 10.0, 0.0},
    {"segment before the unknown one", kUnknownMiddle, 5.0, 1.5},
    {"after a last key with unknown interpolation", {{0, 1.0f, Linear}, {10, 2.0f, KeyInterpolation(7)}}, 12.0, 2.0},
    {"negative interpolation", {{0, 1.0f, KeyInterpolation(-1)}, {10, 2.0f, Hold}}, 5.0, 0.0},
    {"no keys", {}, 3.0, 0.0},
    {"rows far apart do not overflow", {{-2000000000, 0.0f, Linear}, {2000000000, 4.0f, Hold}}, 0.0, 2.0},
    {"row beyond every integer", kLinearThenHold, 1e300, 1.0},
    {"row below every integer", kLinearThenHold, -1e300, 0.0},
    {"not a number", kLinearThenHold, std::nan(""), 0.0},
    // Keys at the ends of the float range: their difference passes it, their interpolation does not.
    {"linear between the float range's ends, at the first key",
     {{0, -3.4e38f, Linear}, {10, 3.4e38f, Hold}},
     0.0,
     static_cast<double>(-3.4e38f)},
    {"linear between the float range's ends, halfway", {{0, -3.4e38f, Linear}, {10, 3.4e38f, Hold}}, 5.0, 0.0},
    {"smoothstep between the float range's ends, at a quarter",
     {{0, 3.4e38f, Smoothstep}, {4, -3.4e38f, Hold}},
     1.0,
     static_cast<double>(3.4e38f) - 2.0 * static_cast<double>(3.4e38f) * 5.0 / 32.0},
};

TEST(EvaluateTrack, Cases)
{
    for (const EvaluationCase &c : kCases)
    {
        SyncTrack track;
        track.keys = c.keys;
        EXPECT_DOUBLE_EQ(c.expected, EvaluateTrack(track, c.row)) << c.what;
    }
}

} // namespace

namespace
{

// From a remembered segment, every row gives the same bits as the search:
// played forward in frame steps, jumps ahead and back, before the first key,
// after the last, and rows that are no number or out of any range.
TEST(EvaluateTrackFrom, GivesTheSearchsValuesWhereverThePlayheadGoes)
{
    SyncTrack track;
    for (int32_t key = 0; key < 200; ++key)
        track.keys.push_back(Keyframe{10 + key * 5 + (key % 3), static_cast<float>((key * 37) % 101) - 50.0f,
                                      static_cast<KeyInterpolation>(key % 4)});
    std::vector<double> rows;
    for (double row = 0.0; row < 1100.0; row += 140.0 / 60.0 * 8.0 / 60.0)
        rows.push_back(row);
    for (double row : {650.0, 12.0, 13.5, 400.25, 399.0, 9.0, -5.0, 1e12, -1e12, std::nan(""), 400.0, 401.5, 1e30})
        rows.push_back(row);
    size_t cursor = 0;
    for (double row : rows)
    {
        const double searched = EvaluateTrack(track, row);
        const double remembered = EvaluateTrackFrom(track, row, cursor);
        EXPECT_TRUE(searched == remembered || (std::isnan(searched) && std::isnan(remembered)))
            << "row " << row << ": " << searched << " against " << remembered;
        EXPECT_LT(cursor, track.keys.size());
    }
    // A cursor from another track, or none at all.
    cursor = 100000;
    EXPECT_EQ(EvaluateTrack(track, 300.5), EvaluateTrackFrom(track, 300.5, cursor));
    SyncTrack empty;
    EXPECT_EQ(0.0, EvaluateTrackFrom(empty, 3.0, cursor));
}

} // namespace

namespace
{

// The value from the span a binding remembers, as a frame finds it: the span
// is found again only when the row has left it.
float FromSpan(const SyncTrack &track, double row, TrackSpan &span, size_t &cursor)
{
    const int32_t whole = WholeTrackRow(row);
    if (!InTrackSpan(span, whole))
    {
        span = FindTrackSpan(track, row, cursor);
        // Only the last whole row is never held (see FindTrackSpan).
        EXPECT_TRUE(InTrackSpan(span, whole) || whole == INT32_MAX) << "row " << row;
    }
    return EvaluateTrackSpan(span, row);
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Spans give the bits of the rounded search, for every case of the table, on
// a long track played forward and with jumps, and on keys at the ends of the
// row and value ranges (negative zero included).
TEST(TrackSpan, GivesTheSearchsBitsWhereverThePlayheadGoes)
{
    for (const EvaluationCase &c : kCases)
    {
        SyncTrack track;
        track.keys = c.keys;
        TrackSpan span;
        size_t cursor = 0;
        const float expected = RoundTrackValue(EvaluateTrack(track, c.row));
        EXPECT_TRUE(SameBits(expected, FromSpan(track, c.row, span, cursor))) << c.what;
    }

    SyncTrack track;
    for (int32_t key = 0; key < 200; ++key)
        track.keys.push_back(Keyframe{10 + key * 5 + (key % 3), static_cast<float>((key * 37) % 101) - 50.0f,
                                      static_cast<KeyInterpolation>(key % 5)});
    SyncTrack ends;
    ends.keys = {
        {INT32_MIN, -0.0f, Linear}, {-5, 3.4e38f, Smoothstep}, {0, -3.4e38f, Quadratic},
        {4, -0.0f, Hold},           {9, 1.0f, Linear},         {12, std::numeric_limits<float>::infinity(), Linear},
        {20, -0.0f, Quadratic},     {30, 0.0f, Linear},        {INT32_MAX - 1, 7.0f, Smoothstep},
        {INT32_MAX, -2.5f, Linear}};
    std::vector<double> rows;
    for (double row = -20.0; row < 1100.0; row += 140.0 / 60.0 * 8.0 / 60.0)
        rows.push_back(row);
    for (double row :
         {650.0,         12.0,         13.5,         400.25, 399.0, 9.0,           -5.0,          1e12,
          -1e12,         std::nan(""), 400.0,        401.5,  1e30,  -2147483648.0, -2147483647.5, 2147483646.0,
          2147483646.75, 2147483647.0, 2147483647.5, 21.0,   4.0,   3.999,         0.0,           -0.0})
        rows.push_back(row);
    for (const SyncTrack *played : {&track, &ends})
    {
        TrackSpan span;
        size_t cursor = 0;
        for (double row : rows)
        {
            const float expected = RoundTrackValue(EvaluateTrack(*played, row));
            const float found = FromSpan(*played, row, span, cursor);
            EXPECT_TRUE(SameBits(expected, found)) << "row " << row << ": " << expected << " against " << found;
        }
    }
}

} // namespace
