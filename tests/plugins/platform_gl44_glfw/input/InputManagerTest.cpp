// The input manager on a real window under X, driven by xdotool.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "glfw/InputManager.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace
{

using namespace morv;

class InputManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(glfwInit());
        // Input needs no OpenGL context. A title of its own lets xdotool find this window and no other.
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        title_ = "morv-input-test-" + std::to_string(getpid());
        window_ = glfwCreateWindow(320, 240, title_.c_str(), nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        Drain();
        FILE *search = popen(("xdotool search --sync --name '^" + title_ + "$' 2>/dev/null").c_str(), "r");
        char id[64] = {};
        if (search && fgets(id, sizeof id, search))
            windowId_ = std::strtoul(id, nullptr, 10);
        if (search)
            pclose(search);
        ASSERT_NE(windowId_, 0ul) << "xdotool did not find the window";
        // No window manager gives the window the focus: take it.
        Xdotool("windowfocus --sync " + std::to_string(windowId_));
    }

    static void TearDownTestSuite() { glfwTerminate(); }

    void SetUp() override { input_ = std::make_unique<gl44::InputManager>(window_); }

    // Sends the events, then lets GLFW take them in, as the window's Present does.
    static void Xdotool(const std::string &arguments)
    {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
        Drain();
    }
    static void Drain()
    {
        for (int i = 0; i < 10; ++i)
            glfwWaitEventsTimeout(0.01);
    }

    static GLFWwindow *window_;
    static std::string title_;
    static unsigned long windowId_;
    std::unique_ptr<IInputManager> input_;
};

GLFWwindow *InputManagerTest::window_ = nullptr;
std::string InputManagerTest::title_;
unsigned long InputManagerTest::windowId_ = 0;

TEST_F(InputManagerTest, EscapeIsPressedInTheFirstUpdateOnlyAndReleasedOnce)
{
    EXPECT_TRUE(input_->HasKeyboard());
    EXPECT_FALSE(input_->IsKeyDown(EKey::Escape));
    input_->Update();
    EXPECT_FALSE(input_->IsKeyDown(EKey::Escape));

    Xdotool("keydown Escape");
    struct Expected
    {
        bool down, pressed, released;
    } held[] = {{true, true, false}, {true, false, false}, {true, false, false}};
    for (const Expected &e : held)
    {
        input_->Update();
        EXPECT_EQ(input_->IsKeyDown(EKey::Escape), e.down);
        EXPECT_EQ(input_->IsKeyPressed(EKey::Escape), e.pressed);
        EXPECT_EQ(input_->IsKeyReleased(EKey::Escape), e.released);
        EXPECT_FALSE(input_->IsKeyDown(EKey::NoKey));
        EXPECT_FALSE(input_->IsKeyPressed(EKey::NoKey));
    }
    Xdotool("keyup Escape");
    input_->Update();
    EXPECT_FALSE(input_->IsKeyDown(EKey::Escape));
    EXPECT_FALSE(input_->IsKeyPressed(EKey::Escape));
    EXPECT_TRUE(input_->IsKeyReleased(EKey::Escape));
    input_->Update();
    EXPECT_FALSE(input_->IsKeyReleased(EKey::Escape));
}

// A tap that starts and ends between two samples, as on a slow frame, is
// still seen: pressed at the next update, up at the one after.
TEST_F(InputManagerTest, AKeyTappedBetweenUpdatesIsPressedOnce)
{
    input_->Update();
    Xdotool("key space");
    input_->Update();
    EXPECT_TRUE(input_->IsKeyPressed(EKey::Space));
    input_->Update();
    EXPECT_FALSE(input_->IsKeyDown(EKey::Space));
    EXPECT_FALSE(input_->IsKeyPressed(EKey::Space));
    EXPECT_TRUE(input_->IsKeyReleased(EKey::Space));
    input_->Update();
    EXPECT_FALSE(input_->IsKeyReleased(EKey::Space));
}

