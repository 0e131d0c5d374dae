#pragma once

#include "scene/SpriteDef.h"
#include "scene/TextureShelf.h"

#include <memory>
#include <set>
#include <string>

#include <morv/OrderedHashTable.h>

namespace morv
{
class Configuration;
}

// The sprites of one group (the scene that uses them), by name. Owns them.
class SpriteGroup
{
public:
    SpriteGroup() = default;
    SpriteGroup(const SpriteGroup &) = delete;
    SpriteGroup &operator=(const SpriteGroup &) = delete;

    // The sprite of that name, or null.
    SpriteDef *Find(const std::string &name) const;
    // The sprites' names, in the table's order.
    std::vector<std::string> Names() const;
    // Files the sprite under the name and takes it; when the name is already
    // present the first sprite stays, the given one is deleted and false returned.
    bool Insert(const std::string &name, std::unique_ptr<SpriteDef> sprite);

    // Gives every sprite's texture back to the shelf and clears the pointers.
    void ReleaseTextures(TextureShelf &shelf);
    // Every sprite's loop back to the state it was loaded in.
    void Rewind();

private:
    morv::OrderedHashTable<std::unique_ptr<SpriteDef>> sprites_;
};

// Every sprite of the assets configuration, by group and name, with its image
// uploaded to a texture (nearest filtering, clamped to the edges).
//
// A sprite "name" of group "group" is declared by any key "assets.group.name"
// (further parts are ignored but stay in the definition keys) and described by
// "spritedef.group.name" + ".src" (image file), ".numframes" (1),
// ".frameduration" (1.0 s), ".startid" (0), ".endid" (0, meaning the last frame).
class SpriteLibrary
{
public:
    // The most pixels a show's images may have together: as many as one
    // image may have, 256 MiB once decoded, held in memory and again as
    // textures. An image past it is named and its sprites are left out.
    static constexpr unsigned long long kPixelBudget = 64ull << 20;

    // Reads every declaration through Engine::gCache and uploads the images
    // through Engine::gGraphicsDevice. A key that names no group and sprite,
    // or whose image cannot be loaded, is skipped with one line on standard
    // error; so is a repeated declaration (the first one stays). A frame count
    // of 0 reads as 1, also with one line in the log. Textures come
    // from the shelf (not owned, outlives the library's textures), or from
    // one of the library's own when null.
    // Images past pixelBudget pixels together are left out, each named.
    explicit SpriteLibrary(const morv::Configuration &assets, TextureShelf *shelf = nullptr,
                           unsigned long long pixelBudget = kPixelBudget);
    // Frees the groups and sprites but not the textures: they may outlive the
    // graphics device's users (see ReleaseTextures).
    ~SpriteLibrary() = default;
    SpriteLibrary(const SpriteLibrary &) = delete;
    SpriteLibrary &operator=(const SpriteLibrary &) = delete;

    // The group of that name, created empty on first request; owned by the library.
    SpriteGroup *GetGroup(const std::string &name);

    // Gives back every sprite's texture; call it while the graphics device exists.
    void ReleaseTextures();
    // Every sprite's loop back to the state it was loaded in.
    void Rewind();

private:
    // Reads one declaration and files its sprite, or logs why not.
    void Declare(const morv::Configuration &assets, const std::string &key);

    morv::OrderedHashTable<std::unique_ptr<SpriteGroup>> groups_;
    // The images in use and their pixels together, against kPixelBudget.
    std::set<std::string> images_;
    unsigned long long pixels_ = 0;
    unsigned long long pixelBudget_;
    std::unique_ptr<TextureShelf> ownShelf_;
    TextureShelf *shelf_;
};
