#pragma once

#include <morv/Export.h>
#include <string>
#include <type_traits>
#include <unordered_map>

#include <morv/Plugin.h>

namespace morv
{

class Cache;
class Pixmap;
namespace gpu
{
class IShader;
}

// The loader plug-in whose objects Get<T> hands out as T. The engine's own
// loaders make one type each; an object one of them made is never handed out
// as another type. Objects of other loaders are handed out unchecked.
template <typename T>
struct CacheLoaderOf
{
    static constexpr const char *id = nullptr;
};
template <>
struct CacheLoaderOf<Pixmap>
{
    static constexpr const char *id = "/loader/png";
};
template <>
struct CacheLoaderOf<gpu::IShader>
{
    static constexpr const char *id = "/loader/glsl";
};

// Base of objects that remove their name from their cache when destroyed.
class MORV_API ICacheEntry
{
public:
    explicit ICacheEntry(Cache *owner = nullptr);
    // Copies the owner; the copy itself is in no cache.
    ICacheEntry(const ICacheEntry &other);
    ICacheEntry &operator=(const ICacheEntry &other);
    // Tells the owner (if any) to forget the name that holds this entry.
    virtual ~ICacheEntry();
    // Does nothing by default; nothing calls it.
    virtual void Reload();

    void SetOwner(Cache *owner);
    Cache *Owner() const { return owner_; }

protected:
    Cache *owner_;
};

// A text resource.
class MORV_API StringCacheEntry : public ICacheEntry
{
public:
    explicit StringCacheEntry(const std::string &text, Cache *owner = nullptr);
    StringCacheEntry(const StringCacheEntry &other) = default;
    StringCacheEntry &operator=(const StringCacheEntry &other) = default;
    ~StringCacheEntry() override;

    const std::string &String() const { return string_; }

private:
    std::string string_;
};

// The instance of a "/loader/..." plug-in: turns files of its kind into objects.
class MORV_API ILoader : public IPlugin
{
public:
    ILoader();
    virtual ~ILoader();
    // Whether this loader takes the resource name.
    virtual bool CanLoad(const std::string &name) = 0;
    // A new object read from the file through the engine's file system, or null.
    // The result is untyped; readers of the name know its type. Does not touch the cache.
    virtual void *Load(const std::string &name) = 0;
    // Reserved; nothing calls it.
    virtual void Unload(const std::string &name, void *object) = 0;
};

// Resources by name (a path below the file system's root), each loaded at most
// once. The cache owns none of the objects it names: they outlive it.
class MORV_API Cache
{
public:
    Cache();
    // Frees the names only; stored objects stay alive and are not told.
    ~Cache();
    // Both caches then name the same objects; entries keep their owner.
    Cache(const Cache &other) = default;
    Cache &operator=(const Cache &other) = default;

    // The name is present, also when it holds null.
    bool Has(const std::string &name) const;
    // Stores the entry under the name unless the name is present. Does not set its owner.
    void Create(const std::string &name, ICacheEntry *entry);
    // Stores a new StringCacheEntry owned by this cache unless the name is present.
    void CreateString(const std::string &name, const std::string &text);
    // The text stored under the name, read once through the file system when
    // absent. Empty when the file cannot be opened or the name holds no text.
    const std::string &LoadString(const std::string &name);
    // Stores what the first "/loader/..." plug-in that takes the name loads
    // (even null), unless the name is present or has no ".".
    void CreateFromFile(const std::string &name);
    // Forgets the name that holds the entry; the entry is not touched.
    void NotifyDeletion(ICacheEntry *entry);
    // Forgets the name, so that the next request reads its file again (a
    // file changed on disk). Returns the object it held, which the caller
    // now owns, or null; a text that this cache stored is deleted instead.
    void *Remove(const std::string &name);

    // The object under the name, loaded through CreateFromFile when absent;
    // null when absent or stored as null, and when one of the engine's own
    // loaders made it as another type than T (see CacheLoaderOf; LoaderOf then
    // names the loader). T must be the type the name's loader produces (or
    // the entry's type for names stored with Create).
    template <typename T>
    T *Get(const std::string &name)
    {
        if (!Has(name))
            CreateFromFile(name);
        if constexpr (std::is_base_of_v<ICacheEntry, T>)
        {
            // Entries stored as ICacheEntry pointers are converted by their real type.
            if (ICacheEntry *entry = LookupEntry(name))
                return dynamic_cast<T *>(entry);
        }
        if (!MadeAs(name, CacheLoaderOf<T>::id))
            return nullptr;
        return static_cast<T *>(Lookup(name));
    }

    // The id of the loader plug-in that made the object under the name
    // ("/loader/png"); empty when the name is absent or was stored otherwise.
    std::string LoaderOf(const std::string &name) const;

private:
    struct Slot
    {
        // The object as stored; entries stored with Create or CreateString
        // are converted to void* from their ICacheEntry pointer.
        void *object;
        // Non-null when the object is a known ICacheEntry.
        ICacheEntry *entry;
        // The loader that made the object ("/loader/png"); empty for entries stored otherwise.
        std::string loader;
    };

    // False when one of the engine's own loaders made the object under the
    // name and it is not loader (null: the type is not checked).
    bool MadeAs(const std::string &name, const char *loader) const;

    // The stored pointer, null when absent.
    void *Lookup(const std::string &name) const;
    // The stored entry when the name holds an ICacheEntry stored as one, else null.
    ICacheEntry *LookupEntry(const std::string &name) const;

    std::unordered_map<std::string, Slot> entries_;
};

} // namespace morv
