/*
 * Keeps a fixed pool of kPoolSize particles on the CPU. Each is emitted with a pseudo-random
 * lifetime and velocity, moved and aged under gravity, and drawn as an instance of one quad. Emit
 * fills the lowest free slot or replaces the oldest particle. Advance moves the particles and
 * uploads the first highWaterMark_ slots to the instance buffer, which Draw then instances. Seed
 * and Rewind restart the generator, so the same emissions give the same particles. Without a
 * graphics device nothing is made on the GPU side and Draw does nothing.
 */
#include "scene/ParticleSystem.h"
#include "scene/DrawHelpers.h"
#include "scene/ShaderAccess.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <vector>

#include <morv/Cache.h>
#include <morv/Engine.h>

using namespace morv::gpu;
using namespace shader_access;

namespace
{

constexpr int kInstanceBytes = static_cast<int>(ParticleSystem::kPoolSize * sizeof(Particle));
// Particles sit on this layer and are drawn at this scale.
constexpr float kParticleLayer = 1.3f;
constexpr float kParticleScale = 2.0f;
constexpr float kGravity = -9.81f;

} // namespace

ParticleSystem::ParticleSystem()
{
    // Seeded from the clock unless Seed is called; seed_ keeps the start value for Rewind.
    randomState_ = static_cast<uint32_t>(std::time(nullptr));
    seed_ = randomState_;
    std::memset(pool_, 0, sizeof(pool_));

    IGraphicsDevice *device = morv::Engine::gGraphicsDevice;
    if (!device)
        return;
    // Zero-filled, so that slots never uploaded read as dead particles.
    instances_.reset(CreateFilledBuffer(*device, pool_, kInstanceBytes));

    pipeline_.reset(device->CreateShaderPipeline());
    IShader *vertexShader = LoadShader(kVertexFile, EShaderStage::Vertex);
    pipeline_->SetShader(EShaderStage::Vertex, vertexShader);
    pipeline_->SetShader(EShaderStage::Pixel, LoadShader(kPixelFile, EShaderStage::Pixel));
    uniforms_.view.Find(vertexShader);
    uniforms_.spriteLayer = Variable(vertexShader, "uSpriteLayer");
    uniforms_.spriteScale = Variable(vertexShader, "uSpriteScale");

    quad_ = std::make_unique<Quad>(*device, -1.0f, 1.0f);
    IVertexInput *input = quad_->Input();
    IBuffer *instances = instances_.get();
    const unsigned stride = sizeof(Particle);
    // Each attribute reads its field from the instance buffer at a stride of one Particle.
    input->AddAttribute({instances, 2, EVertexType::Float32, false, offsetof(Particle, x), stride}, 1);
    input->AddAttribute({instances, 4, EVertexType::Float32, false, offsetof(Particle, colour), stride}, 1);
    input->AddAttribute({instances, 1, EVertexType::Float32, false, offsetof(Particle, age), stride}, 1);
    input->AddAttribute({instances, 1, EVertexType::Float32, false, offsetof(Particle, lifetime), stride}, 1);
    input->AddAttribute({instances, 1, EVertexType::UInt32, false, offsetof(Particle, alive), stride}, 1);

    blendState_ = AlphaBlend();
}

// Members go in reverse order: the pipeline, the quad (whose input reads the instances), the instances.
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::Seed(uint32_t seed)
{
    // Sets both, so a later Rewind returns to this seed.
    randomState_ = seed;
    seed_ = seed;
}

void ParticleSystem::Rewind()
{
    Reset();
    // Reset only clears alive; the whole pool is zeroed as well, so no old positions or ages
    // remain.
    std::memset(pool_, 0, sizeof(pool_));
    randomState_ = seed_;
}

uint32_t ParticleSystem::NextRandom()
{
    // The classic portable linear congruential generator: the same sequence on
    // every platform and standard library.
    randomState_ = randomState_ * 1103515245u + 12345u;
    // Keeps 15 bits: 0 to 32767.
    return (randomState_ >> 16) & 0x7FFFu;
}

