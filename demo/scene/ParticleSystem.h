#pragma once

#include "scene/DrawHelpers.h"

#include <cstdint>

#include <glm/vec2.hpp>

#include <morv/Gpu.h>

// One particle exactly as the instance buffer holds it.
struct Particle
{
    // Position in sprite units.
    float x;
    float y;
    // Red, green, blue, alpha; always 1.
    float colour[4];
    // Sprite units per second.
    float velocityX;
    float velocityY;
    // Seconds since emission.
    float age;
    // Seconds the particle lives.
    float lifetime;
    // 1 live, 0 dead.
    int32_t alive;
};
static_assert(sizeof(Particle) == 44, "the instance buffer layout is 44 bytes per particle");

// A fixed pool of particles that fall under a constant acceleration on real
// time and die after a random lifetime, drawn in one instanced call. Each frame:
// Advance, then any number of Emit, then Draw; Reset when the scene changes.
class ParticleSystem
{
public:
    static constexpr uint32_t kPoolSize = 2048;
    static constexpr const char *kVertexFile = "shaders/layered_particle_vs.glsl";
    static constexpr const char *kPixelFile = "shaders/layered_particle_ps.glsl";

    // The pool (all dead), its GPU buffers, shaders and vertex input, through
    // Engine::gGraphicsDevice and Engine::gCache. The random generator is
    // seeded from the calendar time.
    ParticleSystem();
    // Releases the pipeline, the quad and the instance buffer.
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem &) = delete;
    ParticleSystem &operator=(const ParticleSystem &) = delete;

    // Restarts the random generator from a fixed seed, for reproducible runs.
    void Seed(uint32_t seed);
    // Back to the state after construction or the last Seed: every particle
    // dead and the random generator at its seed.
    void Rewind();

    // Starts a particle at the position in the first dead slot, or, when every
    // slot is live, in place of the oldest one (the first of equally old ones),
    // with a random lifetime (0 to 4 s) and downward or sideways velocity.
    void Emit(float x, float y);
    // Moves every particle by its velocity, then accelerates it downward,
    // retires live ones older than their lifetime and uploads the pool up to
    // the high-water mark.
    void Advance(float dt);
    // Advance without the upload, for steps that are not drawn; the next
    // Advance uploads everything.
    void AdvanceWithoutUpload(float dt);
    // Kills every particle and clears the counts; the GPU copy is cleared too,
    // so particles emitted before the next Advance cannot show stale ones.
    void Reset();
    // One instanced draw of the pool up to the high-water mark, nothing when no
    // particle lives. parallaxFactor is the renderer's parallax already scaled.
    void Draw(float cameraScale, float parallaxFactor, const glm::vec2 &cameraPosition, const glm::vec2 &screenSize);

    uint32_t LiveCount() const { return liveCount_; }
    // The particle pipeline; null without a device.
    morv::gpu::IShaderPipeline *Pipeline() const { return pipeline_.get(); }
    // The largest live count since the last reset; every live particle lies below it.
    uint32_t HighWaterMark() const { return highWaterMark_; }
    // A particle of the pool, for inspection and tests.
    Particle &At(uint32_t index) { return pool_[index]; }

private:
    // Uniform in 0 ... 32767.
    uint32_t NextRandom();

    Particle pool_[kPoolSize];
    uint32_t liveCount_ = 0;
    uint32_t highWaterMark_ = 0;
    // Every particle below this index is live.
    uint32_t firstFreeHint_ = 0;
    uint32_t randomState_ = 0;
    uint32_t seed_ = 0;

    // The quad's vertex input also reads the instances: it goes first.
    GpuPtr<morv::gpu::IBuffer> instances_;
    std::unique_ptr<Quad> quad_;
    GpuPtr<morv::gpu::IShaderPipeline> pipeline_;
    morv::gpu::BlendState blendState_;

    struct Uniforms
    {
        ViewUniforms view;
        morv::gpu::IShaderVariable *spriteLayer = nullptr;
        morv::gpu::IShaderVariable *spriteScale = nullptr;
    } uniforms_;
};
