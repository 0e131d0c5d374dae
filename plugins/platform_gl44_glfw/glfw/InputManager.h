#pragma once

#include <array>
#include <vector>

#include <glm/vec2.hpp>

#include <morv/Platform.h>

struct GLFWwindow;

namespace morv
{
namespace gl44
{

// Keyboard, mouse and one joystick, sampled from GLFW once per Update; the
// scroll wheel arrives through GLFW's callback and the latest event wins.
class InputManager : public IInputManager
{
public:
    static constexpr int kKeyCount = 95;
    static constexpr int kMouseButtonCount = 3;
    // GLFW's joystick indices that are searched, in order.
    static constexpr int kJoystickSearch = 15;

    // Binds to the window (its user pointer and scroll callback become the
    // input manager's) and picks the first joystick connected now.
    explicit InputManager(GLFWwindow *window);
    ~InputManager() override;
    InputManager(const InputManager &) = delete;
    InputManager &operator=(const InputManager &) = delete;

    void Update() override;
    bool HasJoystick() override;
    bool IsJoystickButtonDown(int button) override;
    bool IsJoystickButtonPressed(int button) override;
    bool IsJoystickButtonReleased(int button) override;
    float GetJoystickAxis(int axis) override;
    bool HasMouse() override;
    glm::vec2 GetMousePosition() override;
    float GetMouseScroll() override;
    bool IsMouseButtonDown(int button) override;
    bool IsMouseButtonPressed(int button) override;
    bool IsMouseButtonReleased(int button) override;
    bool HasKeyboard() override;
    bool IsKeyDown(EKey key) override;
    bool IsKeyPressed(EKey key) override;
    bool IsKeyReleased(EKey key) override;
    bool TakeKeyPress(KeyPress &press) override;

    // The GLFW key of each EKey, by name.
    static const std::array<int, kKeyCount> &KeyMap();

private:
    static bool At(const std::vector<bool> &states, int index);
    static bool At(const std::array<bool, kKeyCount> &states, EKey key);

    GLFWwindow *window_;
    int joystick_ = -1;
    // Buttons and axes that the joystick stops reporting keep their last values.
    std::vector<bool> joystickButtons_;
    std::vector<bool> previousJoystickButtons_;
    std::vector<float> joystickAxes_;
    glm::vec2 mousePosition_{0.0f, 0.0f};
    float scroll_ = 0.0f;

public:
    // What the window's callbacks record between two samples; the window's
    // user pointer refers to it.
    struct WindowEvents
    {
        // The last scroll event's vertical offset.
        double scroll = 0.0;
        // GLFW keys that went down, by GLFW key code (GLFW_KEY_LAST is 348).
        std::array<bool, 349> pressed{};
        // The same presses in order, with their modifiers.
        std::vector<KeyPress> presses;
    };

private:
    WindowEvents events_;
    // The presses of the last sample, and how many have been taken.
    std::vector<KeyPress> presses_;
    size_t taken_ = 0;
    std::vector<bool> mouseButtons_ = std::vector<bool>(kMouseButtonCount, false);
    std::vector<bool> previousMouseButtons_ = std::vector<bool>(kMouseButtonCount, false);
    std::array<bool, kKeyCount> keys_{};
    std::array<bool, kKeyCount> previousKeys_{};
};

} // namespace gl44
} // namespace morv
