// A loader plug-in "/loader/" FAKE_LOADER_NAME that takes names containing one
// of the markers in FAKE_LOADER_ACCEPTS (separated by "|") and loads a
// fakes::LoadedObject holding the file's text; null when the file cannot be
// opened. Built with FAKE_LOADER_NO_INSTANCE its manifest gives no instance.

#include <sstream>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Platform.h>

#include "Fakes.h"

namespace
{

using namespace morv;

const std::string kName = FAKE_LOADER_NAME;
const std::string kId = "/loader/" + kName;

class FakeLoader : public ILoader
{
public:
    bool CanLoad(const std::string &name) override
    {
        fakes::Record(kName + ".CanLoad " + name);
        std::istringstream markers(FAKE_LOADER_ACCEPTS);
        for (std::string marker; std::getline(markers, marker, '|');)
        {
            if (name.find(marker) != std::string::npos)
                return true;
        }
        return false;
    }
    void *Load(const std::string &name) override
    {
        fakes::Record(kName + ".Load " + name);
        IFile *file = Engine::gFilesystem ? Engine::gFilesystem->Open(name) : nullptr;
        if (!file)
            return nullptr;
        auto *object = new fakes::LoadedObject{kName, name, file->ReadText()};
        delete file;
        return object;
    }
    void Unload(const std::string &, void *) override {}
};

#ifdef FAKE_LOADER_NO_INSTANCE
FakeLoader *NoInstance()
{
    return nullptr;
}
#endif

} // namespace

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
#ifdef FAKE_LOADER_NO_INSTANCE
    return new morv::PluginManifest<FakeLoader, &NoInstance>(kId.c_str(), "Fake loader", 256);
#else
    return new morv::PluginManifest<FakeLoader>(kId.c_str(), "Fake loader", 256);
#endif
}
