/*
 * Checks ParticleSystem against SceneFixture's recording GPU fakes. It covers how Emit picks a
 * slot in the fixed pool, the seeded random start values, and how Advance moves, ages and retires
 * particles. It also covers how uploads and instanced draws reach up to the high-water mark. Every
 * test gets a system seeded with 1, so its random values repeat. The GPU side is reached only
 * through a draw: Input() makes one and returns the vertex input the device last saw. Instances()
 * returns the buffer behind that input's attribute 1.
 */
#include "scene/ParticleSystem.h"

#include <cstring>

#include <gtest/gtest.h>

#include <morv/Cache.h>
#include <morv/Engine.h>

#include "SceneFixture.h"

namespace
{

using Values = std::vector<std::string>;
using morv::fakes::RecordingBuffer;
using morv::fakes::RecordingVertexInput;
using namespace morv::gpu;

class ParticleSystemTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        WriteShaders();
        particles_ = std::make_unique<ParticleSystem>();
        particles_->Seed(1);
    }
    void TearDown() override
    {
        particles_.reset();
        SceneFixture::TearDown();
    }

    // The vertex input and instance buffer, found through a draw.
    RecordingVertexInput &Input()
    {
        // With nothing emitted a draw records no call, as the reset test shows, so one particle is
        // emitted at the origin first.
        if (particles_->LiveCount() == 0)
            particles_->Emit(0, 0);
        particles_->Draw(1, 0, glm::vec2(0), glm::vec2(1920, 1080));
        return dynamic_cast<RecordingVertexInput &>(*Device().lastInput);
    }
    // Attribute 0 has its own buffer, and attribute 1 is the first per-instance one, so its buffer
    // is the instance buffer.
    RecordingBuffer &Instances() { return dynamic_cast<RecordingBuffer &>(*Input().attributes.at(1).first.buffer); }

    std::unique_ptr<ParticleSystem> particles_;
};

TEST_F(ParticleSystemTest, StartsDeadWithAZeroedInstanceBufferAndTheParticleLayout)
{
    EXPECT_EQ(particles_->LiveCount(), 0u);
    EXPECT_EQ(particles_->HighWaterMark(), 0u);
    for (uint32_t i = 0; i < ParticleSystem::kPoolSize; ++i)
        ASSERT_EQ(particles_->At(i).alive, 0);

    RecordingVertexInput &input = Input();
    ASSERT_EQ(Device().calls, Values{"DrawIndexedInstanced 1 6"});
    RecordingBuffer &instances = Instances();
    // 90112 bytes are 2048 strides of 44 bytes, all zero, uploaded once and whole. The emit and
    // draw in Input() add no upload.
    EXPECT_EQ(instances.bytes, std::vector<unsigned char>(90112, 0));
    EXPECT_EQ(instances.flags, EBufferFlags::DynamicStorage);
    EXPECT_EQ(instances.uploads, (std::vector<std::pair<int, int>>{{0, 90112}}));

    struct Expected
    {
        int components;
        EVertexType type;
        unsigned offset, stride, divisor;
    };
    // Attribute 0 is a per-vertex corner of two floats. The other five step once per instance over
    // the 44-byte stride, at offsets 0, 8, 32, 36 and 40, so bytes 24 to 31 of each particle are
    // not fed to the shader.
    const Expected expected[] = {{2, EVertexType::Float32, 0, 8, 0},   {2, EVertexType::Float32, 0, 44, 1},
                                 {4, EVertexType::Float32, 8, 44, 1},  {1, EVertexType::Float32, 32, 44, 1},
                                 {1, EVertexType::Float32, 36, 44, 1}, {1, EVertexType::UInt32, 40, 44, 1}};
    ASSERT_EQ(input.attributes.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        const auto &[attribute, divisor] = input.attributes[i];
        EXPECT_EQ(attribute.components, expected[i].components) << i;
        EXPECT_EQ(attribute.type, expected[i].type) << i;
        EXPECT_FALSE(attribute.normalized) << i;
        EXPECT_EQ(attribute.offset, expected[i].offset) << i;
        EXPECT_EQ(attribute.stride, expected[i].stride) << i;
        EXPECT_EQ(divisor, expected[i].divisor) << i;
        EXPECT_EQ(attribute.buffer == &instances, i > 0) << i;
    }
    EXPECT_EQ(input.indexCount, 6);
    EXPECT_EQ(Device().pipeline, nullptr);
    EXPECT_TRUE(Device().blend.enabled);
    EXPECT_EQ(Device().blend.source, EBlendFactor::SrcAlpha);
    EXPECT_EQ(Device().blend.destination, EBlendFactor::OneMinusSrcAlpha);
}

