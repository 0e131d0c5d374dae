#pragma once

#include <morv/Export.h>
#include <memory>

namespace morv
{

// Common base of every plug-in instance. It carries nothing: an instance
// crosses from a plug-in to the engine as an IPlugin pointer and is converted
// with a static downcast to the interface its id's kind names ("/loader/..." an
// ILoader, "/platform/..." an IPlatform).
class MORV_API IPlugin
{
protected:
    IPlugin() = default;
    // Never deleted through this type: owners delete through the derived interface.
    ~IPlugin() = default;
};

// Describes one plug-in library. Each library's Initialize creates one with new;
// the plug-in manager owns it and deletes it before unloading the library.
class MORV_API IPluginManifest
{
public:
    // The id, "/kind/name"; a constant of the library, valid while it is loaded.
    virtual const char *GetId() = 0;
    // Human-readable name; a constant of the library.
    virtual const char *GetDescription() = 0;
    virtual int GetVersion() = 0;
    virtual bool IsEnabled() = 0;
    // The library's one instance: created on the first call, the same object on
    // every later call; the library never deletes it. May be null.
    virtual IPlugin *GetInstance() = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IPluginManifest() = default;
};

// Type of the one function every plug-in library exports under the plain
// symbol "Initialize": returns a new manifest owned by the caller, or null
// (the library is then named in the log and not registered). With
// MORV_VERBOSE=1 in the environment the engine names each library before it
// loads it, so one that crashes while loading is known.
using PluginEntryPoint = IPluginManifest *(*)();

// The library's one T, created on the first call and deleted when the library
// is unloaded: nothing else deletes a loader, and leak checks stay quiet.
template <typename T>
T *LibraryInstance()
{
    static const std::unique_ptr<T> s_instance_(new T);
    return s_instance_.get();
}

// The manifest every plug-in library can hand out: fixed id, description and
// version, always enabled, and the instance that Instance() returns. With
// hidden visibility each library keeps its own instance.
//   MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
//   { return new morv::PluginManifest<TextLoader>("/loader/text", "Text loader", 1); }
template <typename T, T *(*Instance)() = &LibraryInstance<T>>
class PluginManifest final : public IPluginManifest
{
public:
    // id and description must stay valid while the library is loaded (literals).
    PluginManifest(const char *id, const char *description, int version)
        : id_(id), description_(description), version_(version)
    {}

    const char *GetId() override { return id_; }
    const char *GetDescription() override { return description_; }
    int GetVersion() override { return version_; }
    bool IsEnabled() override { return true; }
    IPlugin *GetInstance() override { return Instance(); }

private:
    const char *id_;
    const char *description_;
    int version_;
};

} // namespace morv

// Put in front of a plug-in's entry point definition:
//   MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize() { return new Manifest; }
#if defined(_WIN32)
#define MORV_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define MORV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
