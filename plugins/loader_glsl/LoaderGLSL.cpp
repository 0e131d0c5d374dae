/*
 * Loads stage-tagged GLSL files as shaders. CanLoad accepts names ending in ".glsl". Load opens
 * the file through the engine's filesystem, refuses it when too large, and reads its stage with
 * ParseStageDirectives. It then compiles the remaining text on the engine's graphics device and
 * returns the new shader. A failed compile is logged line by line through CompilerLogLines, and
 * the shader is still returned. Initialize exports the manifest that registers the loader as
 * "/loader/glsl".
 */
#include "LoaderGLSL.h"

#include <memory>

#include <morv/Engine.h>
#include <morv/FileAccess.h>
#include <morv/Gpu.h>
#include <morv/Log.h>
#include <morv/Platform.h>

#include "CompilerLog.h"
#include "StageDirectives.h"

namespace morv
{

LoaderGLSL::~LoaderGLSL() = default;

// By the name's last extension: "overlay.png.glsl" is a shader, "star.glsl.png" none.
bool LoaderGLSL::CanLoad(const std::string &name)
{
    const std::string extension = ".glsl";
    // At least one character must come before the extension, so ".glsl" alone is refused while
    // "a.glsl" (6 characters against 5) matches.
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

void *LoaderGLSL::Load(const std::string &name)
{
    if (!Engine::gFilesystem)
        return nullptr;
    std::unique_ptr<IFile> file(Engine::gFilesystem->Open(name));
    if (!file)
        return nullptr;
    const long size = file->Size();
    // Checked before ReadText, so an oversized file is never read into memory.
    if (size > static_cast<long>(kMaxDataFileBytes))
    {
        LogLine(Severity::Error, "morvloader_glsl") << name << ": " << size << " bytes is more than the "
                                                    << kMaxDataFileBytes << " a shader may have; shader not loaded";
        return nullptr;
    }
    const StageTaggedSource parsed = ParseStageDirectives(file->ReadText());
    // The file is closed before compiling, since only the parsed text is needed from here on.
    file.reset();

    // Compiling without a stage could only fail later, at the pipeline, and far less clearly.
    if (parsed.stage == gpu::EShaderType::None)
    {
        LogLine(Severity::Error, "morvloader_glsl")
            << name
            << ": no \"#pragma stage NAME\" line with a known stage (vertex, hull, domain, geometry, pixel, "
               "compute); shader not loaded";
        return nullptr;
    }
    if (!Engine::gGraphicsDevice)
    {
        LogLine(Severity::Error, "morvloader_glsl")
            << name << ": no graphics device to compile it on (load shaders after the engine's context is created)";
        return nullptr;
    }
    gpu::IShader *shader = Engine::gGraphicsDevice->CreateShader();
    if (!shader)
        return nullptr;
    // parsed.source has exactly one line per file line, so the line numbers in the compile log
    // point into the file itself.
    shader->Compile(parsed.stage, parsed.source);
    if (!shader->IsCompiled())
    {
        // The compiler's own lines, at the file's lines, say it best.
        const std::vector<std::string> lines = CompilerLogLines(name, shader->GetCompileLog());
        for (const std::string &line : lines)
            LogLine(Severity::Error, "morvloader_glsl") << line;
        // A failed compile with an empty log still gets one line, so the failure is never silent.
        if (lines.empty())
            LogLine(Severity::Error, "morvloader_glsl") << name << ": does not compile; drawing with it shows nothing";
    }
    // A shader that failed to compile is returned too; the caller owns it either way.
    return shader;
}

// Nothing is kept per shader, since Load hands each one to the caller.
void LoaderGLSL::Unload(const std::string &, void *) {}

} // namespace morv

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
    return new morv::PluginManifest<morv::LoaderGLSL>("/loader/glsl", "GLSL shader loader", 256);
}
