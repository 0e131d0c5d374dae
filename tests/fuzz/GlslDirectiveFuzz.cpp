// The stage directive scanner on arbitrary text: besides staying memory-safe,
// the compiler's source must keep one line per line of the file and no CR.

#include <cstddef>
#include <cstdint>
#include <string>

#include "StageDirectives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const morv::StageTaggedSource parsed = morv::ParseStageDirectives(text);

    std::string clean;
    for (char c : text)
    {
        if (c != '\r')
            clean.push_back(c);
    }
    size_t lines = 0;
    for (size_t i = 0; i < clean.size(); ++i)
    {
        if (clean[i] == '\n' || i + 1 == clean.size())
            ++lines;
    }
    size_t feeds = 0;
    for (char c : parsed.source)
    {
        if (c == '\r')
            __builtin_trap();
        feeds += c == '\n';
    }
    if (feeds != lines || parsed.source.size() > clean.size() + 1)
        __builtin_trap();
    if (int(parsed.stage) < 0 || int(parsed.stage) > 6)
        __builtin_trap();
    return 0;
}
