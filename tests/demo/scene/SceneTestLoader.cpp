// The loader plug-in "/loader/scenetest" for tests of the sprite and scene
// code with the fake platform. It takes ".png" names, whose files hold the
// text "WIDTH HEIGHT" and give an RGBA pixmap of that size whose texel (x, y)
// is (x, y, 7, 255) modulo 256, and ".glsl" names, which give a shader of the
// graphics device compiled from the file's text, as a vertex shader when the
// name contains "_vs" and as a pixel shader otherwise.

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

class SceneTestLoader : public ILoader
{
public:
    bool CanLoad(const std::string &name) override
    {
        return name.find(".png") != std::string::npos || name.find(".glsl") != std::string::npos;
    }

    void *Load(const std::string &name) override
    {
        IFile *file = Engine::gFilesystem ? Engine::gFilesystem->Open(name) : nullptr;
        if (!file)
            return nullptr;
        const std::string text = file->ReadText();
        delete file;
        if (name.find(".glsl") != std::string::npos)
        {
            gpu::IShader *shader = Engine::gGraphicsDevice->CreateShader();
            const bool vertex = name.find("_vs") != std::string::npos;
            shader->Compile(vertex ? gpu::EShaderType::Vertex : gpu::EShaderType::Pixel, text);
            return shader;
        }
        // Stands for a file that is there but is no image the loader can read.
        if (text.rfind("broken", 0) == 0)
            return nullptr;
        unsigned width = 0, height = 0;
        std::istringstream(text) >> width >> height;
        auto *pixmap = new Pixmap;
        pixmap->Allocate(4, EPixmapFormat::UInt8, width, height);
        auto *texels = static_cast<unsigned char *>(pixmap->Pixels());
        for (unsigned y = 0; y < height; ++y)
        {
            for (unsigned x = 0; x < width; ++x)
            {
                unsigned char *texel = texels + (size_t(y) * width + x) * 4;
                texel[0] = static_cast<unsigned char>(x);
                texel[1] = static_cast<unsigned char>(y);
                texel[2] = 7;
                texel[3] = 255;
            }
        }
        return pixmap;
    }

    void Unload(const std::string &, void *) override {}
};

} // namespace

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
    return new morv::PluginManifest<SceneTestLoader>("/loader/scenetest", "Scene test loader", 256);
}