void ParticleSystem::Emit(float x, float y)
{
    uint32_t chosen = kPoolSize;
    if (liveCount_ < kPoolSize)
    {
        // Slots below firstFreeHint_ are all live, so this scan finds the lowest free slot. Its
        // index is below the new live count, which keeps every live particle within the first
        // highWaterMark_ slots.
        for (uint32_t i = firstFreeHint_; i < kPoolSize; ++i)
        {
            if (!pool_[i].alive)
            {
                chosen = i;
                break;
            }
        }
    }
    const bool reused = chosen == kPoolSize;
    if (reused)
    {
        // Every slot is live: the oldest one, the first of equally old ones.
        float oldestAge = -1.0f;
        chosen = 0;
        for (uint32_t i = 0; i < kPoolSize; ++i)
        {
            if (pool_[i].age > oldestAge)
            {
                oldestAge = pool_[i].age;
                chosen = i;
            }
        }
    }

    Particle &particle = pool_[chosen];
    particle.x = x;
    particle.y = y;
    particle.age = 0.0f;
    const uint32_t r1 = NextRandom();
    const uint32_t r2 = NextRandom();
    const uint32_t r3 = NextRandom();
    // r1 / 8192 gives a lifetime from 0 to just under 4.
    particle.lifetime = static_cast<float>(r1) * 0.0001220703125f;
    // r2 / 16384 - 1 lies in [-1, 1), so velocityX is in [-16, 16), and r2 = 16384 gives 0.
    // velocityY takes the negated absolute value, so it is never positive.
    particle.velocityX = (static_cast<float>(r2) * 0.00006103515625f - 1.0f) * 16.0f;
    particle.velocityY = -std::fabs(static_cast<float>(r3) * 0.00006103515625f - 1.0f) * 16.0f;
    for (float &channel : particle.colour)
        channel = 1.0f;
    particle.alive = 1;

    if (!reused)
    {
        // A reused slot replaces a live particle, so the live count and the hint stay as they
        // were.
        ++liveCount_;
        firstFreeHint_ = chosen + 1;
    }
    if (liveCount_ > highWaterMark_)
        highWaterMark_ = liveCount_;
}

void ParticleSystem::Advance(float dt)
{
    AdvanceWithoutUpload(dt);
    // Only the first highWaterMark_ slots are uploaded; they hold every live particle.
    if (instances_ && highWaterMark_ > 0)
        instances_->Upload(0, static_cast<int>(highWaterMark_ * sizeof(Particle)), pool_);
}

void ParticleSystem::AdvanceWithoutUpload(float dt)
{
    // With dt = 1/60, fall is about -1.31, added to velocityY each step.
    const float fall = dt * 8.0f * kGravity;
    for (uint32_t i = 0; i < kPoolSize; ++i)
    {
        Particle &particle = pool_[i];
        // A particle dies on the first step after its age passes its lifetime and is not moved on
        // that step. Lowering the hint lets Emit refill the slot.
        if (particle.age > particle.lifetime && particle.alive)
        {
            particle.alive = 0;
            --liveCount_;
            if (i < firstFreeHint_)
                firstFreeHint_ = i;
            continue;
        }
        particle.x += particle.velocityX * dt;
        particle.y += particle.velocityY * dt;
        particle.velocityY += fall;
        particle.age += dt;
    }
}

void ParticleSystem::Reset()
{
    for (Particle &particle : pool_)
        particle.alive = 0;
    // The GPU copy may still hold live particles up to the old mark; emissions
    // before the next Advance would otherwise draw them again.
    if (instances_ && highWaterMark_ > 0)
        instances_->Upload(0, static_cast<int>(highWaterMark_ * sizeof(Particle)), pool_);
    liveCount_ = 0;
    // With the mark at 0, Advance uploads nothing until there are new emissions.
    highWaterMark_ = 0;
    firstFreeHint_ = 0;
}

void ParticleSystem::Draw(float cameraScale, float parallaxFactor, const glm::vec2 &cameraPosition,
                          const glm::vec2 &screenSize)
{
    IGraphicsDevice *device = morv::Engine::gGraphicsDevice;
    if (liveCount_ == 0 || !device || !pipeline_)
        return;
    uniforms_.view.Set(screenSize, parallaxFactor, cameraPosition, cameraScale);
    SetIf(uniforms_.spriteLayer, kParticleLayer);
    SetIf(uniforms_.spriteScale, kParticleScale);
    device->SetBlendState(blendState_);
    device->SetShaderPipeline(pipeline_.get());
    // Draws highWaterMark_ instances, dead slots among them; the alive attribute passes each
    // slot's state to the shader.
    device->DrawIndexedInstanced(quad_->Input(), static_cast<int>(highWaterMark_), -1);
    device->SetShaderPipeline(nullptr);
}
