#pragma once

#include <morv/Platform.h>

namespace morv
{
namespace fakes
{

// An input manager with a keyboard and a mouse that never moves or clicks,
// and no joystick: the fakes that play keys derive from it and say only
// what their keys do.
class KeyboardOnlyInput : public IInputManager
{
public:
    void Update() override {}
    bool HasJoystick() override { return false; }
    bool IsJoystickButtonDown(int) override { return false; }
    bool IsJoystickButtonPressed(int) override { return false; }
    bool IsJoystickButtonReleased(int) override { return false; }
    float GetJoystickAxis(int) override { return 0.0f; }
    bool HasMouse() override { return true; }
    glm::vec2 GetMousePosition() override { return glm::vec2(0.0f); }
    float GetMouseScroll() override { return 0.0f; }
    bool IsMouseButtonDown(int) override { return false; }
    bool IsMouseButtonPressed(int) override { return false; }
    bool IsMouseButtonReleased(int) override { return false; }
    bool HasKeyboard() override { return true; }
};

} // namespace fakes
} // namespace morv
