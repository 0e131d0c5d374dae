#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

namespace morv
{

constexpr uint32_t kHashKeyStart = 2166136261u;

// 32-bit FNV-1a over the key's bytes. Given the hash of a prefix as start,
// it goes on over the rest: HashKey(b, m, HashKey(a, n)) is the hash of a
// followed by b.
inline uint32_t HashKey(const char *data, size_t size, uint32_t hash = kHashKeyStart)
{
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
// Entries live in chunks and are linked by index, so filling a table costs
// one allocation per chunk instead of one per entry.
//
// FNV-1a reads a byte at a time, so lookups go through an index of their own:
// open addressing on a hash that reads eight bytes at a time. The buckets only
// decide the order.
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
        Iterator(const Iterator<Other> &other) : table_(other.table_), index_(other.index_)
        {}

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
        ResetBuckets(other.buckets_.size(), other.size_);
        chunks_.reserve(other.chunks_.size());
        links_.reserve(other.size_);
        for (uint32_t from = other.head_; from != kNone; from = other.links_[from].next)
        {
            const uint32_t index = AddEntry(other.At(from).key, other.links_[from].hash);
            At(index).value = other.At(from).value;
            Place(index);
            AddSlot(QuickHash(At(index).key.data(), At(index).key.size()), index);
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
    iterator Find(const std::string &key) { return iterator(this, FindIndex(key, QuickHash(key.data(), key.size()))); }
    const_iterator Find(const std::string &key) const
    {
        return const_iterator(this, FindIndex(key, QuickHash(key.data(), key.size())));
    }

    // The entry for the key, inserted with a default value when missing;
    // the flag tells whether it was inserted.
    std::pair<iterator, bool> Insert(const std::string &key)
    {
        return InsertHashed(key, nullptr, QuickHash(key.data(), key.size()));
    }

    // Both hashes of a key: HashKey, which decides the order, and the one
    // lookups use.
    struct KeyHashes
    {
        uint32_t hash;
        uint32_t lookup;
    };

    // The hashes of a key whose HashKey the caller knows (built on from the
    // hash of a prefix that many keys share); it must be HashKey(key).
    static KeyHashes Hashes(const std::string &key, uint32_t hash)
    {
        return KeyHashes{hash, QuickHash(key.data(), key.size())};
    }

    // Insert of a key whose hashes are known.
    std::pair<iterator, bool> Insert(const std::string &key, const KeyHashes &hashes)
    {
        return InsertHashed(key, &hashes.hash, hashes.lookup);
    }

    // Asks for the memory that inserting a key reads first (its place in the
    // index and its bucket), so that a caller inserting many keys can fetch
    // one while it reads the next.
    void Prefetch(const KeyHashes &hashes) const
    {
#if defined(__GNUC__)
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hashes.lookup & (slots_.size() - 1)]);
        __builtin_prefetch(&buckets_[hashes.hash & (buckets_.size() - 1)]);
#else
        (void)hashes;
#endif
    }

    // The step after: the link of the bucket's first entry, which a new key
    // is placed before. Best asked once the bucket has arrived.
    void PrefetchPlace(const KeyHashes &hashes) const
    {
#if defined(__GNUC__)
        const uint32_t first = buckets_[hashes.hash & (buckets_.size() - 1)].first;
        if (first != kNone)
            __builtin_prefetch(&links_[first]);
#else
        (void)hashes;
#endif
    }

    void Clear()
    {
        // The bucket array is never smaller than its initial size, so this
        // cannot fail.
        slots_.clear();
        chunks_.clear();
        links_.clear();
        size_ = 0;
        head_ = kNone;
        tail_ = kNone;
        buckets_.resize(kInitialBuckets);
        std::fill(buckets_.begin(), buckets_.end(), Bucket());
    }

