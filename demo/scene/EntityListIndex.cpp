#include "scene/EntityListIndex.h"

#include <morv/Configuration.h>

namespace
{

const std::string kMarker = ".entities";

} // namespace

EntityListIndex::EntityListIndex(const morv::Configuration &scenes)
{
    // A key starts with "S.entities" exactly when ".entities" occurs in it
    // right after S, so every occurrence names one scene that lists the key.
    for (const std::string &key : scenes.ListKeys(""))
    {
        for (size_t at = key.find(kMarker); at != std::string::npos; at = key.find(kMarker, at + 1))
            keysByScene_[key.substr(0, at)].push_back(key);
    }
}

const std::vector<std::string> &EntityListIndex::Keys(const std::string &sceneName) const
{
    static const std::vector<std::string> none;
    auto found = keysByScene_.find(sceneName);
    return found == keysByScene_.end() ? none : found->second;
}
