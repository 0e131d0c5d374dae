/*
 * Checks the types of configuration values and names mistyped ones in the log. NameTypedKeySource
 * records a file's name and text under the words used for it in messages. HasTypedKey then uses
 * that record to point at a file and line when it rejects a value. It falls back to the bare words
 * when no line is found.
 */
#include "scene/TypedKeys.h"

#include "scene/KeyLines.h"

#include <map>
#include <utility>

#include <morv/Log.h>

namespace
{

// Data files by the words that name them in messages: the file's name and text.
std::map<std::string, std::pair<std::string, std::string>> &Sources()
{
    // A function-local static is built on first use, so sources can be named before any other
    // static is ready.
    static std::map<std::string, std::pair<std::string, std::string>> sources;
    return sources;
}

} // namespace

void NameTypedKeySource(const std::string &where, const std::string &fileName, const std::string &text)
{
    Sources()[where] = {fileName, text};
}

std::string TypedKeyForm(morv::TypedValue::Type type)
{
    switch (type)
    {
    case morv::TypedValue::Bool:
        return "true or false";
    case morv::TypedValue::Int:
        return "int(...)";
    case morv::TypedValue::UInt:
        return "uint(...)";
    case morv::TypedValue::Float:
        return "float(...)";
    case morv::TypedValue::Vec2:
        return "vec2(...)";
    case morv::TypedValue::Vec3:
        return "vec3(...)";
    case morv::TypedValue::Vec4:
        return "vec4(...)";
    case morv::TypedValue::String:
        return "a text";
    default:
        return "a value";
    }
}

bool HasTypedKey(const morv::Configuration &config, const std::string &key, morv::TypedValue::Type type,
                 const std::string &where)
{
    if (!config.Has(key))
        return false;
    morv::TypedValue value = config.Get(key);
    const morv::TypedValue::Type found = value.GetType();
    // An integer of either signedness passes for the other: uint(3) satisfies a request for Int.
    const bool integers = (found == morv::TypedValue::Int || found == morv::TypedValue::UInt) &&
                          (type == morv::TypedValue::Int || type == morv::TypedValue::UInt);
    if (found == type || integers)
        return true;
    // Text is quoted so that an empty or spaced string stays visible in the message.
    const std::string written =
        found == morv::TypedValue::String ? "text \"" + value.AsString() + "\"" : value.ToString();
    auto source = Sources().find(where);
    // A line of 0, from an unnamed source or a key not found in its text, selects the message that
    // names the source only by its words.
    const int line = source != Sources().end() ? FindKeyLine(source->second.second, key) : 0;
    if (line > 0)
        morv::LogLine(morv::Severity::Warning, "Kelvane")
            << source->second.first << ":" << line << ": \"" << key << "\" is " << written << ", expected "
            << TypedKeyForm(type) << "; ignored";
    else
        morv::LogLine(morv::Severity::Warning, "Kelvane") << "\"" << key << "\" in " << where << " is " << written
                                                          << ", expected " << TypedKeyForm(type) << "; ignored";
    return false;
}

void WarnChangedLiterals(const std::string &fileName, const std::string &text)
{
    for (const morv::ChangedLiteral &literal : morv::FindChangedLiterals(text))
        morv::LogLine(morv::Severity::Warning, "Kelvane") << fileName << ":" << literal.line << ": \"" << literal.key
                                                          << "\" is " << literal.written << ", " << literal.problem;
}
