// The loader plug-in "/loader/scenetest" for tests of the sprite and scene
// code. It takes ".png" names, whose files hold "WIDTH HEIGHT" and give an
// RGBA pixmap of that size whose texel (x, y) is (x, y, 7, 255) modulo 256, or
// "WIDTH HEIGHT RRGGBBAA..." with n hexadecimal colours, which give n equally
// wide vertical bands of those colours; and ".glsl" names, which give a shader
// of the graphics device compiled from the file's text, as a vertex shader
// when the name contains "_vs" and as a pixel shader otherwise.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Pixmap.h>
#include <morv/Platform.h>

namespace
{

using namespace morv;

// Through the engine's file system; from "./data" when the platform has none.
bool ReadFile(const std::string &name, std::string &text)
{
    if (Engine::gFilesystem)
    {
        IFile *file = Engine::gFilesystem->Open(name);
        if (!file)
            return false;
        text = file->ReadText();
        delete file;
        return true;
    }
    std::ifstream in("data/" + name, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

class SceneTestLoader : public ILoader
{
public:
    bool CanLoad(const std::string &name) override
    {
        return name.find(".png") != std::string::npos || name.find(".glsl") != std::string::npos;
    }

    void *Load(const std::string &name) override
    {
        std::string text;
        if (!ReadFile(name, text))
            return nullptr;
        if (name.find(".glsl") != std::string::npos)
        {
            gpu::IShader *shader = Engine::gGraphicsDevice->CreateShader();
            const bool vertex = name.find("_vs") != std::string::npos;
            shader->Compile(vertex ? gpu::EShaderType::Vertex : gpu::EShaderType::Pixel, text);
            return shader;
        }
        unsigned width = 0, height = 0;
        std::istringstream in(text);
        in >> width >> height;
        std::vector<uint32_t> colours;
        for (std::string word; in >> word;)
            colours.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
        auto *pixmap = new Pixmap;
        pixmap->Allocate(4, EPixmapFormat::UInt8, width, height);
        auto *texels = static_cast<unsigned char *>(pixmap->Pixels());
        for (unsigned y = 0; y < height; ++y)
        {
            for (unsigned x = 0; x < width; ++x)
            {
                unsigned char *texel = texels + (size_t(y) * width + x) * 4;
                if (colours.empty())
                {
                    texel[0] = static_cast<unsigned char>(x);
                    texel[1] = static_cast<unsigned char>(y);
                    texel[2] = 7;
                    texel[3] = 255;
                    continue;
                }
                const uint32_t colour = colours[size_t(x) * colours.size() / width];
                for (int channel = 0; channel < 4; ++channel)
                    texel[channel] = static_cast<unsigned char>(colour >> (24 - 8 * channel));
            }
        }
        return pixmap;
    }

    void Unload(const std::string &, void *) override {}
};

ILoader *s_instance = nullptr;

class Manifest : public IPluginManifest
{
public:
    const char *GetId() override { return "/loader/scenetest"; }
    const char *GetDescription() override { return "Scene test loader"; }
    int GetVersion() override { return 256; }
    bool IsEnabled() override { return true; }
    IPlugin *GetInstance() override
    {
        if (!s_instance)
            s_instance = new SceneTestLoader;
        return s_instance;
    }
};

__attribute__((destructor)) void Unloaded()
{
    delete s_instance;
    s_instance = nullptr;

}

} // namespace

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
    return new Manifest;
}