// Keys are mapped by name; these include where the engine's order differs from
// GLFW's. xdotool reaches a right modifier's keysym through the left one, so the
// right modifiers are sent by their keycodes (62 right shift, 105 right control).
TEST_F(InputManagerTest, KeysAreMappedByName)
{
    struct Case
    {
        const char *keysym;
        EKey key;
    } cases[] = {{"Shift_L", EKey::LeftShift},
                 {"62", EKey::RightShift},
                 {"Control_L", EKey::LeftControl},
                 {"105", EKey::RightControl},
                 {"Alt_L", EKey::LeftAlt},
                 {"KP_Add", EKey::KeypadAdd},
                 {"KP_Subtract", EKey::KeypadSubtract},
                 {"KP_Enter", EKey::KeypadEnter},
                 {"Return", EKey::Enter},
                 {"a", EKey::A},
                 {"z", EKey::Z},
                 {"0", EKey::Num0},
                 {"F12", EKey::F12},
                 {"Page_Down", EKey::PageDown},
                 {"apostrophe", EKey::Apostrophe},
                 {"slash", EKey::Slash}};
    for (const Case &c : cases)
    {
        Xdotool(std::string("keydown ") + c.keysym);
        input_->Update();
        for (int k = 0; k < gl44::InputManager::kKeyCount; ++k)
            EXPECT_EQ(input_->IsKeyDown(EKey(k)), EKey(k) == c.key) << c.keysym << " read as key " << k;
        Xdotool(std::string("keyup ") + c.keysym);
        input_->Update();
        EXPECT_TRUE(input_->IsKeyReleased(c.key)) << c.keysym;
    }
    EXPECT_FALSE(input_->IsKeyDown(EKey(-1)));
    EXPECT_FALSE(input_->IsKeyDown(EKey(95)));
}

TEST_F(InputManagerTest, MousePositionAndButtons)
{
    EXPECT_TRUE(input_->HasMouse());
    Xdotool("mousemove --window " + std::to_string(windowId_) + " 30 40");
    input_->Update();
    EXPECT_EQ(input_->GetMousePosition(), glm::vec2(30.0f, 40.0f));

    // X buttons 1, 3 and 2 are GLFW's left, right and middle.
    struct Case
    {
        int xButton;
        int button;
    } cases[] = {{1, 0}, {3, 1}, {2, 2}};
    for (const Case &c : cases)
    {
        Xdotool("mousedown " + std::to_string(c.xButton));
        input_->Update();
        for (int b = -1; b <= 4; ++b)
            EXPECT_EQ(input_->IsMouseButtonDown(b), b == c.button) << "X button " << c.xButton << ", index " << b;
        EXPECT_TRUE(input_->IsMouseButtonPressed(c.button));
        input_->Update();
        EXPECT_FALSE(input_->IsMouseButtonPressed(c.button));
        Xdotool("mouseup " + std::to_string(c.xButton));
        input_->Update();
        EXPECT_TRUE(input_->IsMouseButtonReleased(c.button));
        EXPECT_FALSE(input_->IsMouseButtonDown(c.button));
    }
    EXPECT_FALSE(input_->IsMouseButtonPressed(3));
    EXPECT_FALSE(input_->IsMouseButtonReleased(-1));
}

TEST_F(InputManagerTest, ScrollKeepsTheLastEventBetweenUpdates)
{
    input_->Update();
    EXPECT_EQ(input_->GetMouseScroll(), 0.0f);
    // Wheel up (+1) then down (-1): the last one counts, not their sum.
    Xdotool("mousemove --window " + std::to_string(windowId_) + " 50 50 click 4 click 5");
    input_->Update();
    EXPECT_EQ(input_->GetMouseScroll(), -1.0f);
    input_->Update();
    EXPECT_EQ(input_->GetMouseScroll(), 0.0f);
    Xdotool("click 4");
    input_->Update();
    EXPECT_EQ(input_->GetMouseScroll(), 1.0f);
}

TEST_F(InputManagerTest, NoJoystickReadsUp)
{
    // Xvfb has no joystick.
    EXPECT_FALSE(input_->HasJoystick());
    input_->Update();
    for (int i = -1; i < 4; ++i)
    {
        EXPECT_FALSE(input_->IsJoystickButtonDown(i));
        EXPECT_FALSE(input_->IsJoystickButtonPressed(i));
        EXPECT_FALSE(input_->IsJoystickButtonReleased(i));
        EXPECT_EQ(input_->GetJoystickAxis(i), 0.0f);
    }
}

} // namespace