TEST_F(ParticleSystemTest, EmitsIntoTheFirstFreeSlotAndReplacesTheOldestWhenFull)
{
    for (uint32_t i = 0; i < ParticleSystem::kPoolSize; ++i)
        particles_->Emit(float(i), 0);
    EXPECT_EQ(particles_->LiveCount(), ParticleSystem::kPoolSize);
    EXPECT_EQ(particles_->HighWaterMark(), ParticleSystem::kPoolSize);
    for (uint32_t i = 0; i < ParticleSystem::kPoolSize; ++i)
    {
        particles_->At(i).age = 1.0f;
        particles_->At(i).lifetime = 100.0f;
    }
    // Slots 700 and 900 are the oldest at 3 s. On a full pool, Emit overwrites the oldest (the
    // lower slot on a tie) and restarts its age, so the next Emit takes 900.
    particles_->At(700).age = 3.0f;
    particles_->At(900).age = 3.0f;

    particles_->Emit(-1, -1);
    EXPECT_EQ(particles_->LiveCount(), ParticleSystem::kPoolSize);
    EXPECT_EQ(particles_->At(700).x, -1.0f) << "the first of the two oldest";
    EXPECT_EQ(particles_->At(700).age, 0.0f);
    particles_->Emit(-2, -2);
    EXPECT_EQ(particles_->At(900).x, -2.0f);

    // Freed slots are taken first to last before any live one.
    for (uint32_t i : {1600u, 1500u})
    {
        particles_->At(i).age = 10.0f;
        particles_->At(i).lifetime = 1.0f;
    }
    // Both are past their lifetimes, so Advance(0) retires them with no time passing. Emit then
    // fills free slots from the lowest index: 1500 before 1600.
    particles_->Advance(0.0f);
    EXPECT_EQ(particles_->LiveCount(), ParticleSystem::kPoolSize - 2);
    particles_->Emit(-3, -3);
    particles_->Emit(-4, -4);
    EXPECT_EQ(particles_->At(1500).x, -3.0f);
    EXPECT_EQ(particles_->At(1600).x, -4.0f);
    EXPECT_EQ(particles_->LiveCount(), ParticleSystem::kPoolSize);
}

TEST_F(ParticleSystemTest, RandomValuesStayInTheirRangesAndRepeatWithTheSeed)
{
    ParticleSystem other;
    other.Seed(1);
    for (uint32_t i = 0; i < 500; ++i)
    {
        particles_->Emit(3, 4);
        other.Emit(3, 4);
        const Particle &p = particles_->At(i);
        // With an empty pool the i-th emission lands in slot i, and the same seed makes the two
        // byte-identical.
        ASSERT_EQ(std::memcmp(&p, &other.At(i), sizeof(Particle)), 0);
        EXPECT_GE(p.lifetime, 0.0f);
        EXPECT_LT(p.lifetime, 4.0f);
        EXPECT_GE(p.velocityX, -16.0f);
        EXPECT_LT(p.velocityX, 16.0f);
        EXPECT_GE(p.velocityY, -16.0f);
        EXPECT_LE(p.velocityY, 0.0f);
        EXPECT_EQ(p.colour[0], 1.0f);
        EXPECT_EQ(p.colour[3], 1.0f);
        EXPECT_EQ(p.alive, 1);
    }
}

