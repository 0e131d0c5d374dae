// The blend and depth shadow: only changes reach OpenGL, counted by wrapping
// the loader's function pointers.

#include <string>
#include <vector>

#include "GlFixture.h"

namespace
{

using namespace morv;

// Records, in order, each enable, disable, blend-function, depth-mask and depth-function call the
// device makes, so a test can compare the exact sequence that reaches OpenGL after a state change.
// SetUp saves the loaded entry points and swaps in lambdas that log one text line and forward to
// the saved pointer; TearDown puts the saved pointers back. TakeCalls hands over the log and
// empties it, so each expectation sees only the calls since the previous one. Call builds expected
// lines in the same "name value [value]" form the wrappers write.
std::vector<std::string> g_calls;

// Kept in globals because the replacements are capture-less lambdas, the only kind that converts
// to a plain function pointer, so they can reach the real entry points only through these.
PFNGLENABLEPROC g_enable;
PFNGLDISABLEPROC g_disable;
PFNGLBLENDFUNCPROC g_blendFunc;
PFNGLDEPTHMASKPROC g_depthMask;
PFNGLDEPTHFUNCPROC g_depthFunc;

class StateTest : public GlTest
{
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // Lines left over from a previous test would otherwise open this test's first TakeCalls.
        g_calls.clear();
        g_enable = glad_glEnable;
        g_disable = glad_glDisable;
        g_blendFunc = glad_glBlendFunc;
        g_depthMask = glad_glDepthMask;
        g_depthFunc = glad_glDepthFunc;
        glad_glEnable = [](GLenum cap) {
            // The enum is written as its decimal value, the same text Call produces from an
            // unsigned.
            g_calls.push_back("enable " + std::to_string(cap));
            g_enable(cap);
        };
        glad_glDisable = [](GLenum cap) {
            g_calls.push_back("disable " + std::to_string(cap));
            g_disable(cap);
        };
        glad_glBlendFunc = [](GLenum source, GLenum destination) {
            g_calls.push_back("blendFunc " + std::to_string(source) + " " + std::to_string(destination));
            g_blendFunc(source, destination);
        };
        glad_glDepthMask = [](GLboolean flag) {
            // A GLboolean prints as its number, so GL_FALSE is logged as "depthMask 0".
            g_calls.push_back("depthMask " + std::to_string(flag));
            g_depthMask(flag);
        };
        glad_glDepthFunc = [](GLenum function) {
            g_calls.push_back("depthFunc " + std::to_string(function));
            g_depthFunc(function);
        };
    }

    void TearDown() override
    {
        // Without this, the next SetUp would save the wrappers themselves as the real pointers,
        // and each wrapper would then call itself endlessly.
        glad_glEnable = g_enable;
        glad_glDisable = g_disable;
        glad_glBlendFunc = g_blendFunc;
        glad_glDepthMask = g_depthMask;
        glad_glDepthFunc = g_depthFunc;
        GlTest::TearDown();
    }

    // The calls made since the last time, cleared.
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        // Swapping returns the log and leaves g_calls empty in one step.
        calls.swap(g_calls);
        return calls;
    }
};

std::string Call(const char *name, unsigned a)
{
    return std::string(name) + " " + std::to_string(a);
}

std::string Call(const char *name, unsigned a, unsigned b)
{
    // For example, Call("blendFunc", GL_SRC_ALPHA, GL_ONE) gives "blendFunc", then both enum
    // values in decimal, separated by spaces.
    return Call(name, a) + " " + std::to_string(b);
}

using CallList = std::vector<std::string>;

TEST_F(StateTest, RedundantBlendStatesReachOpenGLOnce)
{
    const gpu::BlendState alpha{true, gpu::EBlendFactor::SrcAlpha, gpu::EBlendFactor::OneMinusSrcAlpha};
    device_->SetBlendState(alpha);
    EXPECT_EQ(TakeCalls(),
              (CallList{Call("enable", GL_BLEND), Call("blendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}));
    device_->SetBlendState(alpha);
    // The same state again matches the shadow, so nothing is sent.
    EXPECT_EQ(TakeCalls(), CallList{});

    // Only the destination changes: both factors are sent, blending is left alone.
    device_->SetBlendState({true, gpu::EBlendFactor::SrcAlpha, gpu::EBlendFactor::One});
    EXPECT_EQ(TakeCalls(), (CallList{Call("blendFunc", GL_SRC_ALPHA, GL_ONE)}));
    GLint source = 0, destination = 0;
    // Asks the driver as well, to show that the forwarded call took effect and was not only
    // logged.
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE);

    device_->SetBlendState({false, gpu::EBlendFactor::SrcAlpha, gpu::EBlendFactor::One});
    // The factors equal the current ones, so turning blending off sends only the disable.
    EXPECT_EQ(TakeCalls(), (CallList{Call("disable", GL_BLEND)}));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(StateTest, BlendFactorsTranslate)
{
    const GLenum expected[] = {GL_ZERO,      GL_ONE,
                               GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                               GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                               GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                               GL_ZERO};
    // Blending stays off throughout, so only blendFunc is expected, and each value differs from
    // the one before, so each is sent. The table expects the last value, 10, to go out as GL_ZERO.
    for (int factor = 0; factor <= 10; ++factor)
    {
        device_->SetBlendState({false, gpu::EBlendFactor(factor), gpu::EBlendFactor(factor)});
        EXPECT_EQ(TakeCalls(), (CallList{Call("blendFunc", expected[factor], expected[factor])}))
            << "factor " << factor;
    }
}

TEST_F(StateTest, RedundantDepthStatesReachOpenGLOnce)
{
    // Test on, writes off, GreaterEqual: each of the three parts is expected as its own call, in
    // this order.
    const gpu::DepthState state{true, false, gpu::ECompareFunction::GreaterEqual};
    device_->SetDepthState(state);
    EXPECT_EQ(TakeCalls(),
              (CallList{Call("enable", GL_DEPTH_TEST), Call("depthMask", GL_FALSE), Call("depthFunc", GL_GEQUAL)}));
    device_->SetDepthState(state);
    EXPECT_EQ(TakeCalls(), CallList{});

    device_->SetDepthState({true, false, gpu::ECompareFunction::NotEqual});
    EXPECT_EQ(TakeCalls(), (CallList{Call("depthFunc", GL_NOTEQUAL)}));
    GLint function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    EXPECT_EQ(function, GL_NOTEQUAL);
}

TEST_F(StateTest, DepthWritesOffAlsoMaskTheClear)
{
    auto depthAt = [] {
        // Starts at -1, outside the depth range, so a read that writes nothing cannot pass for
        // 0.25.
        float depth = -1.0f;
        // Reads one depth value at pixel (4, 4) as a float.
        glReadPixels(4, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    };
    device_->Clear(glm::vec4(0.0f), 0.25f);
    EXPECT_NEAR(depthAt(), 0.25f, 1e-6f);
    // Writes are off, so the 0.75 clear must leave 0.25: the depth mask set through the state also
    // governs Clear.
    device_->SetDepthState({false, false, gpu::ECompareFunction::Less});
    device_->Clear(glm::vec4(0.0f), 0.75f);
    EXPECT_NEAR(depthAt(), 0.25f, 1e-6f);
}

} // namespace
