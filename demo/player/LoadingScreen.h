#pragma once

#include "GpuHelpers.h"

#include <memory>

namespace kelvane
{

// The still picture "loader.png" stretched over the window while the
// presentation loads. Its shaders are built in, so it needs no shader file.
class LoadingScreen
{
public:
    // Creates the quad, the shaders and the texture (none when the picture
    // cannot be loaded: the screen then stays cleared).
    LoadingScreen();
    ~LoadingScreen();
    LoadingScreen(const LoadingScreen &) = delete;
    LoadingScreen &operator=(const LoadingScreen &) = delete;

    // Draws the picture and presents it.
    void Show();

private:
    GpuPtr<morv::gpu::ITexture> texture_;
    std::unique_ptr<Quad> quad_;
    std::unique_ptr<BuiltInPipeline> pipeline_;
};

} // namespace kelvane
