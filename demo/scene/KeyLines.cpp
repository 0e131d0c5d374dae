/*
 * Finds the line of configuration text that sets a key by replaying the parser's naming rules line
 * by line and keeping the last match.
 */
#include "scene/KeyLines.h"

#include <cstdint>
#include <string_view>

namespace
{

// Strips spaces, tabs and carriage returns from both ends; a blank line comes back empty.
std::string_view Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

int FindKeyLine(const std::string &text, const std::string &key)
{
    std::string section;
    uint32_t counter = 0;
    int found = 0;
    int number = 0;
    // Past a UTF-8 byte-order mark, as the parser reads it.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // The <= also reads the text after the last newline, so a final line without one still counts.
    while (pos <= text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        ++number;
        // Carriage returns anywhere in a line are dropped by the parser; at its ends they trim away.
        const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        // Blank, one-character and comment lines are skipped but still counted in number.
        if (line.size() < 2 || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            // Drops the first and last characters, so "[effects]" gives the section "effects".
            section.assign(line.data() + 1, line.size() - 2);
            continue;
        }
        // A "[*]" section takes the next counter value at its first key and keeps it. With the
        // counter at 0, "[*]" followed by "a=1" and "b=2" names "*0.a" and "*0.b".
        if (section == "*")
            section += std::to_string(counter++);
        const size_t equals = line.find('=');
        const std::string_view name = equals == std::string_view::npos ? line : Trim(line.substr(0, equals));
        std::string full = section;
        if (!section.empty())
            full += '.';
        full.append(name.data(), name.size());
        if (!name.empty() && name.back() == '*')
            full += std::to_string(counter++);
        if (full == key)
            found = number;
    }
    return found;
}
