/*
 * Keeps named objects in entries_, each slot holding an untyped object pointer, an optional
 * ICacheEntry and the id of the loader that made it. Text comes from the engine's file system
 * through LoadString; other objects come from the first "/loader/" plug-in that accepts the name,
 * through CreateFromFile. An entry that knows its cache reports its own deletion through
 * NotifyDeletion, which drops its slot. Remove and the destructor clear that link first, so an
 * entry never calls back into a cache that no longer holds it or no longer exists.
 */
#include <morv/Cache.h>

#include <morv/Engine.h>
#include <morv/FileAccess.h>
#include <morv/Log.h>
#include <morv/Platform.h>
#include <morv/PluginManager.h>

namespace morv
{

namespace
{

// A static string, so that LoadString can return a reference that stays valid when a name has no
// text.
const std::string &EmptyText()
{
    static const std::string empty;
    return empty;
}

} // namespace

Cache::Cache() = default;

Cache::~Cache()
{
    // Entries outlive us: make sure they no longer report their deletion here.
    for (auto &named : entries_)
    {
        // Only entries that still point here are unlinked; an entry whose owner was changed to
        // another cache keeps it.
        if (named.second.entry && named.second.entry->Owner() == this)
            named.second.entry->SetOwner(nullptr);
    }
}

bool Cache::Has(const std::string &name) const
{
    return entries_.find(name) != entries_.end();
}

// emplace keeps an existing slot: with a duplicate name the earlier entry stays and the new one is
// not stored.
void Cache::Create(const std::string &name, ICacheEntry *entry)
{
    entries_.emplace(name, Slot{static_cast<void *>(entry), entry, std::string()});
}

void Cache::CreateString(const std::string &name, const std::string &text)
{
    // A name already present keeps its entry; the new entry gets this cache as owner, so deleting
    // it drops its slot.
    if (Has(name))
        return;
    auto *entry = new StringCacheEntry(text, this);
    // The object pointer is the entry's ICacheEntry address, which is what NotifyDeletion compares
    // it with.
    entries_.emplace(name, Slot{static_cast<void *>(static_cast<ICacheEntry *>(entry)), entry, std::string()});
}

const std::string &Cache::LoadString(const std::string &name)
{
    // Only names not yet cached are read, and nothing is read without a file system. A name that
    // cannot be opened gets no slot, so a later call tries again.
    if (!Has(name) && Engine::gFilesystem)
    {
        if (IFile *file = Engine::gFilesystem->Open(name))
        {
            // Refused before it is read: no data file comes near that size.
            const long size = file->Size();
            if (size > static_cast<long>(kMaxDataFileBytes))
            {
                LogLine(Severity::Error, "morv")
                    << "data file \"" << name << "\" is " << size << " bytes, more than the " << kMaxDataFileBytes
                    << " (" << (kMaxDataFileBytes >> 20) << " MiB) a data file may have; not read";
                delete file;
                // The oversized file is stored as empty text, so later calls return it without
                // opening the file again.
                CreateString(name, std::string());
            }
            else
            {
                std::string text = file->ReadText();
                delete file;
                CreateString(name, text);
            }
        }
    }
    auto found = entries_.find(name);
    if (found == entries_.end() || !found->second.entry)
        return EmptyText();
    // A slot made by Create with another kind of entry, or by CreateFromFile with none, reads as
    // empty text.
    auto *text = dynamic_cast<StringCacheEntry *>(found->second.entry);
    return text ? text->String() : EmptyText();
}

void Cache::CreateFromFile(const std::string &name)
{
    // A name without a dot, or one already present, is never handed to a loader.
    if (Has(name) || name.find('.') == std::string::npos || !Engine::gPluginManager)
        return;
    // Loaders are tried in id order; the first one whose CanLoad accepts the name decides, even if
    // its Load returns null.
    for (IPluginManifest *manifest : Engine::gPluginManager->Find("/loader/"))
    {
        IPlugin *instance = manifest->GetInstance();
        if (!instance)
            continue;
        auto *loader = static_cast<ILoader *>(instance);
        if (!loader->CanLoad(name))
            continue;
        void *object = loader->Load(name);
        // A stored null marks the name as tried.
        const char *id = manifest->GetId();
        // No entry is stored, so the cache neither deletes this object nor hears of its deletion.
        entries_.emplace(name, Slot{object, nullptr, id ? id : ""});
        return;
    }
}

void Cache::NotifyDeletion(ICacheEntry *entry)
{
    if (!entry)
        return;
    // A linear search that matches either pointer and erases only the first matching slot.
    for (auto named = entries_.begin(); named != entries_.end(); ++named)
    {
        if (named->second.entry == entry || named->second.object == static_cast<void *>(entry))
        {
            entries_.erase(named);
            return;
        }
    }
}

void *Cache::Remove(const std::string &name)
{
    auto found = entries_.find(name);
    if (found == entries_.end())
        return nullptr;
    // Copied before the erase, which invalidates found.
    const Slot slot = found->second;
    entries_.erase(found);
    // Only a StringCacheEntry owned by this cache is deleted here, and null is returned; every
    // other object goes back to the caller.
    if (slot.entry != nullptr && slot.entry->Owner() == this && dynamic_cast<StringCacheEntry *>(slot.entry))
    {
        // Already forgotten: its destructor must not look for its name again.
        slot.entry->SetOwner(nullptr);
        delete slot.entry;
        return nullptr;
    }
    return slot.object;
}

std::string Cache::LoaderOf(const std::string &name) const
{
    auto found = entries_.find(name);
    return found == entries_.end() ? std::string() : found->second.loader;
}

bool Cache::MadeAs(const std::string &name, const char *loader) const
{
    // True when no loader is named or the name is unknown.
    if (loader == nullptr)
        return true;
    auto found = entries_.find(name);
    if (found == entries_.end())
        return true;
    const std::string &maker = found->second.loader;
    const bool ownLoader = maker == CacheLoaderOf<Pixmap>::id || maker == CacheLoaderOf<gpu::IShader>::id;
    // Only names made by the Pixmap or shader loader must match the given loader; names from any
    // other loader match every loader.
    return !ownLoader || maker == loader;
}

void *Cache::Lookup(const std::string &name) const
{
    auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : found->second.object;
}

ICacheEntry *Cache::LookupEntry(const std::string &name) const
{
    auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : found->second.entry;
}

} // namespace morv
