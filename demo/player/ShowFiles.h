#pragma once

#include <set>
#include <string>
#include <vector>

namespace morv
{
class Configuration;
}

namespace kelvane
{

// The shader files the player draws with, named below ./data.
const std::vector<std::string> &PlayerShaderNames();

// Every data file the show described by demo reads, below ./data: the demo
// description, the assets, scenes and triggers files, the player's shaders,
// the shaders the scenes file names for its entities and the sprite images
// that the assets file names (read through the engine's cache).
std::set<std::string> ShowFileNames(const morv::Configuration &demo);

// The shader files among them: the player's and those entities draw with.
std::vector<std::string> ShowShaderNames(const morv::Configuration &demo);

} // namespace kelvane
