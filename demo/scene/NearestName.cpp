/*
 * Suggests the closest name in a list to a mistyped one, by case-insensitive edit distance, within
 * a limit that grows with the name's length.
 */
#include "scene/NearestName.h"

#include <algorithm>
#include <cctype>

namespace kelvane
{

namespace
{

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits between the two, case aside (Levenshtein distance).
size_t Distance(const std::string &a, const std::string &b)
{
    // Keeps one row of the edit table, with diagonal holding the previous row's value to the left.
    // "Scale" against "scale" gives 0.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
        {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string NearestName(const std::string &name, const std::vector<std::string> &names)
{
    // Names of hundreds of bytes are no typos of a track name.
    if (name.size() > 256)
        return std::string();
    std::string best;
    // Accepts distances up to max(2, length / 3): a 5-letter name allows 2 edits, a 12-letter one
    // 4. The strict < keeps the first of equally near candidates.
    size_t bestDistance = std::max<size_t>(2, name.size() / 3) + 1;
    for (const std::string &candidate : names)
    {
        if (candidate == name || candidate.size() > 256)
            continue;
        const size_t distance = Distance(name, candidate);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

} // namespace kelvane
