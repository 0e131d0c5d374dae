#pragma once

#include <morv/Export.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <morv/OrderedHashTable.h>
#include <morv/TypedValue.h>

namespace morv
{

// Typed key/value store filled from configuration text.
//
// Iteration order (ListKeys, List, Groups, Dump) depends only on the sequence
// of inserted keys; data files number their entries by it. Handles handed out
// by Get and List refer to the stored values and stay valid after the store is
// emptied or destroyed.
class MORV_API Configuration
{
public:
    // An empty store.
    Configuration();
    // An empty store, then Parse(text, true).
    explicit Configuration(const std::string &text);

    // The copy's handles refer to the same storage as the source's.
    Configuration(const Configuration &other);
    Configuration &operator=(const Configuration &other);
    // The source is left empty.
    Configuration(Configuration &&other) noexcept = default;
    Configuration &operator=(Configuration &&other) noexcept = default;
    ~Configuration() = default;

    // Reads configuration text into the store; with clear, empties it first.
    // Malformed lines are ignored or read as strings, never an error.
    void Parse(const std::string &text, bool clear);

    // True when an entry has exactly this key.
    bool Has(const std::string &key) const;
    // A handle to the stored value, or a new Undefined handle (nothing is
    // inserted) for a missing key.
    TypedValue Get(const std::string &key) const;

    // Stores the value under the key. An entry of the same type is updated in
    // place (earlier handles see the new value); an entry of another type is
    // replaced by a value of the new type.
    void Set(const std::string &key, bool value);
    void Set(const std::string &key, int value);
    void Set(const std::string &key, unsigned int value);
    void Set(const std::string &key, float value);
    void Set(const std::string &key, const std::string &value);
    void Set(const std::string &key, const glm::vec2 &value);
    void Set(const std::string &key, const glm::vec3 &value);
    void Set(const std::string &key, const glm::vec4 &value);

    // Number of entries whose key begins with the prefix ("" matches all).
    unsigned int Count(const std::string &prefix) const;
    // Handles of the entries whose key begins with the prefix, in store order.
    std::vector<TypedValue> List(const std::string &prefix) const;
    // Full keys of the entries whose key begins with the prefix, in store order.
    std::vector<std::string> ListKeys(const std::string &prefix) const;
    // Names before the first "." of keys that have a "." before their end,
    // each once, in the order of a table built like the store's.
    std::vector<std::string> Groups() const;
    // A copy of the table; its handles refer to the stored values.
    std::unordered_map<std::string, TypedValue> Map() const;
    // The store as configuration text, grouped by the part before the first ".".
    std::string Dump() const;

private:
    using KeyHashes = OrderedHashTable<TypedValue>::KeyHashes;

    // The entry for the key; hashes, when given, are the key's.
    TypedValue &Stored(const std::string &key, const KeyHashes *hashes);
    template <typename T>
    void SetValue(const std::string &key, const KeyHashes *hashes, TypedValue::Type type, const T &value);
    // Set of a string value given as bytes, without a temporary string.
    void SetString(const std::string &key, const KeyHashes *hashes, const char *data, size_t size);
    // Stores one assignment of configuration text.
    void SetFromText(const std::string &key, const KeyHashes &hashes, std::string_view value, std::string *tokens);

    // Storage for a new value, made in the block being filled.
    template <typename T>
    std::shared_ptr<void> NewStorage(const T &value);
    std::shared_ptr<void> NewString(const char *data, size_t size);

    OrderedHashTable<TypedValue> values_;
    // Values are made many to an allocation: the block being filled, which
    // lives on as long as any handle refers to a value in it. A copy of the
    // store starts a block of its own.
    struct ValueBlock;
    std::shared_ptr<ValueBlock> block_;
};

// A typed literal of configuration text whose number its type cannot hold as
// written: out of an int's or unsigned int's range (stored clamped or
// wrapped), past the float range (stored as an infinity), or not a finite
// number. Stored files rely on what is stored; this only says so.
struct MORV_API ChangedLiteral
{
    // The line (from 1) and the key as Parse stores it.
    int line = 0;
    std::string key;
    // The value as written ("uint(-1)"), and what it reads as and why, as a
    // phrase ("negative; read as 4294967295").
    std::string written;
    std::string problem;
};

// Every such literal of the text, in line order.
MORV_API std::vector<ChangedLiteral> FindChangedLiterals(const std::string &text);

} // namespace morv
