/*
 * Stores typed values by key in values_, an OrderedHashTable of TypedValue handles, which Count,
 * List, Groups and Dump walk in its order. Values set with key hashes, as Parse sets them, take
 * their storage from shared ValueBlocks: trivially destructible values go into a byte array and
 * strings into a fixed array of strings. Each value is handed out as a shared_ptr aliasing its
 * block, so a block lives as long as any value in it. Set gives each value its own storage.
 * Storage of the same type is written in place, so handles already returned by Get see the new
 * value.
 */
#include <morv/Configuration.h>

#include <new>
#include <type_traits>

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

// A new block is started when one runs out of bytes or strings; the earlier block stays alive
// through the pointers already handed out.
struct Configuration::ValueBlock
{
    static constexpr size_t kBytes = 1024;
    static constexpr size_t kStrings = 24;
    // Values of trivially destructible types, placed one after the other.
    alignas(16) unsigned char bytes[kBytes];
    size_t usedBytes = 0;
    std::string strings[kStrings];
    size_t usedStrings = 0;
};

Configuration::Configuration() = default;

// Only the handles are copied, and they share storage with the source, so a write in place through
// either configuration is seen by both. block_ is not copied, so the copy's next block-backed
// value starts a new block.
Configuration::Configuration(const Configuration &other) : values_(other.values_) {}

Configuration &Configuration::operator=(const Configuration &other)
{
    values_ = other.values_;
    return *this;
}

template <typename T>
std::shared_ptr<void> Configuration::NewStorage(const T &value)
{
    static_assert(std::is_trivially_destructible<T>::value, "the block never destroys these");
    // Rounds the used bytes up to T's alignment: with 5 bytes used and a 4-byte-aligned float, at
    // becomes 8 and usedBytes then 12.
    size_t at = block_ ? (block_->usedBytes + alignof(T) - 1) / alignof(T) * alignof(T) : 0;
    if (!block_ || at + sizeof(T) > ValueBlock::kBytes)
    {
        block_ = std::make_shared<ValueBlock>();
        at = 0;
    }
    // Constructed in place; no destructor ever runs on it, which the static_assert requires.
    T *stored = new (block_->bytes + at) T(value);
    block_->usedBytes = at + sizeof(T);
    // The aliasing constructor shares ownership of the whole block while pointing at the one
    // value.
    return std::shared_ptr<void>(block_, stored);
}

std::shared_ptr<void> Configuration::NewString(const char *data, size_t size)
{
    // Strings live in the block's own array and are destroyed with the block; after 24 of them a
    // new block starts.
    if (!block_ || block_->usedStrings == ValueBlock::kStrings)
        block_ = std::make_shared<ValueBlock>();
    std::string &stored = block_->strings[block_->usedStrings];
    stored.assign(data, size);
    ++block_->usedStrings;
    return std::shared_ptr<void>(block_, &stored);
}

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
    // An absent key gives an Undefined handle without storage.
    if (found == values_.end())
        return TypedValue();
    return found->value;
}

TypedValue &Configuration::Stored(const std::string &key, const KeyHashes *hashes)
{
    // Insert returns the existing entry for the key, or a new one holding an Undefined handle.
    return (hashes ? values_.Insert(key, *hashes) : values_.Insert(key)).first->value;
}

template <typename T>
void Configuration::SetValue(const std::string &key, const KeyHashes *hashes, TypedValue::Type type, const T &value)
{
    TypedValue &handle = Stored(key, hashes);
    // Storage of the same type is written in place; with another type the entry gets new storage,
    // and handles taken earlier keep the old value and type.
    if (handle.GetDatastore() != nullptr && handle.GetType() == type)
    {
        Assign(*static_cast<T *>(handle.GetDatastore()), value);
        return;
    }
    // The new storage is filled before the entry takes it: a failure leaves
    // the entry as it was (a new one still Undefined). Swapped in, as a copy
    // would count the reference up and down again.
    // Parse, which knows the hashes, takes the storage from blocks; Set makes
    // each value its own.
    TypedValue fresh = [&] {
        if (!hashes)
        {
            TypedValue own(type);
            Assign(*static_cast<T *>(own.GetDatastore()), value);
            return own;
        }
        if constexpr (std::is_same<T, std::string>::value)
            return TypedValue(type, NewString(value.data(), value.size()));
        else
            return TypedValue(type, NewStorage(value));
    }();
    // The old storage leaves with fresh at the end of the call and is freed unless another handle
    // still refers to it.
    handle.Swap(fresh);
}

