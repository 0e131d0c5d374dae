/*
 * Carries out the device interface on OpenGL 4.4. Initialize must run first, with the context
 * current: it loads the entry points, turns on debug output, creates the empty vertex array and
 * reads the texture size limit. The Create methods return this plugin's own classes, which the
 * setters and draw calls later recover with static_cast, so every object passed in must come from
 * this device. The blend and depth setters compare each field against the shadowed values and call
 * OpenGL only for fields that differ. Each draw binds its vertex array and unbinds it afterwards.
 */
#include "GraphicsDevice.h"

#include "Buffer.h"
#include "DebugOutput.h"
#include "Gl.h"
#include "RenderTarget.h"
#include "Shader.h"
#include "ShaderPipeline.h"
#include "Texture.h"
#include "VertexInput.h"

namespace morv
{
namespace gl44
{

namespace
{

// Maps each blend factor of the interface onto the matching OpenGL factor; a value outside the
// enumeration gives GL_ZERO.
GLenum BlendFactor(gpu::EBlendFactor factor)
{
    switch (factor)
    {
    case gpu::EBlendFactor::Zero:
        return GL_ZERO;
    case gpu::EBlendFactor::One:
        return GL_ONE;
    case gpu::EBlendFactor::SrcColor:
        return GL_SRC_COLOR;
    case gpu::EBlendFactor::OneMinusSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case gpu::EBlendFactor::DstColor:
        return GL_DST_COLOR;
    case gpu::EBlendFactor::OneMinusDstColor:
        return GL_ONE_MINUS_DST_COLOR;
    case gpu::EBlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case gpu::EBlendFactor::OneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case gpu::EBlendFactor::DstAlpha:
        return GL_DST_ALPHA;
    case gpu::EBlendFactor::OneMinusDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ZERO;
}

// Values outside the enumeration give 0, which OpenGL rejects with its own error.
GLenum CompareFunction(gpu::ECompareFunction function)
{
    switch (function)
    {
    case gpu::ECompareFunction::Never:
        return GL_NEVER;
    case gpu::ECompareFunction::Less:
        return GL_LESS;
    case gpu::ECompareFunction::Equal:
        return GL_EQUAL;
    case gpu::ECompareFunction::LessEqual:
        return GL_LEQUAL;
    case gpu::ECompareFunction::Greater:
        return GL_GREATER;
    case gpu::ECompareFunction::GreaterEqual:
        return GL_GEQUAL;
    case gpu::ECompareFunction::NotEqual:
        return GL_NOTEQUAL;
    case gpu::ECompareFunction::Always:
        return GL_ALWAYS;
    }
    return 0;
}

// The draw-buffer list handed to glDrawBuffers. A target's colour count takes the first entries,
// so at most eight colour outputs are enabled.
const GLenum kColorAttachments[] = {
    GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
    GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7,
};

GLsizei ResolveCount(const VertexInput *input, int count)
{
    // A count of -1 means the whole index list of the vertex input; any other count is passed
    // through unchanged, so 6 draws six indices.
    return count == -1 ? input->IndexCount() : count;
}

} // namespace

GraphicsDevice::~GraphicsDevice()
{
    // Nothing was created when Initialize failed, and no OpenGL call may be made without a current
    // context, so debug output is also left alone in either case.
    if (emptyVertexArray_ && ContextIsCurrent())
    {
        glDeleteVertexArrays(1, &emptyVertexArray_);
        DisableDebugOutput();
    }
}

bool GraphicsDevice::Initialize(std::string &problem)
{
    int version = gladLoadGL(glfwGetProcAddress);
    // The version is packed as major*100+minor, so 4.6 gives 406 and passes, and 4.3 gives 403 and
    // fails.
    bool loaded = version != 0 && GLAD_VERSION_MAJOR(version) * 100 + GLAD_VERSION_MINOR(version) >= 404 &&
                  GLAD_GL_ARB_direct_state_access;
    if (!loaded)
        problem = "could not load OpenGL 4.4 with GL_ARB_direct_state_access for the current context";
    else
    {
        EnableDebugOutput();
        glCreateVertexArrays(1, &emptyVertexArray_);
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        // A non-positive answer is stored as 0.
        maxTextureSize_ = maxSize > 0 ? static_cast<unsigned>(maxSize) : 0u;
    }

    // OpenGL's own initial state, so shadow and context agree without a call.
    blendEnabled_ = false;
    blendSource_ = gpu::EBlendFactor::One;
    blendDestination_ = gpu::EBlendFactor::Zero;
    depthTestEnabled_ = false;
    depthWriteEnabled_ = true;
    depthFunction_ = gpu::ECompareFunction::Less;
    return loaded;
}

unsigned GraphicsDevice::MaxTextureSize()
{
    return maxTextureSize_;
}

gpu::IBuffer *GraphicsDevice::CreateBuffer()
{
    return new Buffer;
}

gpu::IRenderTarget *GraphicsDevice::CreateRenderTarget()
{
    return new RenderTarget;
}

gpu::IShader *GraphicsDevice::CreateShader()
{
    return new Shader;
}

gpu::IShaderPipeline *GraphicsDevice::CreateShaderPipeline()
{
    return new ShaderPipeline;
}

gpu::ITexture *GraphicsDevice::CreateTexture()
{
    return new Texture;
}

gpu::IVertexInput *GraphicsDevice::CreateVertexInput()
{
    return new VertexInput;
}

bool GraphicsDevice::ReservedQuery()
{
    return true;
}

void GraphicsDevice::ReservedAction() {}

void GraphicsDevice::SetBlendState(const gpu::BlendState &state)
{
    // Each field is sent to OpenGL only when it differs from the shadow. The shadow is updated
    // afterwards, so the next call compares against what OpenGL now holds.
    if (state.enabled != blendEnabled_)
    {
        if (state.enabled)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        blendEnabled_ = state.enabled;
    }
    if (state.source != blendSource_ || state.destination != blendDestination_)
    {
        // Source and destination go out in one call, so a change to either one resends both.
        glBlendFunc(BlendFactor(state.source), BlendFactor(state.destination));
        blendSource_ = state.source;
        blendDestination_ = state.destination;
    }
}

void GraphicsDevice::SetDepthState(const gpu::DepthState &state)
{
    if (state.testEnabled != depthTestEnabled_)
    {
        if (state.testEnabled)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        depthTestEnabled_ = state.testEnabled;
    }
    if (state.writeEnabled != depthWriteEnabled_)
    {
        glDepthMask(state.writeEnabled ? GL_TRUE : GL_FALSE);
        depthWriteEnabled_ = state.writeEnabled;
    }
    if (state.function != depthFunction_)
    {
        // CompareFunction turns an unknown value into 0, and the shadow still records the
        // requested function.
        glDepthFunc(CompareFunction(state.function));
        depthFunction_ = state.function;
    }
}

void GraphicsDevice::SetReservedStateA(void *) {}

void GraphicsDevice::SetReservedStateB(void *) {}

void GraphicsDevice::SetRenderTarget(gpu::IRenderTarget *target)
{
    if (target)
    {
        auto *renderTarget = static_cast<RenderTarget *>(target);
        glBindFramebuffer(GL_FRAMEBUFFER, renderTarget->Framebuffer());
        // A target with two colour attachments enables GL_COLOR_ATTACHMENT0 and
        // GL_COLOR_ATTACHMENT1; a target with none passes an empty list.
        glDrawBuffers(GLsizei(renderTarget->ColorCount()), kColorAttachments);
        return;
    }
    // GL_BACK names a buffer of the window only: unbind the target first.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
}

void GraphicsDevice::Clear(const glm::vec4 &color, float depth)
{
    glClearColor(color.r, color.g, color.b, color.a);
    glClearDepth(double(depth));
    // Clears the colour and depth of whichever framebuffer SetRenderTarget bound last; the clear
    // values are set again on every call.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GraphicsDevice::SetShaderPipeline(gpu::IShaderPipeline *pipeline)
{
    // A null pipeline unbinds any pipeline.
    glBindProgramPipeline(pipeline ? static_cast<ShaderPipeline *>(pipeline)->Name() : 0);
}

void GraphicsDevice::SetTexture(gpu::ITexture *texture, unsigned unit)
{
    // A null texture unbinds the unit.
    glBindTextureUnit(unit, texture ? static_cast<Texture *>(texture)->Name() : 0);
}

void GraphicsDevice::Draw(gpu::IVertexInput *input, int vertexCount)
{
    if (!input)
    {
        // Without a vertex input, vertexCount vertices are drawn as triangles with no vertex
        // attributes fed to them.
        glBindVertexArray(emptyVertexArray_);
        glDrawArrays(GL_TRIANGLES, 0, vertexCount);
        glBindVertexArray(0);
        return;
    }
    auto *vertexInput = static_cast<VertexInput *>(input);
    glBindVertexArray(vertexInput->Name());
    glDrawArrays(vertexInput->Mode(), 0, vertexCount);
    glBindVertexArray(0);
}

void GraphicsDevice::DrawIndexed(gpu::IVertexInput *input, int indexCount)
{
    // Unlike Draw, this method has no path for a null input: indexed draws need the input's vertex
    // array and its element buffer.
    auto *vertexInput = static_cast<VertexInput *>(input);
    glBindVertexArray(vertexInput->Name());
    // Indices are read as 32-bit unsigned integers from the start of the element buffer of the
    // bound vertex array.
    glDrawElements(vertexInput->Mode(), ResolveCount(vertexInput, indexCount), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

void GraphicsDevice::DrawInstanced(gpu::IVertexInput *input, int instanceCount, int vertexCount)
{
    if (!input)
    {
        glBindVertexArray(emptyVertexArray_);
        glDrawArraysInstanced(GL_TRIANGLES, 0, vertexCount, instanceCount);
        glBindVertexArray(0);
        return;
    }
    auto *vertexInput = static_cast<VertexInput *>(input);
    glBindVertexArray(vertexInput->Name());
    // The mode comes from the vertex input; only the null-input path fixes it to triangles.
    glDrawArraysInstanced(vertexInput->Mode(), 0, vertexCount, instanceCount);
    glBindVertexArray(0);
}

void GraphicsDevice::DrawIndexedInstanced(gpu::IVertexInput *input, int instanceCount, int indexCount)
{
    auto *vertexInput = static_cast<VertexInput *>(input);
    glBindVertexArray(vertexInput->Name());
    glDrawElementsInstanced(vertexInput->Mode(), ResolveCount(vertexInput, indexCount), GL_UNSIGNED_INT, nullptr,
                            instanceCount);
    glBindVertexArray(0);
}

} // namespace gl44
} // namespace morv