    void Swap(OrderedHashTable &other) noexcept
    {
        chunks_.swap(other.chunks_);
        links_.swap(other.links_);
        buckets_.swap(other.buckets_);
        slots_.swap(other.slots_);
        std::swap(size_, other.size_);
        std::swap(head_, other.head_);
        std::swap(tail_, other.tail_);
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kChunkSize = 64;
    static constexpr float kMaxLoadFactor = 1.0f;
    static constexpr size_t kInitialSlots = 16;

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

    // A place of the lookup index: an entry and its QuickHash, or kNone.
    struct Slot
    {
        uint32_t quick = 0;
        uint32_t index = kNone;
    };

    static uint64_t Load64(const char *data)
    {
        uint64_t word;
        std::memcpy(&word, data, sizeof(word));
        return word;
    }

    static uint32_t Load32(const char *data)
    {
        uint32_t word;
        std::memcpy(&word, data, sizeof(word));
        return word;
    }

    static uint64_t Mix(uint64_t hash, uint64_t word)
    {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        return hash ^ (hash >> 32);
    }

    // The lookup index's hash: eight bytes at a time, the last word read
    // ending at the key's end (overlapping the one before), the size mixed in
    // first so that the overlap cannot make two keys alike.
    static uint32_t QuickHash(const char *data, size_t size)
    {
        uint64_t hash = Mix(0x243F6A8885A308D3ull, size);
        if (size > 8)
        {
            size_t at = 0;
            for (; at + 8 < size; at += 8)
                hash = Mix(hash, Load64(data + at));
            hash = Mix(hash, Load64(data + size - 8));
        }
        else if (size >= 4)
            hash = Mix(hash, Load32(data) | static_cast<uint64_t>(Load32(data + size - 4)) << 32);
        else if (size > 0)
            hash = Mix(hash, static_cast<unsigned char>(data[0]) |
                                 static_cast<unsigned>(static_cast<unsigned char>(data[size / 2])) << 8 |
                                 static_cast<unsigned>(static_cast<unsigned char>(data[size - 1])) << 16);
        hash *= 0xBF58476D1CE4E5B9ull;
        return static_cast<uint32_t>(hash >> 32);
    }

    // Insert with the key's QuickHash, and its HashKey when known.
    std::pair<iterator, bool> InsertHashed(const std::string &key, const uint32_t *knownHash, uint32_t quick)
    {
        const uint32_t found = FindIndex(key, quick);
        if (found != kNone)
            return {iterator(this, found), false};
        const uint32_t hash = knownHash ? *knownHash : HashKey(key.data(), key.size());
        // Everything that can fail is done before the table changes, so a
        // failed insertion leaves the table as it was.
        const bool grows = static_cast<float>(size_ + 1) / static_cast<float>(buckets_.size()) > kMaxLoadFactor;
        std::vector<Bucket> grown;
        if (grows)
            grown.resize(buckets_.size() < 512 ? buckets_.size() * 8 : buckets_.size() * 2);
        // The index stays at most half full.
        std::vector<Slot> slots;
        if ((static_cast<size_t>(size_) + 1) * 2 > slots_.size())
            slots.resize(slots_.empty() ? kInitialSlots : slots_.size() * 2);
        const uint32_t index = AddEntry(key, hash);
        Place(index);
        if (grows)
            Regrow(grown);
        if (!slots.empty())
            Reindex(slots);
        AddSlot(quick, index);
        return {iterator(this, index), true};
    }

    // The first entries live in smaller chunks (8, 8, 16 and 32 entries),
    // so that the many small tables of a large show stay small; from entry
    // 64 on, every chunk holds kChunkSize.
    static constexpr uint32_t kSmallChunks = 4;

    static bool StartsChunk(uint32_t index)
    {
        return index >= kChunkSize ? index % kChunkSize == 0 : (index == 0 || index == 8 || index == 16 || index == 32);
    }

    static uint32_t ChunkSizeFrom(uint32_t index)
    {
        return index >= kChunkSize ? kChunkSize : (index < 16 ? 8 : index);
    }

    Entry &At(uint32_t index)
    {
        return const_cast<Entry &>(static_cast<const OrderedHashTable &>(*this).At(index));
    }
    const Entry &At(uint32_t index) const
    {
        if (index >= kChunkSize)
            return chunks_[kSmallChunks - 1 + index / kChunkSize][index % kChunkSize];
        if (index < 8)
            return chunks_[0][index];
        if (index < 16)
            return chunks_[1][index - 8];
        if (index < 32)
            return chunks_[2][index - 16];
        return chunks_[3][index - 32];
    }

    // Buckets for a table of at most count entries, and the lookup index
    // for them; an empty table has no index yet.
    void ResetBuckets(size_t count, size_t entries = 0)
    {
        buckets_.assign(count, Bucket());
        slots_.clear();
        if (entries == 0)
            return;
        size_t slots = kInitialSlots;
        while (slots < entries * 2)
            slots *= 2;
        slots_.assign(slots, Slot());
    }

    uint32_t FindIndex(const std::string &key, uint32_t quick) const
    {
        if (slots_.empty())
            return kNone;
        const size_t mask = slots_.size() - 1;
        for (size_t at = quick & mask;; at = (at + 1) & mask)
        {
            const Slot &slot = slots_[at];
            if (slot.index == kNone)
                return kNone;
            if (slot.quick == quick)
            {
                const std::string &stored = At(slot.index).key;
                if (stored.size() == key.size() && std::memcmp(stored.data(), key.data(), key.size()) == 0)
                    return slot.index;
            }
        }
    }

    // Puts an entry into the lookup index, which has room for it.
    void AddSlot(uint32_t quick, uint32_t index) noexcept
    {
        const size_t mask = slots_.size() - 1;
        size_t at = quick & mask;
        while (slots_[at].index != kNone)
            at = (at + 1) & mask;
        slots_[at] = Slot{quick, index};
    }

    // Takes the new, empty and larger index and puts every entry into it.
    void Reindex(std::vector<Slot> &grown) noexcept
    {
        slots_.swap(grown);
        for (const Slot &slot : grown)
            if (slot.index != kNone)
                AddSlot(slot.quick, slot.index);
    }

    // Room for one more entry in every array, so that adding it cannot fail.
    void ReserveEntry()
    {
        if (size_ == kNone)
            throw std::length_error("OrderedHashTable: too many entries");
        if (links_.size() == links_.capacity())
            links_.reserve(links_.size() < 8 ? 8 : links_.size() * 2);
        if (StartsChunk(size_) && chunks_.size() == chunks_.capacity())
            chunks_.reserve(chunks_.empty() ? 4 : chunks_.size() * 2);
    }

    // A new entry, not yet in the list. Nothing changes when it throws.
    uint32_t AddEntry(const std::string &key, uint32_t hash)
    {
        ReserveEntry();
        std::unique_ptr<Entry[]> chunk;
        if (StartsChunk(size_))
            chunk.reset(new Entry[ChunkSizeFrom(size_)]);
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
        // Entries not yet re-placed keep their links, so a second walk some
        // entries ahead can ask for the memory that re-placing them reads.
        uint32_t ahead = head_;
        for (int i = 0; i < kRegrowAhead && ahead != kNone; ++i)
            ahead = FetchAhead(ahead);
        for (;;)
        {
            const uint32_t index = head_;
            if (ahead != kNone && index != lastEntry)
                ahead = FetchAhead(ahead);
            Unlink(index);
            Place(index);
            if (index == lastEntry)
                break;
        }
    }

    static constexpr int kRegrowAhead = 8;

    // Asks for the bucket of an entry waiting to be re-placed and the link of
    // that bucket's first entry; the entry after it in the list.
    uint32_t FetchAhead(uint32_t index) const noexcept
    {
#if defined(__GNUC__)
        const Bucket &bucket = buckets_[links_[index].hash & (buckets_.size() - 1)];
        __builtin_prefetch(&bucket);
#endif
        return links_[index].next;
    }

    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::vector<Link> links_;
    std::vector<Bucket> buckets_;
    // Lookup index, a power of two in size and at most half full; empty
    // while the table is.
    std::vector<Slot> slots_;
    uint32_t size_ = 0;
    uint32_t head_ = kNone;
    uint32_t tail_ = kNone;
};

} // namespace morv
