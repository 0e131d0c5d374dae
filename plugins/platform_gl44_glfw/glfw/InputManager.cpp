/*
 * Samples keyboard, mouse and the first joystick from GLFW on each Update, keeping the previous
 * sample beside the current one so Pressed and Released can compare the two. The key and scroll
 * callbacks write into events_, which they reach through the window's user pointer. Update folds
 * events_ into the sampled state and then clears it, so a tap shorter than a frame, and the
 * ordered list of presses, last until the next Update. TakeKeyPress hands that list out one press
 * at a time. The destructor detaches the callbacks only while the user pointer still refers to
 * this manager's events_.
 */
#include "InputManager.h"

#include <tuple>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace morv
{
namespace gl44
{

// The array index is int(EKey), and the value is a GLFW key code. The final GLFW_KEY_UNKNOWN entry
// has no GLFW key: Update always reads it as up, and OnKey never matches it. The table is built on
// first call.
const std::array<int, InputManager::kKeyCount> &InputManager::KeyMap()
{
    // In EKey order; the modifiers and keypad add/subtract are ordered differently from GLFW's codes.
    static const std::array<int, kKeyCount> s_keyMap_ = {
        GLFW_KEY_BACKSPACE,
        GLFW_KEY_DELETE,
        GLFW_KEY_TAB,
        GLFW_KEY_ENTER,
        GLFW_KEY_ESCAPE,
        GLFW_KEY_SPACE,
        GLFW_KEY_UP,
        GLFW_KEY_DOWN,
        GLFW_KEY_LEFT,
        GLFW_KEY_RIGHT,
        GLFW_KEY_INSERT,
        GLFW_KEY_HOME,
        GLFW_KEY_END,
        GLFW_KEY_PAGE_UP,
        GLFW_KEY_PAGE_DOWN,
        GLFW_KEY_F1,
        GLFW_KEY_F2,
        GLFW_KEY_F3,
        GLFW_KEY_F4,
        GLFW_KEY_F5,
        GLFW_KEY_F6,
        GLFW_KEY_F7,
        GLFW_KEY_F8,
        GLFW_KEY_F9,
        GLFW_KEY_F10,
        GLFW_KEY_F11,
        GLFW_KEY_F12,
        GLFW_KEY_LEFT_SHIFT,
        GLFW_KEY_LEFT_CONTROL,
        GLFW_KEY_LEFT_SUPER,
        GLFW_KEY_LEFT_ALT,
        GLFW_KEY_RIGHT_ALT,
        GLFW_KEY_RIGHT_SUPER,
        GLFW_KEY_RIGHT_CONTROL,
        GLFW_KEY_RIGHT_SHIFT,
        GLFW_KEY_A,
        GLFW_KEY_B,
        GLFW_KEY_C,
        GLFW_KEY_D,
        GLFW_KEY_E,
        GLFW_KEY_F,
        GLFW_KEY_G,
        GLFW_KEY_H,
        GLFW_KEY_I,
        GLFW_KEY_J,
        GLFW_KEY_K,
        GLFW_KEY_L,
        GLFW_KEY_M,
        GLFW_KEY_N,
        GLFW_KEY_O,
        GLFW_KEY_P,
        GLFW_KEY_Q,
        GLFW_KEY_R,
        GLFW_KEY_S,
        GLFW_KEY_T,
        GLFW_KEY_U,
        GLFW_KEY_V,
        GLFW_KEY_W,
        GLFW_KEY_X,
        GLFW_KEY_Y,
        GLFW_KEY_Z,
        GLFW_KEY_0,
        GLFW_KEY_1,
        GLFW_KEY_2,
        GLFW_KEY_3,
        GLFW_KEY_4,
        GLFW_KEY_5,
        GLFW_KEY_6,
        GLFW_KEY_7,
        GLFW_KEY_8,
        GLFW_KEY_9,
        GLFW_KEY_KP_0,
        GLFW_KEY_KP_1,
        GLFW_KEY_KP_2,
        GLFW_KEY_KP_3,
        GLFW_KEY_KP_4,
        GLFW_KEY_KP_5,
        GLFW_KEY_KP_6,
        GLFW_KEY_KP_7,
        GLFW_KEY_KP_8,
        GLFW_KEY_KP_9,
        GLFW_KEY_KP_DECIMAL,
        GLFW_KEY_KP_DIVIDE,
        GLFW_KEY_KP_MULTIPLY,
        GLFW_KEY_KP_ADD,
        GLFW_KEY_KP_SUBTRACT,
        GLFW_KEY_KP_ENTER,
        GLFW_KEY_APOSTROPHE,
        GLFW_KEY_BACKSLASH,
        GLFW_KEY_COMMA,
        GLFW_KEY_EQUAL,
        GLFW_KEY_MINUS,
        GLFW_KEY_PERIOD,
        GLFW_KEY_SLASH,
        GLFW_KEY_UNKNOWN,
    };
    return s_keyMap_;
}

namespace
{

// pressed needs one slot for each code from 0 to GLFW_KEY_LAST, so OnKey's range check keeps every
// index in bounds.
static_assert(GLFW_KEY_LAST + 1 == std::tuple_size<decltype(InputManager::WindowEvents::pressed)>::value,
              "one entry per GLFW key");

// Of several scroll events before one Update, the last one's vertical offset counts.
void OnScroll(GLFWwindow *window, double, double yOffset)
{
    // With no user pointer set, for example after the destructor detached it, the event is
    // dropped.
    if (auto *events = static_cast<InputManager::WindowEvents *>(glfwGetWindowUserPointer(window)))
        events->scroll = yOffset;
}

// A key that goes down and up again between two samples (a tap during a slow
// frame) still reads as down at the next sample.
// Events between samples are many: a press is kept for each, not only the
// state at the sample.
constexpr size_t kMaxPressesPerSample = 256;

// Releases and out-of-range codes are dropped; GLFW_KEY_UNKNOWN is negative. A press marks pressed
// for Update. Both presses and repeats append a KeyPress for the first EKey mapped to the code,
// unless kMaxPressesPerSample are already waiting.
void OnKey(GLFWwindow *window, int key, int, int action, int mods)
{
    auto *events = static_cast<InputManager::WindowEvents *>(glfwGetWindowUserPointer(window));
    if (!events || (action != GLFW_PRESS && action != GLFW_REPEAT) || key < 0 || key > GLFW_KEY_LAST)
        return;
    if (action == GLFW_PRESS)
        events->pressed[size_t(key)] = true;
    const std::array<int, InputManager::kKeyCount> &keyMap = InputManager::KeyMap();
    for (int k = 0; k < InputManager::kKeyCount; ++k)
    {
        // When the list is full, every entry is skipped, so the press is dropped and the loop ends
        // without a push.
        if (keyMap[size_t(k)] != key || events->presses.size() >= kMaxPressesPerSample)
            continue;
        KeyPress press{EKey(k)};
        press.shift = (mods & GLFW_MOD_SHIFT) != 0;
        press.control = (mods & GLFW_MOD_CONTROL) != 0;
        press.alt = (mods & GLFW_MOD_ALT) != 0;
        press.repeat = action == GLFW_REPEAT;
        events->presses.push_back(press);
        break;
    }
}

} // namespace

// The user pointer refers to events_ inside this object, which is why copying is deleted. The
// joystick is the first present index from 0 to 14. If none is present, joystick_ stays -1, and
// Update never searches again.
InputManager::InputManager(GLFWwindow *window) : window_(window)
{
    if (window_)
    {
        glfwSetWindowUserPointer(window_, &events_);
        glfwSetScrollCallback(window_, &OnScroll);
        glfwSetKeyCallback(window_, &OnKey);
    }
    for (int index = 0; index < kJoystickSearch; ++index)
        if (glfwJoystickPresent(index))
        {
            joystick_ = index;
            break;
        }
}

// The window outlives the input manager: it must not call into a deleted one.
InputManager::~InputManager()
{
    // If something else has since taken the window's user pointer, its callbacks and pointer are
    // left in place.
    if (window_ && glfwGetWindowUserPointer(window_) == &events_)
    {
        glfwSetScrollCallback(window_, nullptr);
        glfwSetKeyCallback(window_, nullptr);
        glfwSetWindowUserPointer(window_, nullptr);
    }
}

// Order matters: the previous states are copied first, then glfwPollEvents runs the callbacks that
// fill events_, and only then is the new state sampled.
void InputManager::Update()
{
    previousJoystickButtons_ = joystickButtons_;
    previousKeys_ = keys_;
    previousMouseButtons_ = mouseButtons_;

    glfwPollEvents();

    if (joystick_ >= 0)
    {
        int count = 0;
        const unsigned char *buttons = glfwGetJoystickButtons(joystick_, &count);
        // The button and axis vectors only grow. A joystick that once reported 12 buttons and now
        // reports 10 keeps 12 entries.
        if (buttons && count > int(joystickButtons_.size()))
            joystickButtons_.resize(size_t(count), false);
        for (int i = 0; buttons && i < count; ++i)
            joystickButtons_[size_t(i)] = buttons[i] == GLFW_PRESS;
        const float *axes = glfwGetJoystickAxes(joystick_, &count);
        if (axes && count > int(joystickAxes_.size()))
            joystickAxes_.resize(size_t(count), 0.0f);
        for (int i = 0; axes && i < count; ++i)
            joystickAxes_[size_t(i)] = axes[i];
    }
    // The previous buttons grow to match, so a newly reported button compares against false on its
    // first sample.
    if (previousJoystickButtons_.size() < joystickButtons_.size())
        previousJoystickButtons_.resize(joystickButtons_.size(), false);

    if (window_)
    {
        const std::array<int, kKeyCount> &keyMap = KeyMap();
        for (int k = 0; k < kKeyCount; ++k)
        {
            const int code = keyMap[size_t(k)];
            // A key reads as down if GLFW holds it now or if a press arrived since the last
            // sample.
            keys_[size_t(k)] =
                code != GLFW_KEY_UNKNOWN && (glfwGetKey(window_, code) == GLFW_PRESS || events_.pressed[size_t(code)]);
        }
        events_.pressed.fill(false);
        // swap gives presses_ this sample's list and hands the old list to events_ to be cleared.
        // Resetting taken_ discards presses that were never taken.
        presses_.swap(events_.presses);
        events_.presses.clear();
        taken_ = 0;
        double x = 0.0, y = 0.0;
        glfwGetCursorPos(window_, &x, &y);
        mousePosition_ = glm::vec2(float(x), float(y));
        for (int b = 0; b < kMouseButtonCount; ++b)
            mouseButtons_[size_t(b)] = glfwGetMouseButton(window_, GLFW_MOUSE_BUTTON_LEFT + b) == GLFW_PRESS;
    }

    // Scroll is read even without a window. It is reset so that a sample with no scroll event
    // reports 0.
    scroll_ = float(events_.scroll);
    events_.scroll = 0.0;
}

// An index out of range reads as up; for example, button -1 or button 5 with 3 mouse buttons gives
// false.
bool InputManager::At(const std::vector<bool> &states, int index)
{
    return index >= 0 && size_t(index) < states.size() && states[size_t(index)];
}

bool InputManager::At(const std::array<bool, kKeyCount> &states, EKey key)
{
    int index = int(key);
    return index >= 0 && index < kKeyCount && states[size_t(index)];
}

bool InputManager::HasJoystick()
{
    return joystick_ != -1;
}

bool InputManager::IsJoystickButtonDown(int button)
{
    return At(joystickButtons_, button);
}

bool InputManager::IsJoystickButtonPressed(int button)
{
    // This is true only on the first sample where the button is down after being up.
    return At(joystickButtons_, button) && !At(previousJoystickButtons_, button);
}

bool InputManager::IsJoystickButtonReleased(int button)
{
    return !At(joystickButtons_, button) && At(previousJoystickButtons_, button);
}

float InputManager::GetJoystickAxis(int axis)
{
    // An axis out of range gives 0.
    return axis >= 0 && size_t(axis) < joystickAxes_.size() ? joystickAxes_[size_t(axis)] : 0.0f;
}

bool InputManager::HasMouse()
{
    // True whether or not a window was given.
    return true;
}

glm::vec2 InputManager::GetMousePosition()
{
    return mousePosition_;
}

float InputManager::GetMouseScroll()
{
    return scroll_;
}

bool InputManager::IsMouseButtonDown(int button)
{
    return At(mouseButtons_, button);
}

bool InputManager::IsMouseButtonPressed(int button)
{
    return At(mouseButtons_, button) && !At(previousMouseButtons_, button);
}

bool InputManager::IsMouseButtonReleased(int button)
{
    return !At(mouseButtons_, button) && At(previousMouseButtons_, button);
}

bool InputManager::HasKeyboard()
{
    return true;
}

bool InputManager::IsKeyDown(EKey key)
{
    return At(keys_, key);
}

bool InputManager::IsKeyPressed(EKey key)
{
    return At(keys_, key) && !At(previousKeys_, key);
}

bool InputManager::IsKeyReleased(EKey key)
{
    return !At(keys_, key) && At(previousKeys_, key);
}

// Presses come out in arrival order. Once all are taken, this returns false until the next Update.
bool InputManager::TakeKeyPress(KeyPress &press)
{
    if (taken_ >= presses_.size())
        return false;
    press = presses_[taken_++];
    return true;
}

} // namespace gl44
} // namespace morv
