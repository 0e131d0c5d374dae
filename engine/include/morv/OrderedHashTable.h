#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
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
// Entries form one list; the entries of a bucket stand next to each other.
// A new key goes in front of its bucket's first entry, or to the end of the
// list when its bucket is empty. Past a load of 1.0 the bucket count grows
// (x8 below 512 buckets, else x2) and the entries are re-placed front to back
// by the same rule. Entries are only removed all at once.
//
// Entries live in fixed chunks and are linked by index, so filling a table
// costs one allocation per chunk instead of one per entry.
template <typename Value>
class OrderedHashTable
{
public:
    struct Entry
    {
        std::string key;
        Value value;
    };

    template <bool Const>
    class Iterator
    {
    public:
        using Table = std::conditional_t<Const, const OrderedHashTable, OrderedHashTable>;
        using Reference = std::conditional_t<Const, const Entry &, Entry &>;
        using Pointer = std::conditional_t<Const, const Entry *, Entry *>;

        Iterator() = default;
        Iterator(Table *table, uint32_t index) : table_(table), index_(index) {}
        // A mutable iterator converts to a const one.
        template <bool Other, typename = std::enable_if_t<Const && !Other>>
        Iterator(const Iterator<Other> &other) : table_(other.table_), index_(other.index_) {}

        Reference operator*() const { return table_->At(index_); }
        Pointer operator->() const { return &table_->At(index_); }
        Iterator &operator++()
        {
            index_ = table_->links_[index_].next;
            return *this;
        }
        bool operator==(const Iterator &other) const { return index_ == other.index_; }
        bool operator!=(const Iterator &other) const { return index_ != other.index_; }

    private:
        friend class OrderedHashTable;
        template <bool>
        friend class Iterator;
        Table *table_ = nullptr;
        uint32_t index_ = kNone;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    static constexpr size_t kInitialBuckets = 8;

    OrderedHashTable() { ResetBuckets(kInitialBuckets); }