TEST_F(ParticleSystemTest, MovesBeforeAcceleratingAndRetiresOnlyPastItsLifetime)
{
    particles_->Emit(5, 6);
    Particle &p = particles_->At(0);
    p.velocityX = 0;
    p.velocityY = 0;
    p.lifetime = 0.5f;
    // Advance moves by the old velocity before adding gravity. The first 0.1 s step leaves (5, 6)
    // and sets velocityY to -7.848, that is 78.48 per second squared. The second step moves y by
    // -7.848 × 0.1 = -0.7848 before the velocity doubles.
    particles_->Advance(0.1f);
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_FLOAT_EQ(p.velocityY, -7.848f);
    EXPECT_FLOAT_EQ(p.age, 0.1f);
    particles_->Advance(0.1f);
    EXPECT_FLOAT_EQ(p.y, 6.0f - 0.7848f);
    EXPECT_FLOAT_EQ(p.velocityY, -15.696f);

    // Alive at exactly its lifetime, retired at the first step after it.
    p.age = 0.5f;
    // Retirement is checked before ageing. At age 0.5 with lifetime 0.5 the particle lives, and
    // the 0.01 step ages it to 0.51 yet keeps it. Only the next step retires it, without moving
    // it, and the high-water mark stays 1.
    particles_->Advance(0.0f);
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(particles_->LiveCount(), 1u);
    particles_->Advance(0.01f);
    EXPECT_EQ(p.alive, 1) << "aged past its lifetime in this step";
    const float y = p.y;
    particles_->Advance(0.01f);
    EXPECT_EQ(p.alive, 0);
    EXPECT_EQ(p.y, y) << "a retiring particle does not move in that step";
    EXPECT_EQ(particles_->LiveCount(), 0u);
    EXPECT_EQ(particles_->HighWaterMark(), 1u);
}

TEST_F(ParticleSystemTest, UploadsThePoolUpToTheHighWaterMarkAndDrawsThatManyInstances)
{
    for (int i = 0; i < 5; ++i)
        particles_->Emit(float(i), 0);
    particles_->At(1).lifetime = 0.0f;
    particles_->At(1).age = 1.0f;
    particles_->Advance(0.0f);
    EXPECT_EQ(particles_->LiveCount(), 4u);

    RecordingBuffer &instances = Instances();
    // Advance uploads the slots up to the high-water mark: 5 × 44 = 220 bytes, dead slot 1
    // included, byte for byte as the pool holds them. Draw then draws 5 instances although only 4
    // are alive.
    EXPECT_EQ(instances.uploads.back(), std::make_pair(0, 5 * 44));
    EXPECT_EQ(std::memcmp(instances.bytes.data(), &particles_->At(0), 5 * 44), 0);
    Device().calls.clear();
    // The first argument becomes uCameraScale and the second uParallaxScale, followed by the
    // camera position and the screen size.
    particles_->Draw(2.0f, 0.5f, glm::vec2(3, 4), glm::vec2(1920, 1080));
    EXPECT_EQ(Device().calls, Values{"DrawIndexedInstanced 5 6"});
    const char *vs = "shaders/layered_particle_vs.glsl";
    EXPECT_EQ(Recorded(vs, "uScreenSize").back(), "vec2(1920, 1080)");
    EXPECT_EQ(Recorded(vs, "uParallaxScale").back(), "float(0.5)");
    EXPECT_EQ(Recorded(vs, "uCameraPosition").back(), "vec2(3, 4)");
    EXPECT_EQ(Recorded(vs, "uCameraScale").back(), "float(2)");
    EXPECT_EQ(Recorded(vs, "uSpriteLayer").back(), "float(1.3)");
    EXPECT_EQ(Recorded(vs, "uSpriteScale").back(), "float(2)");
}

TEST_F(ParticleSystemTest, ResetKillsEverythingOnTheGpuCopyToo)
{
    for (int i = 0; i < 3; ++i)
        particles_->Emit(float(i), 0);
    particles_->Advance(0.0f);
    RecordingBuffer &instances = Instances();
    Particle uploaded;
    std::memcpy(&uploaded, instances.bytes.data() + 2 * 44, sizeof(uploaded));
    EXPECT_EQ(uploaded.alive, 1);

    // Reset brings both counts to zero, so the next Draw records no call.
    particles_->Reset();
    EXPECT_EQ(particles_->LiveCount(), 0u);
    EXPECT_EQ(particles_->HighWaterMark(), 0u);
    Device().calls.clear();
    particles_->Draw(1, 0, glm::vec2(0), glm::vec2(1920, 1080));
    EXPECT_TRUE(Device().calls.empty());

    // Emitted during a frame's drawing, before the next upload: the slots
    // drawn hold no particle of before the reset.
    for (int i = 0; i < 3; ++i)
        particles_->Emit(float(i), 0);
    // Emit does not upload. The three new slots are drawn while the buffer still holds the zeros
    // Reset wrote, so no particle from before the reset shows.
    particles_->Draw(1, 0, glm::vec2(0), glm::vec2(1920, 1080));
    EXPECT_EQ(Device().calls, Values{"DrawIndexedInstanced 3 6"});
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(&uploaded, instances.bytes.data() + i * 44, sizeof(uploaded));
        EXPECT_EQ(uploaded.alive, 0) << i;
    }
}

} // namespace
