/*
 * Rewrites a GLSL compiler's log into one line per message, prefixed with the given name. It
 * recognises the position formats of several drivers. Each line is tried against two parsers built
 * from small cursor helpers that advance an index into the text. A line that fits neither format
 * is kept whole.
 */
#include "CompilerLog.h"

#include <cctype>

namespace morv
{

namespace
{

// Reads the digits at text[at...] into number; false when there are none.
bool ReadNumber(const std::string &text, size_t &at, std::string &number)
{
    const size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    number = text.substr(start, at - start);
    // An empty match returns false with at unchanged.
    return at > start;
}

bool Skip(const std::string &text, size_t &at, const char *expected)
{
    const size_t start = at;
    for (const char *c = expected; *c != '\0'; ++c, ++at)
    {
        if (at >= text.size() || text[at] != *c)
        {
            // Restoring the cursor lets the caller try another form from the same place.
            at = start;
            return false;
        }
    }
    return true;
}

void SkipSpaces(const std::string &text, size_t &at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
}

// "0:15(53): rest" (Mesa) or "0(15) : rest" (NVIDIA): the position and the rest.
bool SourcePosition(const std::string &line, std::string &position, std::string &rest)
{
    size_t at = 0;
    std::string source, row, column;
    if (!ReadNumber(line, at, source))
        return false;
    if (Skip(line, at, ":"))
    {
        if (!ReadNumber(line, at, row))
            return false;
        // The column is optional, but "(" without a number and ")" rejects the line. "0:15: x"
        // gives position "15".
        if (Skip(line, at, "(") && (!ReadNumber(line, at, column) || !Skip(line, at, ")")))
            return false;
    }
    else if (!Skip(line, at, "(") || !ReadNumber(line, at, row) || !Skip(line, at, ")"))
        return false;
    SkipSpaces(line, at);
    if (!Skip(line, at, ":"))
        return false;
    SkipSpaces(line, at);
    // "0:15(53): x" gives "15:53"; the source number is dropped.
    position = row + (column.empty() ? "" : ":" + column);
    rest = line.substr(at);
    return true;
}

// "ERROR: 0:15: rest" or "WARNING: 0:15: rest" (AMD, Intel).
bool TaggedPosition(const std::string &line, std::string &position, std::string &rest)
{
    for (const char *tag : {"ERROR: ", "WARNING: "})
    {
        size_t at = 0;
        std::string source;
        if (!Skip(line, at, tag) || !ReadNumber(line, at, source) || !Skip(line, at, ":") ||
            !ReadNumber(line, at, position) || !Skip(line, at, ":"))
            continue;
        SkipSpaces(line, at);
        // The tag comes back in lower case before the text: "ERROR: 0:15: x" gives position "15"
        // and rest "error: x".
        rest = std::string(tag[0] == 'E' ? "error: " : "warning: ") + line.substr(at);
        return true;
    }
    return false;
}

} // namespace

std::vector<std::string> CompilerLogLines(const std::string &name, const std::string &log)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        // Past the last line, start exceeds the size and ends the loop, so a final newline adds no
        // empty line.
        start = end + 1;
        // Trailing carriage returns and blanks are cut, so lines with CRLF endings and lines of
        // only white space are dropped.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty())
            continue;
        std::string position, rest;
        // With name "a.frag", "0:15(53): x" becomes "a.frag:15:53: x".
        if (SourcePosition(line, position, rest) || TaggedPosition(line, position, rest))
            lines.push_back(name + ":" + position + ": " + rest);
        else
            lines.push_back(name + ": " + line);
    }
    return lines;
}

} // namespace morv