    // The copy starts with the source's bucket count and receives the entries
    // in source order without growing, so each bucket's order is reversed.
    OrderedHashTable(const OrderedHashTable &other)
    {
        ResetBuckets(other.buckets_.size());
        chunks_.reserve(other.chunks_.size());
        links_.reserve(other.size_);
        for (uint32_t from = other.head_; from != kNone; from = other.links_[from].next)
        {
            const uint32_t index = AddEntry(other.At(from).key, other.links_[from].hash);
            At(index).value = other.At(from).value;
            Place(index);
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

    iterator begin() { return iterator(this, head_); }
    iterator end() { return iterator(this, kNone); }
    const_iterator begin() const { return const_iterator(this, head_); }
    const_iterator end() const { return const_iterator(this, kNone); }

    size_t Size() const { return size_; }
    size_t BucketCount() const { return buckets_.size(); }

    // The entry with exactly this key, or end().
    iterator Find(const std::string &key) { return iterator(this, FindIndex(key, HashKey(key.data(), key.size()))); }
    const_iterator Find(const std::string &key) const
    {
        return const_iterator(this, FindIndex(key, HashKey(key.data(), key.size())));
    }

    // The entry for the key, inserted with a default value when missing;
    // the flag tells whether it was inserted.
    std::pair<iterator, bool> Insert(const std::string &key)
    {
        const uint32_t hash = HashKey(key.data(), key.size());
        const uint32_t found = FindIndex(key, hash);
        if (found != kNone)
            return {iterator(this, found), false};
        // Everything that can fail is done before the table changes, so a
        // failed insertion leaves the table as it was.
        const bool grows = static_cast<float>(size_ + 1) / static_cast<float>(buckets_.size()) > kMaxLoadFactor;
        std::vector<Bucket> grown;
        if (grows)
            grown.resize(buckets_.size() < 512 ? buckets_.size() * 8 : buckets_.size() * 2);
        const uint32_t index = AddEntry(key, hash);
        Place(index);
        if (grows)
            Regrow(grown);
        return {iterator(this, index), true};
    }

    void Clear()
    {
        chunks_.clear();
        links_.clear();
        size_ = 0;
        head_ = kNone;
        tail_ = kNone;
        // The array never holds fewer than the initial buckets, so this cannot fail.
        buckets_.resize(kInitialBuckets);
        std::fill(buckets_.begin(), buckets_.end(), Bucket());
    }

    void Swap(OrderedHashTable &other) noexcept
    {
        chunks_.swap(other.chunks_);
        links_.swap(other.links_);
        buckets_.swap(other.buckets_);
        std::swap(size_, other.size_);
        std::swap(head_, other.head_);
        std::swap(tail_, other.tail_);
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kChunkSize = 64;
    static constexpr float kMaxLoadFactor = 1.0f;

    // Hash and list links of an entry, kept apart from keys and values so
    // that bucket walks and growth touch a compact array.
    struct Link
    {
        uint32_t hash;
        uint32_t prev;
        uint32_t next;
    };

    struct Bucket
    {
        uint32_t first = kNone;
        uint32_t last = kNone;
    };

    Entry &At(uint32_t index) { return chunks_[index / kChunkSize][index % kChunkSize]; }
    const Entry &At(uint32_t index) const { return chunks_[index / kChunkSize][index % kChunkSize]; }

    void ResetBuckets(size_t count) { buckets_.assign(count, Bucket()); }

    uint32_t FindIndex(const std::string &key, uint32_t hash) const
    {
        const Bucket &bucket = buckets_[hash & (buckets_.size() - 1)];
        if (bucket.first == kNone)
            return kNone;
        for (uint32_t index = bucket.first;; index = links_[index].next)
        {
            if (links_[index].hash == hash && At(index).key == key)
                return index;
            if (index == bucket.last)
                return kNone;
        }
    }

    // Room for one more entry in every array, so that adding it cannot fail.
    void ReserveEntry()
    {
        if (size_ == kNone)
            throw std::length_error("OrderedHashTable: too many entries");
        if (links_.size() == links_.capacity())
            links_.reserve(links_.size() < kChunkSize ? kChunkSize : links_.size() * 2);
        if (size_ % kChunkSize == 0 && chunks_.size() == chunks_.capacity())
            chunks_.reserve(chunks_.empty() ? 4 : chunks_.size() * 2);
    }

    // A new entry, not yet in the list. Nothing changes when it throws.
    uint32_t AddEntry(const std::string &key, uint32_t hash)
    {
        ReserveEntry();
        std::unique_ptr<Entry[]> chunk;
        if (size_ % kChunkSize == 0)
            chunk.reset(new Entry[kChunkSize]);
        std::string copy(key);
        // Nothing below allocates.
        if (chunk)
            chunks_.push_back(std::move(chunk));
        const uint32_t index = size_++;
        At(index).key.swap(copy);
        links_.push_back(Link{hash, kNone, kNone});
        return index;
    }

    void Unlink(uint32_t index)
    {
        Link &entry = links_[index];
        (entry.prev == kNone ? head_ : links_[entry.prev].next) = entry.next;
        (entry.next == kNone ? tail_ : links_[entry.next].prev) = entry.prev;
        entry.prev = kNone;
        entry.next = kNone;
    }

    void LinkBefore(uint32_t index, uint32_t position)
    {
        Link &entry = links_[index];
        Link &after = links_[position];
        entry.next = position;
        entry.prev = after.prev;
        (after.prev == kNone ? head_ : links_[after.prev].next) = index;
        after.prev = index;
    }

    void LinkBack(uint32_t index)
    {
        Link &entry = links_[index];
        entry.prev = tail_;
        entry.next = kNone;
        (tail_ == kNone ? head_ : links_[tail_].next) = index;
        tail_ = index;
    }

    // Puts an unlinked entry before its bucket's first entry, or at the end
    // of the list when the bucket is empty.
    void Place(uint32_t index)
    {
        Bucket &bucket = buckets_[links_[index].hash & (buckets_.size() - 1)];
        if (bucket.first != kNone)
        {
            LinkBefore(index, bucket.first);
            bucket.first = index;
        }
        else
        {
            LinkBack(index);
            bucket.first = index;
            bucket.last = index;
        }
    }

    // Takes the new, empty bucket array and re-places the entries front to
    // back; only entries already re-placed count as members of their buckets.
    // Allocates nothing.
    void Regrow(std::vector<Bucket> &grown) noexcept
    {
        buckets_.swap(grown);
        const uint32_t lastEntry = tail_;
        for (;;)
        {
            const uint32_t index = head_;
            Unlink(index);
            Place(index);
            if (index == lastEntry)
                break;
        }
    }

    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::vector<Link> links_;
    std::vector<Bucket> buckets_;
    uint32_t size_ = 0;
    uint32_t head_ = kNone;
    uint32_t tail_ = kNone;
};

} // namespace morv
