#include <morv/Configuration.h>

namespace morv
{

namespace
{

bool HasPrefix(const std::string &key, const std::string &prefix)
{
    return key.size() >= prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
}

template <typename T>
void Assign(T &target, const T &value)
{
    target = value;
}

// Assigning a stored string to itself must leave it as it is.
void Assign(std::string &target, const std::string &value)
{
    if (&target != &value)
        target = value;
}

} // namespace

Configuration::Configuration() = default;

Configuration::Configuration(const std::string &text)
{
    Parse(text, true);
}

bool Configuration::Has(const std::string &key) const
{
    return values_.Find(key) != values_.end();
}

TypedValue Configuration::Get(const std::string &key) const
{
    const auto found = values_.Find(key);
    if (found == values_.end())
        return TypedValue();
    return found->value;
}

template <typename T>
void Configuration::SetValue(const std::string &key, TypedValue::Type type, const T &value)
{
    TypedValue &handle = values_.Insert(key).first->value;
    if (handle.GetDatastore() != nullptr && handle.GetType() == type)
    {
        Assign(*static_cast<T *>(handle.GetDatastore()), value);
        return;
    }
    // The new storage is filled before the entry takes it: a failure leaves
    // the entry as it was (a new one still Undefined).
    TypedValue fresh(type);
    Assign(*static_cast<T *>(fresh.GetDatastore()), value);
    handle = std::move(fresh);
}

void Configuration::SetString(const std::string &key, const char *data, size_t size)
{
    TypedValue &handle = values_.Insert(key).first->value;
    if (handle.GetDatastore() != nullptr && handle.GetType() == TypedValue::String)
    {
        static_cast<std::string *>(handle.GetDatastore())->assign(data, size);
        return;
    }
    TypedValue fresh(TypedValue::String);
    static_cast<std::string *>(fresh.GetDatastore())->assign(data, size);
    handle = std::move(fresh);
}

void Configuration::Set(const std::string &key, bool value) { SetValue(key, TypedValue::Bool, value); }
void Configuration::Set(const std::string &key, int value) { SetValue(key, TypedValue::Int, value); }
void Configuration::Set(const std::string &key, unsigned int value) { SetValue(key, TypedValue::UInt, value); }
void Configuration::Set(const std::string &key, float value) { SetValue(key, TypedValue::Float, value); }
void Configuration::Set(const std::string &key, const std::string &value) { SetValue(key, TypedValue::String, value); }
void Configuration::Set(const std::string &key, const glm::vec2 &value) { SetValue(key, TypedValue::Vec2, value); }
void Configuration::Set(const std::string &key, const glm::vec3 &value) { SetValue(key, TypedValue::Vec3, value); }
void Configuration::Set(const std::string &key, const glm::vec4 &value) { SetValue(key, TypedValue::Vec4, value); }

unsigned int Configuration::Count(const std::string &prefix) const
{
    unsigned int count = 0;
    for (const auto &entry : values_)
        if (HasPrefix(entry.key, prefix))
            ++count;
    return count;
}

std::vector<TypedValue> Configuration::List(const std::string &prefix) const
{
    std::vector<TypedValue> result;
    for (const auto &entry : values_)
        if (HasPrefix(entry.key, prefix))
            result.push_back(entry.value);
    return result;
}

std::vector<std::string> Configuration::ListKeys(const std::string &prefix) const
{
    std::vector<std::string> result;
    for (const auto &entry : values_)
        if (HasPrefix(entry.key, prefix))
            result.push_back(entry.key);
    return result;
}

std::vector<std::string> Configuration::Groups() const
{
    OrderedHashTable<bool> groups;
    for (const auto &entry : values_)
    {
        const size_t dot = entry.key.find('.');
        if (dot != std::string::npos && dot + 1 < entry.key.size())
            groups.Insert(entry.key.substr(0, dot));
    }
    std::vector<std::string> result;
    result.reserve(groups.Size());
    for (const auto &group : groups)
        result.push_back(group.key);
    return result;
}

std::unordered_map<std::string, TypedValue> Configuration::Map() const
{
    std::unordered_map<std::string, TypedValue> result;
    result.reserve(values_.Size());
    for (const auto &entry : values_)
        result.emplace(entry.key, entry.value);
    return result;
}

std::string Configuration::Dump() const
{
    using Members = std::vector<std::pair<std::string, TypedValue>>;
    OrderedHashTable<Members> groups;
    for (const auto &entry : values_)
    {
        const size_t dot = entry.key.find('.');
        if (dot == std::string::npos)
            groups.Insert(std::string()).first->value.emplace_back(entry.key, entry.value);
        else
            groups.Insert(entry.key.substr(0, dot)).first->value.emplace_back(entry.key.substr(dot + 1), entry.value);
    }

    std::string out;
    const auto ungrouped = groups.Find(std::string());
    if (ungrouped != groups.end())
    {
        for (auto &member : ungrouped->value)
        {
            out += member.first;
            out += " = ";
            out += member.second.ToString();
            out += '\n';
        }
    }
    for (auto &group : groups)
    {
        if (group.key.empty())
            continue;
        out += '[';
        out += group.key;
        out += "]\n";
        for (auto &member : group.value)
        {
            out += '\t';
            out += member.first;
            out += " = ";
            out += member.second.ToString();
            out += '\n';
        }
    }
    out += '\n';
    return out;
}

} // namespace morv
