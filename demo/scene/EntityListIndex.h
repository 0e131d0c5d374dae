#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace morv
{
class Configuration;
}

// The keys that list each scene's entities (those starting with
// "SCENE.entities"), found in one pass over the scenes configuration, so that
// building n scenes reads the store once instead of once per scene.
class EntityListIndex
{
public:
    explicit EntityListIndex(const morv::Configuration &scenes);

    // Exactly what scenes.ListKeys(sceneName + ".entities") gives, in store order.
    const std::vector<std::string> &Keys(const std::string &sceneName) const;

private:
    std::unordered_map<std::string, std::vector<std::string>> keysByScene_;
};
