#pragma once

#include <string>

#include <morv/Cache.h>
#include <morv/Plugin.h>

namespace morv
{

// Turns PNG files into 4-channel UInt8 pixmaps.
class LoaderPNG : public ILoader
{
public:
    ~LoaderPNG() override;
    // The name ends in ".png", case-sensitive: its last extension picks the loader.
    bool CanLoad(const std::string &name) override;
    // A new Pixmap owned by the caller; null when the file cannot be opened or
    // is no valid PNG.
    void *Load(const std::string &name) override;
    // Does nothing.
    void Unload(const std::string &name, void *object) override;
};

} // namespace morv
