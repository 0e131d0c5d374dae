// Uses the engine's public headers (glm comes with them) and, given a
// plug-in directory, loads the plug-ins in it and asks the text loader.
#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/PluginManager.h>

#include <iostream>

int main(int argc, char **argv)
{
    const morv::Configuration demo("tempo = float(120)\nsize = vec2(3, 4)\n");
    std::cout << "tempo " << demo.Get("tempo").ToString() << ", size.y " << demo.Get("size").AsVec2().y << "\n";
    if (argc < 2)
        return 0;

    morv::PluginManager plugins;
    plugins.RegisterAll(argv[1]);
    morv::IPluginManifest *manifest = plugins.Get("/loader/text");
    if (manifest == nullptr)
    {
        std::cout << "no /loader/text in " << argv[1] << "\n";
        return 1;
    }
    auto *loader = static_cast<morv::ILoader *>(manifest->GetInstance());
    std::cout << manifest->GetId() << " \"" << manifest->GetDescription() << "\": notes.txt "
              << (loader->CanLoad("notes.txt") ? "yes" : "no") << ", sky.png "
              << (loader->CanLoad("sky.png") ? "yes" : "no") << ", same instance "
              << (manifest->GetInstance() == loader ? "yes" : "no") << "\n";
    return 0;
}
