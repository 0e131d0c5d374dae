#include "StageDirectives.h"

#include <cstring>

namespace morv
{

namespace
{

const char kDirectivePrefix[] = "#pragma stage ";
const size_t kDirectivePrefixLength = sizeof(kDirectivePrefix) - 1;

bool IsStageNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || c == '_';
}

// Whether the line as a whole is "#pragma stage " followed by one or more of
// [a-z_]; the name goes to name. Matched by hand: the pattern is fixed, and a
// regular expression engine would cost time and stack on long lines.
bool MatchDirective(const char *line, size_t length, std::string &name)
{
    if (length <= kDirectivePrefixLength || std::memcmp(line, kDirectivePrefix, kDirectivePrefixLength) != 0)
        return false;
    for (size_t i = kDirectivePrefixLength; i < length; ++i)
    {
        if (!IsStageNameCharacter(line[i]))
            return false;
    }
    name.assign(line + kDirectivePrefixLength, length - kDirectivePrefixLength);
    return true;
}

} // namespace

gpu::EShaderType StageFromName(const std::string &name)
{
    static const struct
    {
        const char *name;
        gpu::EShaderType type;
    } kStages[] = {
        {"vertex", gpu::EShaderType::Vertex}, {"hull", gpu::EShaderType::Hull},
        {"domain", gpu::EShaderType::Domain}, {"geometry", gpu::EShaderType::Geometry},
        {"pixel", gpu::EShaderType::Pixel},   {"compute", gpu::EShaderType::Compute},
    };
    for (const auto &stage : kStages)
    {
        if (name == stage.name)
            return stage.type;
    }
    return gpu::EShaderType::None;
}

StageTaggedSource ParseStageDirectives(const std::string &text)
{
    std::string clean;
    clean.reserve(text.size() + 1);
    for (char c : text)
    {
        if (c != '\r')
            clean.push_back(c);
    }

    StageTaggedSource result;
    result.source.reserve(clean.size() + 1);
    std::string name;
    size_t start = 0;
    // A last line without a line feed still counts; an empty text has no lines.
    while (start < clean.size())
    {
        size_t end = clean.find('\n', start);
        if (end == std::string::npos)
            end = clean.size();
        const char *line = clean.data() + start;
        const size_t length = end - start;
        if (MatchDirective(line, length, name))
        {
            gpu::EShaderType type = StageFromName(name);
            if (type != gpu::EShaderType::None)
                result.stage = type;
        }
        else
        {
            result.source.append(line, length);
        }
        // Directive lines become empty lines so compiler messages keep the file's line numbers.
        result.source.push_back('\n');
        start = end + 1;
    }
    return result;
}

} // namespace morv
