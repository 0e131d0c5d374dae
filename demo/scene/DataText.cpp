#include "scene/DataText.h"

#include <cstdio>

std::string FindNonTextByte(const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 || (c >= '\t' && c <= '\r'))
            continue;
        char where[64];
        std::snprintf(where, sizeof(where), "byte 0x%02x at offset %zu", c, i);
        return where;
    }
    return std::string();
}
