#pragma once

#include <morv/Export.h>
#include <string>

#include <glm/vec2.hpp>

#include <morv/Plugin.h>

// Platform services: window, input, files. The platform plug-in implements them;
// the engine publishes one object of each through morv::Engine. Every interface
// is used on the main thread only. Objects that a factory returns are created
// with new inside the plug-in and owned by the caller, who deletes them through
// the interface pointer.

namespace morv
{

class IFilesystem;
class IWindow;
class IInputManager;

namespace gpu
{
class IGraphicsDevice;
}

namespace audio
{
class IAudioDevice;
}

// The engine's own key codes, numbered from 0 without gaps.
enum class EKey : int
{
    Backspace = 0,
    Delete,
    Tab,
    Enter,
    Escape,
    Space,
    Up,
    Down,
    Left,
    Right,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    F1 = 15,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    LeftShift = 27,
    LeftControl,
    LeftSuper,
    LeftAlt,
    RightAlt,
    RightSuper,
    RightControl,
    RightShift,
    A = 35,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    // Digits of the main block.
    Num0 = 61,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Keypad0 = 71,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadDecimal = 81,
    KeypadDivide,
    KeypadMultiply,
    KeypadAdd,
    KeypadSubtract,
    KeypadEnter,
    Apostrophe = 87,
    Backslash,
    Comma,
    Equal,
    Minus,
    Period,
    Slash,
    // Stands for no physical key; never reads as down.
    NoKey = 94,
};

// Origin of IFile::Seek.
enum class ESeekOrigin : int
{
    Begin = 0,
    Current = 1,
    End = 2,
};

// The platform plug-in's instance.
class MORV_API IPlatform : public IPlugin
{
public:
    // Starts the window system; true on success, else false with problem
    // set to one line saying why (not logged). Called once, before anything else.
    virtual bool Initialize(std::string &problem) = 0;
    // Ends the window system, destroying a window that is still open. Called once, last.
    virtual void Terminate() = 0;
    // A new file system rooted at "./data"; owned by the caller.
    virtual IFilesystem *CreateFilesystem() = 0;
    // The platform's one window, created (not opened) by the first call; owned by the engine.
    virtual IWindow *GetWindow() = 0;
    // A new input manager bound to GetWindow's window, which must be open; owned by the caller.
    virtual IInputManager *CreateInputManager() = 0;
    // A new graphics device, not initialised; owned by the caller.
    virtual gpu::IGraphicsDevice *CreateGraphicsDevice() = 0;
    // A new audio device on the default sound output; owned by the caller.
    virtual audio::IAudioDevice *CreateAudioDevice() = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IPlatform() = default;

    // A new audio device whose streams decode and report their length but
    // play on no sound output (a silent one, in real time); owned by the
    // caller. After the destructor, so that the slots above stay where they were.
    virtual audio::IAudioDevice *CreateSilentAudioDevice() = 0;
};

class MORV_API IWindow
{
public:
    // Opens the window (full screen on the primary display when asked) with an
    // OpenGL context of that size, current on the calling thread; true on
    // success, else false with problem set to one line saying why (not
    // logged), and no window open. Called once.
    virtual bool Create(unsigned width, unsigned height, bool fullscreen, std::string &problem) = 0;
    // Records a close request: ShouldClose is true from now on.
    virtual void RequestClose() = 0;
    // True once the user closed the window or RequestClose was called.
    virtual bool ShouldClose() = 0;
    // Swaps the buffers, then processes pending window system events.
    virtual void Present() = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IWindow() = default;

    // For a program with nothing to draw: sleeps until a window system event
    // arrives (a key, an expose, a close), Wake is called or the time has
    // passed, then processes the events as Present does. True when the
    // window's contents were lost since the last Present or WaitForEvents
    // (exposed, resized) and must be drawn again. Added after the
    // destructor, so that the slots of the operations above stay.
    virtual bool WaitForEvents(double seconds) = 0;
    // Ends a WaitForEvents at once; safe to call from any thread.
    virtual void Wake() = 0;
};

// Input sampled once per frame by Update; every query reports the last sample.
// Pressed: down now, up in the sample before; Released: the reverse. Indices and
// keys the device lacks read as up (axes as 0); before the first Update all is up.
// One key going down, with the modifier keys held at that moment.
struct KeyPress
{
    EKey key;
    bool shift = false;
    bool control = false;
    bool alt = false;
    // The key's repeat while it is held (the system's key repeat); a key
    // pressed again very quickly (within the same millisecond) may also come
    // as one, as the window system cannot tell the two apart.
    bool repeat = false;
};

class MORV_API IInputManager
{
public:
    // Processes pending events and takes a new sample.
    virtual void Update() = 0;
    // Whether a joystick was connected when the manager was created.
    virtual bool HasJoystick() = 0;
    virtual bool IsJoystickButtonDown(int button) = 0;
    virtual bool IsJoystickButtonPressed(int button) = 0;
    virtual bool IsJoystickButtonReleased(int button) = 0;
    virtual float GetJoystickAxis(int axis) = 0;
    // Always true.
    virtual bool HasMouse() = 0;
    // Cursor position in screen units relative to the client area's top-left corner.
    virtual glm::vec2 GetMousePosition() = 0;
    // Vertical offset of the latest scroll event between the last two samples; 0 if none.
    virtual float GetMouseScroll() = 0;
    // Buttons: 0 left, 1 right, 2 middle.
    virtual bool IsMouseButtonDown(int button) = 0;
    virtual bool IsMouseButtonPressed(int button) = 0;
    virtual bool IsMouseButtonReleased(int button) = 0;
    // Always true.
    virtual bool HasKeyboard() = 0;
    virtual bool IsKeyDown(EKey key) = 0;
    virtual bool IsKeyPressed(EKey key) = 0;
    virtual bool IsKeyReleased(EKey key) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IInputManager() = default;

    // The keys that went down before the last Update, one press at a time in
    // the order they were pressed, each with the modifiers held at its press
    // (several presses of a key between two samples are several presses):
    // true with the next one in press, false when all were taken. Presses
    // not taken before the next Update are dropped. Added after the
    // destructor, so that the slots of the operations above stay.
    virtual bool TakeKeyPress(KeyPress &press) = 0;
};

class IFile;

// Files named by relative paths with "/" separators below the file system's root.
class MORV_API IFilesystem
{
public:
    // True when the file can be opened for reading.
    virtual bool Exists(const std::string &name) = 0;
    // A new file positioned at its start, owned by the caller; null when it cannot be opened.
    virtual IFile *Open(const std::string &name) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IFilesystem() = default;
};

// An open file; deleting it closes it.
class MORV_API IFile
{
public:
    // Reads up to count elements of size bytes from the current position; returns whole elements read.
    virtual unsigned Read(void *buffer, unsigned size, unsigned count) = 0;
    // Writes up to count elements at the current position; returns whole elements written.
    virtual unsigned Write(const void *data, unsigned size, unsigned count) = 0;
    // Moves the position; 0 on success.
    virtual int Seek(long offset, ESeekOrigin origin) = 0;
    // Length in bytes; the position is left unchanged.
    virtual long Size() = 0;
    // Reads from the file's start at most capacity bytes; returns the bytes read.
    virtual unsigned ReadAll(char *buffer, unsigned capacity) = 0;
    // The whole file as bytes in a string, zero bytes included.
    virtual std::string ReadText() = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IFile() = default;
};

} // namespace morv