// Parse sets values through these.
template void Configuration::SetValue(const std::string &, const KeyHashes *, TypedValue::Type, const bool &);
template void Configuration::SetValue(const std::string &, const KeyHashes *, TypedValue::Type, const int &);
template void Configuration::SetValue(const std::string &, const KeyHashes *, TypedValue::Type, const unsigned int &);
template void Configuration::SetValue(const std::string &, const KeyHashes *, TypedValue::Type, const float &);
template void Configuration::SetValue(const std::string &, const KeyHashes *, TypedValue::Type, const glm::vec2 &);
template void Configuration::SetValue(const std::string &, const KeyHashes *, TypedValue::Type, const glm::vec3 &);
template void Configuration::SetValue(const std::string &, const KeyHashes *, TypedValue::Type, const glm::vec4 &);

void Configuration::SetString(const std::string &key, const KeyHashes *hashes, const char *data, size_t size)
{
    TypedValue &handle = Stored(key, hashes);
    if (handle.GetDatastore() != nullptr && handle.GetType() == TypedValue::String)
    {
        static_cast<std::string *>(handle.GetDatastore())->assign(data, size);
        return;
    }
    // Set takes the fresh String storage and fills it afterwards; Parse fills it through
    // NewString.
    TypedValue fresh = hashes ? TypedValue(TypedValue::String, NewString(data, size)) : TypedValue(TypedValue::String);
    if (!hashes)
        static_cast<std::string *>(fresh.GetDatastore())->assign(data, size);
    handle.Swap(fresh);
}

void Configuration::Set(const std::string &key, bool value)
{
    SetValue(key, nullptr, TypedValue::Bool, value);
}
void Configuration::Set(const std::string &key, int value)
{
    SetValue(key, nullptr, TypedValue::Int, value);
}
void Configuration::Set(const std::string &key, unsigned int value)
{
    SetValue(key, nullptr, TypedValue::UInt, value);
}
void Configuration::Set(const std::string &key, float value)
{
    SetValue(key, nullptr, TypedValue::Float, value);
}
void Configuration::Set(const std::string &key, const std::string &value)
{
    SetValue(key, nullptr, TypedValue::String, value);
}
void Configuration::Set(const std::string &key, const glm::vec2 &value)
{
    SetValue(key, nullptr, TypedValue::Vec2, value);
}
void Configuration::Set(const std::string &key, const glm::vec3 &value)
{
    SetValue(key, nullptr, TypedValue::Vec3, value);
}
void Configuration::Set(const std::string &key, const glm::vec4 &value)
{
    SetValue(key, nullptr, TypedValue::Vec4, value);
}

unsigned int Configuration::Count(const std::string &prefix) const
{
    unsigned int count = 0;
    // An empty prefix matches, and counts, every key.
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
        // A group is the text before the first dot of a key that has more after it: "win.size.x"
        // gives "win", "win." gives none, and ".x" gives the empty group.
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
        // Keys without a dot gather under the empty name; keys with a leading dot, such as ".x",
        // join them as "x".
        if (dot == std::string::npos)
            groups.Insert(std::string()).first->value.emplace_back(entry.key, entry.value);
        else
            groups.Insert(entry.key.substr(0, dot)).first->value.emplace_back(entry.key.substr(dot + 1), entry.value);
    }

    // Keys "x" and "win.w" give "x = true\n[win]\n\tw = int(5)\n\n": ungrouped keys first, then
    // each group under its header with tab-indented members, then an empty line.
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
        // The empty group was written first, without a header.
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
