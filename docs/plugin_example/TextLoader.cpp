// "/loader/text": a loader plug-in that reads "*.txt" files into text
// entries. The smallest complete plug-in: an instance, a manifest and the
// exported entry point.
#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Platform.h>
#include <morv/Plugin.h>

#include <memory>
#include <string>

namespace
{

// The instance: what the engine uses. Loaders implement ILoader.
class TextLoader : public morv::ILoader
{
public:
    bool CanLoad(const std::string &name) override
    {
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
    }

    // Through the engine's file system, so names are relative to ./data. The
    // caller owns the result; null when the file cannot be opened.
    void *Load(const std::string &name) override
    {
        if (morv::Engine::gFilesystem == nullptr)
            return nullptr;
        std::unique_ptr<morv::IFile> file(morv::Engine::gFilesystem->Open(name));
        if (!file)
            return nullptr;
        return new morv::StringCacheEntry(file->ReadText());
    }

    void Unload(const std::string &, void *) override {}
};

// One instance per library, created on first use and kept until the library
// is unloaded (the engine never deletes a loader).
std::unique_ptr<TextLoader> s_instance_;

// The manifest: the id and description the engine files the plug-in under.
class TextLoaderManifest : public morv::IPluginManifest
{
public:
    const char *GetId() override { return "/loader/text"; }
    const char *GetDescription() override { return "Text file loader"; }
    int GetVersion() override { return 256; }
    bool IsEnabled() override { return true; }
    morv::IPlugin *GetInstance() override
    {
        if (!s_instance_)
            s_instance_ = std::make_unique<TextLoader>();
        return s_instance_.get();
    }
};

} // namespace

// The one exported function: a new manifest, which the engine owns.
MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
    return new TextLoaderManifest;
}
