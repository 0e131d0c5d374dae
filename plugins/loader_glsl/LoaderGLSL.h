#pragma once

#include <string>

#include <morv/Cache.h>
#include <morv/Plugin.h>

namespace morv
{

// Turns stage-tagged GLSL files into shaders compiled by the graphics device.
class LoaderGLSL : public ILoader
{
public:
    ~LoaderGLSL() override;
    // The name ends in ".glsl", case-sensitive: its last extension picks the loader.
    bool CanLoad(const std::string &name) override;
    // A new gpu::IShader compiled from the file for the stage its directive
    // names, owned by the caller; null when the file cannot be opened, names no
    // known stage, or there is no graphics device yet. Compile errors are the
    // device's to report: the shader is returned anyway.
    void *Load(const std::string &name) override;
    // Does nothing.
    void Unload(const std::string &name, void *object) override;
};

} // namespace morv
