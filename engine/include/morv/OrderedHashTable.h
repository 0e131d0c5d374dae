#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace morv
{

// 32-bit FNV-1a over the key's bytes.
inline uint32_t HashKey(const char *data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 16777619u;
    }
    return hash;
}

// Hash table from string keys to values whose iteration order is a pure
// function of the insertion sequence: data files number their entries by that
// order, so it must be the same on every build and platform.
//
// Entries live in one list; the entries of a bucket stand next to each other.
// A new key goes in front of its bucket's first entry, or to the end of the
// list when its bucket is empty. Past a load of 1.0 the bucket count grows
// (x8 below 512 buckets, else x2) and the entries are re-placed front to back
// by the same rule. Entries are only removed all at once.
template <typename Value>
class OrderedHashTable
{
public:
    struct Entry
    {
        std::string key;
        Value value;
        uint32_t hash;
    };
    using iterator = typename std::list<Entry>::iterator;
    using const_iterator = typename std::list<Entry>::const_iterator;

    static constexpr size_t kInitialBuckets = 8;

    OrderedHashTable() { ResetBuckets(kInitialBuckets); }

    // The copy starts with the source's bucket count and receives the entries
    // in source order without growing, so each bucket's order is reversed.
    OrderedHashTable(const OrderedHashTable &other)
    {
        ResetBuckets(other.buckets_.size());
        for (const Entry &entry : other.entries_)
        {
            entries_.push_front(entry);
            Place(entries_.begin());
        }
    }

    OrderedHashTable &operator=(const OrderedHashTable &other)
    {
        if (this != &other)
        {
            OrderedHashTable copy(other);
            Swap(copy);
        }
        return *this;
    }

    // The source is left empty with the initial bucket count.
    OrderedHashTable(OrderedHashTable &&other) noexcept : OrderedHashTable() { Swap(other); }

    OrderedHashTable &operator=(OrderedHashTable &&other) noexcept
    {
        if (this != &other)
        {
            OrderedHashTable empty;
            Swap(empty);
            Swap(other);
        }
        return *this;
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    size_t Size() const { return entries_.size(); }
    size_t BucketCount() const { return buckets_.size(); }

    // The entry with exactly this key, or end().
    iterator Find(const std::string &key)
    {
        const uint32_t hash = HashKey(key.data(), key.size());
        const Bucket &bucket = buckets_[hash & (buckets_.size() - 1)];
        if (!bucket.used)
            return entries_.end();
        for (iterator it = bucket.first;; ++it)
        {
            if (it->hash == hash && it->key == key)
                return it;
            if (it == bucket.last)
                return entries_.end();
        }
    }

    const_iterator Find(const std::string &key) const
    {
        return const_cast<OrderedHashTable *>(this)->Find(key);
    }

    // The entry for the key, inserted with a default value when missing;
    // the flag tells whether it was inserted.
    std::pair<iterator, bool> Insert(const std::string &key)
    {
        iterator found = Find(key);
        if (found != entries_.end())
            return {found, false};
        entries_.push_front(Entry{key, Value(), HashKey(key.data(), key.size())});
        iterator entry = entries_.begin();
        Place(entry);
        if (static_cast<float>(entries_.size()) / static_cast<float>(buckets_.size()) > kMaxLoadFactor)
            Grow();
        return {entry, true};
    }

    void Clear()
    {
        entries_.clear();
        ResetBuckets(kInitialBuckets);
    }

    void Swap(OrderedHashTable &other) noexcept
    {
        entries_.swap(other.entries_);
        buckets_.swap(other.buckets_);
    }

private:
    static constexpr float kMaxLoadFactor = 1.0f;

    struct Bucket
    {
        iterator first;
        iterator last;
        bool used = false;
    };

    void ResetBuckets(size_t count)
    {
        buckets_.assign(count, Bucket());
    }

    // Moves the entry at the front of the list to its place: before its
    // bucket's first entry, or to the end when the bucket is empty.
    void Place(iterator entry)
    {
        Bucket &bucket = buckets_[entry->hash & (buckets_.size() - 1)];
        if (bucket.used)
        {
            entries_.splice(bucket.first, entries_, entry);
            bucket.first = entry;
        }
        else
        {
            entries_.splice(entries_.end(), entries_, entry);
            bucket.first = entry;
            bucket.last = entry;
            bucket.used = true;
        }
    }

    void Grow()
    {
        const size_t count = buckets_.size();
        ResetBuckets(count < 512 ? count * 8 : count * 2);
        const iterator lastEntry = std::prev(entries_.end());
        for (;;)
        {
            iterator entry = entries_.begin();
            Place(entry);
            if (entry == lastEntry)
                break;
        }
    }

    std::list<Entry> entries_;
    std::vector<Bucket> buckets_;
};

} // namespace morv
