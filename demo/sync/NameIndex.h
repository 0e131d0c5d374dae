#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Names to their positions (below 2^32 - 1) in a list of the caller's, for
// lists that only grow and that keep each name themselves: open addressing on the names'
// hashes, at most half full. A lookup reads one place of the index and, when
// the hash matches, the caller's name; nothing is allocated per name.
class NameIndex
{
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    NameIndex() : places_(kInitialPlaces) {}

    // The position stored for the name, or kNone. nameAt(position) gives the
    // caller's name at a position.
    template <typename NameAt>
    size_t Find(std::string_view name, NameAt &&nameAt) const
    {
        const uint32_t hash = Hash(name);
        const size_t mask = places_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask)
        {
            const Place &place = places_[at];
            if (place.position == kEmpty)
                return kNone;
            if (place.hash == hash && std::string_view(nameAt(place.position)) == name)
                return place.position;
        }
    }

    // Asks for the memory that finding the name reads first, for a caller
    // that looks up many names and can ask some ahead.
    void Prefetch(std::string_view name) const
    {
#if defined(__GNUC__)
        __builtin_prefetch(&places_[Hash(name) & (places_.size() - 1)]);
#else
        (void)name;
#endif
    }

    // Room for this many names in all, so that adding up to them cannot fail.
    void Reserve(size_t names)
    {
        size_t size = places_.size();
        while (names * 2 > size)
            size *= 2;
        if (size != places_.size())
            Regrow(size);
    }

    // Stores the position for a name that is not stored yet. Nothing changes
    // when it throws.
    void Add(std::string_view name, size_t position)
    {
        if ((count_ + 1) * 2 > places_.size())
            Regrow(places_.size() * 2);
        Put(Place{Hash(name), static_cast<uint32_t>(position)});
        ++count_;
    }

    void Clear()
    {
        places_.assign(kInitialPlaces, Place());
        count_ = 0;
    }

private:
    static constexpr size_t kInitialPlaces = 16;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    // A stored position and its name's hash, whose low bits chose the place.
    struct Place
    {
        uint32_t hash = 0;
        uint32_t position = kEmpty;
    };

    static uint32_t Hash(std::string_view name)
    {
        const uint64_t hash = std::hash<std::string_view>()(name);
        return static_cast<uint32_t>(hash ^ (hash >> 32));
    }

    void Regrow(size_t size)
    {
        std::vector<Place> grown(size);
        grown.swap(places_);
        for (const Place &place : grown)
            if (place.position != kEmpty)
                Put(place);
    }

    void Put(const Place &place)
    {
        const size_t mask = places_.size() - 1;
        size_t at = place.hash & mask;
        while (places_[at].position != kEmpty)
            at = (at + 1) & mask;
        places_[at] = place;
    }

    std::vector<Place> places_;
    size_t count_ = 0;
};
