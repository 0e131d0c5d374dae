#pragma once

#include <set>
#include <string>
#include <vector>

#include <morv/Platform.h>

// Shared state of the fake plug-ins and the tests that drive them. It lives in
// the library morvfakes, which the tests and the fake plug-ins both link, so a
// plug-in loaded at run time records into the same place the test reads.

namespace morv
{
namespace fakes
{

struct State
{
    // What the fakes did, in order: "platform.Initialize", "window.Create 640x480 windowed", ...
    std::vector<std::string> events;
    // Directory the fake file system serves, read when it is created.
    std::string dataRoot = "./data";
    // Keys the fake keyboard reports as down at the next Update.
    std::set<EKey> keysDown;
    // Seconds of fake time each Present adds; sound streams play in fake time.
    double secondsPerPresent = 1.0 / 60.0;
    // Fake time since the last Reset, advanced by Present.
    double time = 0.0;
    // Presents so far; the window reports ShouldClose once closeAfterPresents (when not 0) is reached.
    unsigned presents = 0;
    unsigned closeAfterPresents = 0;
    // When not empty, the platform's Initialize, the window's Create or the
    // device's Initialize fails with this problem.
    std::string platformProblem;
    std::string windowProblem;
    std::string deviceProblem;
    // Recording GPU objects that their callers own, alive now, and when the
    // fake platform's library was unloaded (-1: not yet).
    int gpuObjects = 0;
    int gpuObjectsAtUnload = -1;
};

// The one state of the process.
State &Get();
// Back to a fresh state.
void Reset();
// Appends an event.
void Record(const std::string &event);
// The events whose text starts with the prefix, in order.
std::vector<std::string> EventsStartingWith(const std::string &prefix);

// An object that the fake loaders produce.
struct LoadedObject
{
    std::string loader;
    std::string name;
    // The file's text.
    std::string text;
};

} // namespace fakes
} // namespace morv
