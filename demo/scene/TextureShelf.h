#pragma once

#include <map>
#include <string>
#include <utility>

namespace morv
{
class Pixmap;
namespace gpu
{
class ITexture;
}
} // namespace morv

// Sprite textures by image, shared by the sprites that show one image and by
// the sprite libraries of shows built one after the other (a show reloaded
// while it plays), so that an image is uploaded once while the engine's cache
// holds the same pixmap for it. Each texture counts its takers and is deleted
// when the last one gives it back.
class TextureShelf
{
public:
    TextureShelf() = default;
    // Textures still taken are left to their takers.
    ~TextureShelf() = default;
    TextureShelf(const TextureShelf &) = delete;
    TextureShelf &operator=(const TextureShelf &) = delete;

    // The texture of the image named source, made from pixmap (nearest
    // filtering, clamped to the edges) through Engine::gGraphicsDevice unless
    // one was made from the same pixmap and is still taken. Null without a
    // device or pixmap. Give it back with Give.
    morv::gpu::ITexture *Take(const std::string &source, morv::Pixmap *pixmap);
    // Gives back a texture from Take; the last taker's call deletes it (call
    // it while the graphics device exists). Null is ignored.
    void Give(morv::gpu::ITexture *texture);

    // Textures made since the shelf was created.
    int Uploads() const { return uploads_; }
    // Textures held now.
    size_t Size() const { return shelf_.size(); }

private:
    struct Entry
    {
        morv::gpu::ITexture *texture = nullptr;
        int takers = 0;
    };

    // By image name and pixmap: a changed image is a new pixmap in the cache,
    // while the old texture may still be drawn by the show being replaced.
    std::map<std::pair<std::string, const morv::Pixmap *>, Entry> shelf_;
    int uploads_ = 0;
};
