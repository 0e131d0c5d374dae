/*
 * Shows the loading picture over the whole window while the show loads. The constructor builds a
 * texture from the cached "loader.png", a quad spanning -1 to 1 and a built-in shader pair. Show
 * clears the screen, draws the quad with the texture on unit 0, and presents it. When the picture
 * cannot be loaded, no texture is made and Show only clears and presents.
 */
#include "LoadingScreen.h"

#include "PlayerLog.h"
#include "scene/ShaderAccess.h"

#include <glm/vec4.hpp>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Pixmap.h>
#include <morv/Platform.h>

using namespace morv;
using namespace morv::gpu;

namespace kelvane
{

namespace
{

// The quad's corners already lie in clip space (-1 to 1). vUv maps them to 0..1, e.g. -1 becomes 0
// and 1 becomes 1, then flips v.
const char *const kVertexSource =
    "#version 440 core\n"
    "layout(location = 0) in vec2 attrPosition;out gl_PerVertex { vec4 gl_Position; };out vec2 vUv;"
    "void main() { gl_Position = vec4(attrPosition, 0.0, 1.0); vUv = attrPosition.xy * 0.5 + vec2(0.5); "
    "vUv.y = 1.0 - vUv.y; }";

const char *const kPixelSource = "#version 440 core\n"
                                 "uniform sampler2D loaderTex;in vec2 vUv;layout(location = 0) out vec4 fragColor;"
                                 "void main() { fragColor = texture(loaderTex, vUv); }";

} // namespace

LoadingScreen::LoadingScreen()
{
    IGraphicsDevice *device = Engine::gGraphicsDevice;
    // Without a graphics device nothing is created, and Show returns at once as well.
    if (device == nullptr)
        return;

    Pixmap *picture = Engine::gCache ? Engine::gCache->Get<Pixmap>("loader.png") : nullptr;
    if (picture != nullptr)
    {
        texture_.reset(device->CreateTexture());
        texture_->CreateFromPixmap(picture, false);
        // Stretched with smoothing, the picture's edges would otherwise blend
        // in the opposite edge's texels.
        texture_->SetWrap(ETextureWrap::ClampToEdge, ETextureWrap::ClampToEdge);
    }
    else
    {
        // Tells a missing file apart from one that exists but would not load as a picture.
        const bool present = Engine::gFilesystem && Engine::gFilesystem->Exists("loader.png");
        Log(morv::Severity::Warning) << (present
                                             ? "loading picture \"loader.png\" cannot be loaded (not a PNG, damaged, "
                                               "cut short or too large)"
                                             : "no loading picture \"loader.png\" in the data directory")
                                     << "; loading on a cleared screen";
    }

    quad_ = std::make_unique<Quad>(*device, -1.0f, 1.0f);
    pipeline_ = std::make_unique<BuiltInPipeline>(*device, kVertexSource, kPixelSource);
    // Binds the sampler loaderTex to texture unit 0, the unit Show puts the texture on.
    shader_access::SetIf(shader_access::Variable(pipeline_->PixelShader(), "loaderTex"), 0);
}

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::Show()
{
    IGraphicsDevice *device = Engine::gGraphicsDevice;
    if (device == nullptr)
        return;
    // Transparent black with depth 1; with no texture this cleared screen is all that is
    // presented.
    device->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 0.0f), 1.0f);
    if (texture_ != nullptr)
    {
        device->SetTexture(texture_.get(), 0);
        device->SetShaderPipeline(pipeline_->Pipeline());
        device->DrawIndexed(quad_->Input(), -1);
        // Leaves no pipeline bound for whatever is drawn next.
        device->SetShaderPipeline(nullptr);
    }
    if (Engine::gWindow != nullptr)
        Engine::gWindow->Present();
}

} // namespace kelvane
