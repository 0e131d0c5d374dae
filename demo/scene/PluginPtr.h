#pragma once

#include <memory>

// What a plug-in made through a factory of the engine's interfaces (a GPU
// object, a file, a sound stream) is released with delete through the
// interface; PluginPtr holds one, so that every path out of a scope releases
// it. Its code lives in the plug-in's library: every owner must be gone
// before the engine terminates, which an EngineSession declared before the
// owners ensures.
template <typename T>
using PluginPtr = std::unique_ptr<T>;
