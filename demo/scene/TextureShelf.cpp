/*
 * Uploads each image once per pixmap and counts who holds it. Take makes and sets up a texture on
 * the first request for a name and pixmap pair. Give finds it by pointer and deletes it with its
 * last taker.
 */
#include "scene/TextureShelf.h"

#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Pixmap.h>

morv::gpu::ITexture *TextureShelf::Take(const std::string &source, morv::Pixmap *pixmap)
{
    morv::gpu::IGraphicsDevice *device = morv::Engine::gGraphicsDevice;
    if (device == nullptr || pixmap == nullptr)
        return nullptr;
    // operator[] files an empty entry on a miss, so a null texture marks a pair not yet uploaded.
    Entry &entry = shelf_[{source, pixmap}];
    if (entry.texture == nullptr)
    {
        entry.texture = device->CreateTexture();
        entry.texture->CreateFromPixmap(pixmap, false);
        entry.texture->SetFilter(morv::gpu::ETextureFilter::Nearest, morv::gpu::ETextureFilter::Nearest, 0);
        entry.texture->SetWrap(morv::gpu::ETextureWrap::ClampToEdge, morv::gpu::ETextureWrap::ClampToEdge);
        ++uploads_;
    }
    ++entry.takers;
    return entry.texture;
}

void TextureShelf::Give(morv::gpu::ITexture *texture)
{
    if (texture == nullptr)
        return;
    for (auto entry = shelf_.begin(); entry != shelf_.end(); ++entry)
    {
        if (entry->second.texture != texture)
            continue;
        // A pointer the shelf does not hold runs through the loop and is ignored.
        if (--entry->second.takers <= 0)
        {
            delete entry->second.texture;
            shelf_.erase(entry);
        }
        return;
    }
}
