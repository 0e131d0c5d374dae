#include <morv/Configuration.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "NumberText.h"

namespace morv
{

namespace
{

std::string_view Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiAlnum(char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}

// Splits a typed literal "name(arguments)": a letter, letters and digits up
// to the first "(", and a ")" as the last character.
bool SplitLiteral(std::string_view value, std::string_view &name, std::string_view &arguments)
{
    if (value.size() < 3 || !IsAsciiLetter(value[0]) || value.back() != ')')
        return false;
    size_t open = 1;
    while (open < value.size() && IsAsciiAlnum(value[open]))
        ++open;
    if (open >= value.size() - 1 || value[open] != '(')
        return false;
    name = value.substr(0, open);
    arguments = value.substr(open + 1, value.size() - open - 2);
    return true;
}

// Cuts the argument text at spaces and commas, dropping empty tokens; keeps
// at most `limit` tokens.
size_t Tokenize(std::string_view arguments, std::string *tokens, size_t limit)
{
    size_t count = 0;
    size_t i = 0;
    while (i < arguments.size() && count < limit)
    {
        while (i < arguments.size() && (arguments[i] == ' ' || arguments[i] == ','))
            ++i;
        const size_t begin = i;
        while (i < arguments.size() && arguments[i] != ' ' && arguments[i] != ',')
            ++i;
        if (i > begin)
            tokens[count++].assign(arguments.data() + begin, i - begin);
    }
    return count;
}

void AppendDecimal(std::string &out, uint32_t value)
{
    char digits[10];
    size_t n = 0;
    do
    {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        out += digits[--n];
}

// Walks the text's key lines as the format reads them: sections prefix
// their keys, starred keys and the "[*]" section are numbered, and each
// assignment is handed to onValue(line, fullKey, hash, value), line counted
// from 1, hash the full key's HashKey (built on from the section's, which is
// read once per section).
template <typename OnValue>
void WalkAssignments(const std::string &text, OnValue &&onValue)
{
    std::string section;
    // HashKey of the section and its ".", which start every full key.
    uint32_t sectionHash = kHashKeyStart;
    auto hashSection = [&] {
        sectionHash = HashKey(section.data(), section.size());
        if (!section.empty())
            sectionHash = HashKey(".", 1, sectionHash);
    };
    uint32_t counter = 0;
    std::string lineBuffer;
    std::string fullKey;

    const char *const data = text.data();
    const size_t size = text.size();
    // A UTF-8 byte-order mark, as some editors write, is no part of the first key.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int number = 0;
    for (;;)
    {
        const void *feed = std::memchr(data + pos, '\n', size - pos);
        const size_t end = feed ? static_cast<size_t>(static_cast<const char *>(feed) - data) : size;
        ++number;

        std::string_view line(data + pos, end - pos);
        if (std::memchr(line.data(), '\r', line.size()) != nullptr)
        {
            lineBuffer.clear();
            for (char c : line)
                if (c != '\r')
                    lineBuffer += c;
            line = lineBuffer;
        }
        line = Trim(line);

        if (line.size() >= 2 && line[0] != '#' && line[0] != ';')
        {
            if (line[0] == '[')
            {
                section.assign(line.data() + 1, line.size() - 2);
                hashSection();
            }
            else
            {
                if (section.size() == 1 && section[0] == '*')
                {
                    AppendDecimal(section, counter++);
                    hashSection();
                }

                std::string_view key = line;
                std::string_view value = line;
                const size_t equals = line.find('=');
                if (equals != std::string_view::npos)
                {
                    key = Trim(line.substr(0, equals));
                    value = Trim(line.substr(equals + 1));
                }

                fullKey = section;
                if (!section.empty())
                    fullKey += '.';
                fullKey.append(key.data(), key.size());
                if (!key.empty() && key.back() == '*')
                    AppendDecimal(fullKey, counter++);
                const size_t prefix = section.empty() ? 0 : section.size() + 1;
                onValue(number, fullKey, HashKey(fullKey.data() + prefix, fullKey.size() - prefix, sectionHash), value);
            }
        }

        if (!feed)
            break;
        pos = end + 1;
    }
}

// Why the number read from token cannot be stored as a float as written;
// empty when it can.
std::string FloatProblem(const std::string &token, double number)
{
    if (std::isnan(number))
        return "not a number";
    // "inf" written out, or a number too large even for a double (1e999).
    const bool written = token.find_first_of("iI") != std::string::npos;
    if (std::isinf(number) && written)
        return "an infinity";
    if (std::isinf(NumberToFloat(number)))
        return "past the float range; read as " + std::string(number > 0 ? "inf" : "-inf");
    return std::string();
}

} // namespace

void Configuration::SetFromText(const std::string &fullKey, const KeyHashes &keyHashes, std::string_view value,
                                std::string *tokens)
{
    const KeyHashes *hashes = &keyHashes;
    std::string_view name;
    std::string_view arguments;
    if (value == "true")
        SetValue(fullKey, hashes, TypedValue::Bool, true);
    else if (value == "false")
        SetValue(fullKey, hashes, TypedValue::Bool, false);
    else if (!SplitLiteral(value, name, arguments))
        SetString(fullKey, hashes, value.data(), value.size());
    else if (name == "float")
        SetValue(fullKey, hashes, TypedValue::Float,
                 NumberToFloat(Tokenize(arguments, tokens, 1) ? ReadNumber(tokens[0]) : 0.0));
    else if (name == "int")
        SetValue(fullKey, hashes, TypedValue::Int,
                 NumberToInt(Tokenize(arguments, tokens, 1) ? ReadNumber(tokens[0]) : 0.0));
    else if (name == "uint")
        SetValue(fullKey, hashes, TypedValue::UInt,
                 NumberToUInt(Tokenize(arguments, tokens, 1) ? ReadNumber(tokens[0]) : 0.0));
    else if (name == "string")
    {
        if (Tokenize(arguments, tokens, 1))
            SetString(fullKey, hashes, tokens[0].data(), tokens[0].size());
        else
            SetString(fullKey, hashes, "", 0);
    }
    else if (name.size() == 4 && name.substr(0, 3) == "vec" && name[3] >= '2' && name[3] <= '4')
    {
        const size_t wanted = static_cast<size_t>(name[3] - '0');
        float components[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const size_t found = Tokenize(arguments, tokens, wanted);
        for (size_t i = 0; i < found; ++i)
            components[i] = NumberToFloat(ReadNumber(tokens[i]));
        if (wanted == 2)
            SetValue(fullKey, hashes, TypedValue::Vec2, glm::vec2(components[0], components[1]));
        else if (wanted == 3)
            SetValue(fullKey, hashes, TypedValue::Vec3, glm::vec3(components[0], components[1], components[2]));
        else
            SetValue(fullKey, hashes, TypedValue::Vec4,
                     glm::vec4(components[0], components[1], components[2], components[3]));
    }
    // Any other type name stores nothing.
}

void Configuration::Parse(const std::string &text, bool clear)
{
    if (clear)
        values_.Clear();

    // A large text's keys scatter over tables larger than the caches. Each
    // assignment waits in a short queue while the table memory it will touch
    // is fetched, and is stored in text order when it leaves the queue.
    struct Pending
    {
        std::string key;
        KeyHashes hashes;
        std::string value;
    };
    constexpr size_t kQueued = 8;
    Pending queue[kQueued];
    size_t first = 0;
    size_t count = 0;
    std::string tokens[4];
    // A failure to store a line leaves the lines after it out; one while the
    // text is read, the lines queued before it are stored all the same.
    bool storing = false;
    auto storeFirst = [&] {
        const Pending &pending = queue[first];
        first = (first + 1) % kQueued;
        --count;
        storing = true;
        SetFromText(pending.key, pending.hashes, pending.value, tokens);
        storing = false;
    };
    try
    {
        WalkAssignments(text, [&](int, const std::string &fullKey, uint32_t hash, std::string_view value) {
            if (count == kQueued)
                storeFirst();
            Pending &pending = queue[(first + count) % kQueued];
            pending.key = fullKey;
            pending.value.assign(value.data(), value.size());
            pending.hashes = OrderedHashTable<TypedValue>::Hashes(pending.key, hash);
            ++count;
            values_.Prefetch(pending.hashes);
            // The one that came half a queue earlier has its bucket by now.
            if (count > kQueued / 2)
                values_.PrefetchPlace(queue[(first + count - 1 - kQueued / 2) % kQueued].hashes);
        });
    }
    catch (...)
    {
        // A further failure ends this, and is the one reported.
        while (!storing && count > 0)
            storeFirst();
        throw;
    }
    while (count > 0)
        storeFirst();
}

std::vector<ChangedLiteral> FindChangedLiterals(const std::string &text)
{
    std::vector<ChangedLiteral> found;
    std::string tokens[4];
    WalkAssignments(text, [&](int line, const std::string &fullKey, uint32_t, std::string_view value) {
        std::string_view name;
        std::string_view arguments;
        if (!SplitLiteral(value, name, arguments))
            return;
        std::string problem;
        if (name == "float" && Tokenize(arguments, tokens, 1))
            problem = FloatProblem(tokens[0], ReadNumber(tokens[0]));
        else if (name == "int" && Tokenize(arguments, tokens, 1))
        {
            const double number = ReadNumber(tokens[0]);
            if (std::isnan(number))
                problem = "not a number; read as 0";
            else if (number >= 2147483648.0 || number < -2147483648.0)
                problem = "past an int's range; read as " + std::to_string(NumberToInt(number));
        }
        else if (name == "uint" && Tokenize(arguments, tokens, 1))
        {
            const double number = ReadNumber(tokens[0]);
            if (std::isnan(number))
                problem = "not a number; read as 0";
            else if (number <= -1.0)
                problem = "negative; read as " + std::to_string(NumberToUInt(number));
            else if (number >= 4294967296.0)
                problem = "past an unsigned int's range; read as " + std::to_string(NumberToUInt(number));
        }
        else if (name.size() == 4 && name.substr(0, 3) == "vec" && name[3] >= '2' && name[3] <= '4')
        {
            const size_t count = Tokenize(arguments, tokens, static_cast<size_t>(name[3] - '0'));
            for (size_t i = 0; i < count && problem.empty(); ++i)
            {
                const std::string component = FloatProblem(tokens[i], ReadNumber(tokens[i]));
                if (!component.empty())
                    problem = "component " + std::to_string(i + 1) + " is " + component;
            }
        }
        if (!problem.empty())
            found.push_back(ChangedLiteral{line, fullKey, std::string(value), problem});
    });
    return found;
}

} // namespace morv
