/*
 * Links an entry to its owning cache so that destroying the entry removes its slot there; copies
 * take the same owner.
 */
#include <morv/Cache.h>

namespace morv
{

ICacheEntry::ICacheEntry(Cache *owner) : owner_(owner) {}

ICacheEntry::ICacheEntry(const ICacheEntry &other) : owner_(other.owner_) {}

ICacheEntry &ICacheEntry::operator=(const ICacheEntry &other)
{
    owner_ = other.owner_;
    return *this;
}

ICacheEntry::~ICacheEntry()
{
    // A null owner, as set by Cache::Remove or the cache's destructor, skips the notification.
    if (owner_)
        owner_->NotifyDeletion(this);
}

void ICacheEntry::Reload() {}

void ICacheEntry::SetOwner(Cache *owner)
{
    owner_ = owner;
}

StringCacheEntry::StringCacheEntry(const std::string &text, Cache *owner) : ICacheEntry(owner), string_(text) {}

StringCacheEntry::~StringCacheEntry() = default;

} // namespace morv
