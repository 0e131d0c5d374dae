/*
 * Builds a show's sprite definitions from an assets configuration and keeps them in named groups
 * that own them. The constructor hands every key under the declaration prefix to Declare. Declare
 * splits the key into a group and a sprite name and reads the definition keys. It then loads the
 * image through the engine cache, checks it against the pixel budget and takes a texture for it
 * from the shelf. Textures go back to the shelf only through ReleaseTextures; Rewind and
 * ReleaseTextures reach every sprite through its group.
 */
#include "scene/SpriteLibrary.h"

#include "scene/DataText.h"
#include "scene/TypedKeys.h"

#include <vector>

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Log.h>
#include <morv/Pixmap.h>
#include <morv/Platform.h>

namespace
{

const std::string kDeclarationPrefix = "assets";
const std::string kDeclarationMarker = "assets.";
const char *const kWhere = "the assets file";

// Splits at every dot and keeps empty pieces: "title.logo.big" gives title, logo, big, and "a..b"
// gives a, an empty piece, b. Text with no dot comes back as the only piece, so the result is
// never empty.
std::vector<std::string> SplitAtDots(const std::string &text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

} // namespace

SpriteDef *SpriteGroup::Find(const std::string &name) const
{
    auto found = sprites_.Find(name);
    return found == sprites_.end() ? nullptr : found->value.get();
}

std::vector<std::string> SpriteGroup::Names() const
{
    std::vector<std::string> names;
    for (const auto &entry : sprites_)
        names.push_back(entry.key);
    return names;
}

bool SpriteGroup::Insert(const std::string &name, std::unique_ptr<SpriteDef> sprite)
{
    auto inserted = sprites_.Insert(name);
    if (!inserted.second)
        return false;
    inserted.first->value = std::move(sprite);
    return true;
}

void SpriteGroup::ReleaseTextures(TextureShelf &shelf)
{
    for (auto &entry : sprites_)
    {
        if (entry.value)
        {
            shelf.Give(entry.value->texture);
            // Cleared so that a second ReleaseTextures passes null to Give, which ignores it,
            // instead of giving the same texture back twice.
            entry.value->texture = nullptr;
        }
    }
}

void SpriteGroup::Rewind()
{
    for (auto &entry : sprites_)
    {
        if (entry.value)
            entry.value->Rewind();
    }
}

// ownShelf_ is declared before shelf_, so it is built first and shelf_ can point at it when no
// shelf was passed; the declarations run only once both are set.
SpriteLibrary::SpriteLibrary(const morv::Configuration &assets, TextureShelf *shelf, unsigned long long pixelBudget)
    : pixelBudget_(pixelBudget), ownShelf_(shelf ? nullptr : std::make_unique<TextureShelf>()),
      shelf_(shelf ? shelf : ownShelf_.get())
{
    for (const std::string &key : assets.ListKeys(kDeclarationPrefix))
        Declare(assets, key);
}

SpriteGroup *SpriteLibrary::GetGroup(const std::string &name)
{
    // Insert yields the existing entry for a known name, so a group is made only while its slot is
    // empty; asking for any name leaves at least an empty group behind.
    auto entry = groups_.Insert(name).first;
    if (!entry->value)
        entry->value = std::make_unique<SpriteGroup>();
    return entry->value.get();
}

void SpriteLibrary::ReleaseTextures()
{
    for (auto &entry : groups_)
        entry.value->ReleaseTextures(*shelf_);
}

void SpriteLibrary::Rewind()
{
    for (auto &entry : groups_)
        entry.value->Rewind();
}

void SpriteLibrary::Declare(const morv::Configuration &assets, const std::string &key)
{
    // The marker is searched anywhere in the key, and its first occurrence is cut out:
    // "assets.title.logo" leaves the path "title.logo".
    const size_t marker = key.find(kDeclarationMarker);
    if (marker == std::string::npos)
    {
        morv::LogLine(morv::Severity::Warning, "Kelvane")
            << "assets key \"" << key << "\" declares no sprite (expected assets.GROUP.NAME); skipped";
        return;
    }
    std::string path = key;
    path.erase(marker, kDeclarationMarker.size());
    const std::vector<std::string> parts = SplitAtDots(path);
    // Only the first two pieces are used: "title.logo.big" files sprite "logo" in group "title",
    // while the definition keys below keep the whole path.
    if (parts.size() < 2)
    {
        morv::LogLine(morv::Severity::Warning, "Kelvane")
            << "assets key \"" << key << "\" names no sprite (expected assets.GROUP.NAME); skipped";
        return;
    }
    const std::string &groupName = parts[0];
    const std::string &name = parts[1];
    SpriteGroup *group = GetGroup(groupName);
    // The first declaration stays; checking first spares a second upload.
    if (group->Find(name))
    {
        morv::LogLine(morv::Severity::Warning, "Kelvane")
            << "assets key \"" << key << "\" declares sprite \"" << name << "\" of group \"" << groupName
            << "\" again; the first declaration stays";
        return;
    }

    const std::string definition = "spritedef." + path;
    const std::string source = assets.Get(definition + ".src").AsString();
    using Type = morv::TypedValue;
    uint32_t frameCount = 1;
    if (HasTypedKey(assets, definition + ".numframes", Type::UInt, kWhere))
        frameCount = assets.Get(definition + ".numframes").AsUInt();
    float frameDuration = 1.0f;
    if (HasTypedKey(assets, definition + ".frameduration", Type::Float, kWhere))
        frameDuration = assets.Get(definition + ".frameduration").AsFloat();
    uint32_t startFrame = 0;
    if (HasTypedKey(assets, definition + ".startid", Type::UInt, kWhere))
        startFrame = assets.Get(definition + ".startid").AsUInt();
    uint32_t endFrame = 0;
    if (HasTypedKey(assets, definition + ".endid", Type::UInt, kWhere))
        endFrame = assets.Get(definition + ".endid").AsUInt();
    // Corrected before endFrame is derived, because with 0 frames frameCount - 1 would wrap to the
    // largest uint32_t.
    if (frameCount == 0)
    {
        morv::LogLine(morv::Severity::Warning, "Kelvane") << "\"" << definition << ".numframes\" is 0; read as 1";
        frameCount = 1;
    }
    // An end of 0, whether written or absent, means the last frame: 8 frames give endFrame 7. A
    // loop that ends at frame 0 therefore needs numframes 1.
    if (endFrame == 0)
        endFrame = frameCount - 1;

    if (source.empty())
    {
        morv::LogLine(morv::Severity::Warning, "Kelvane")
            << "sprite \"" << name << "\" in group \"" << groupName << "\" has no image (\"" << definition
            << ".src\" in the assets file); sprite skipped";
        return;
    }
    if (!StaysInData(source, definition + ".src", kWhere))
        return;
    // Read before Get, which loads the image into the cache on a miss; it later tells whether this
    // call put the pixmap there.
    const bool cached = morv::Engine::gCache && morv::Engine::gCache->Has(source);
    morv::Pixmap *pixmap = morv::Engine::gCache ? morv::Engine::gCache->Get<morv::Pixmap>(source) : nullptr;
    if (!pixmap)
    {
        // Told apart for the author: a wrong name, a file of another kind, no
        // loader for images, or a file that is no PNG the loader can read.
        const bool present = morv::Engine::gFilesystem && morv::Engine::gFilesystem->Exists(source);
        const std::string maker = morv::Engine::gCache ? morv::Engine::gCache->LoaderOf(source) : std::string();
        const bool taken = morv::Engine::gCache && morv::Engine::gCache->Has(source);
        std::string why;
        // The tests run in this order, and the first that holds gives the reason: a missing file
        // hides the rest, and a shader loader is named before asking whether any loader took the
        // file.
        if (!present)
            why = "is not in ./data";
        else if (maker == morv::CacheLoaderOf<morv::gpu::IShader>::id)
            why = "is read by the loader " + maker + " as a shader, not as an image (a sprite's image is a .png file)";
        else if (!taken)
            why = "is read by no loader plug-in (none in ./plugins takes it; is " +
                  std::string(morv::CacheLoaderOf<morv::Pixmap>::id) + " missing or broken?)";
        else
            why = "cannot be loaded (not a PNG, damaged, cut short or too large)";
        morv::LogLine(morv::Severity::Warning, "Kelvane")
            << "image \"" << source << "\" of sprite \"" << name << "\" in group \"" << groupName << "\" " << why
            << "; sprite skipped";
        return;
    }

    // Pixels are counted once per image name, so sprites sharing one image count it once, and only
    // a new image can pass the budget.
    if (images_.count(source) == 0)
    {
        const unsigned long long pixels = static_cast<unsigned long long>(pixmap->Width()) * pixmap->Height();
        // With the default budget of 64 << 20 = 67108864 pixels and 60000000 already used, a 4096
        // x 2048 image (8388608 pixels) gives 68388608, and its sprite is skipped. A budget
        // divisible by 2^20 is printed in Mi: 67108864 >> 20 gives "64 Mi".
        if (pixels_ + pixels > pixelBudget_)
        {
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "image \"" << source << "\" of sprite \"" << name << "\" in group \"" << groupName << "\" ("
                << pixmap->Width() << " x " << pixmap->Height() << ") would take the show's images past the "
                << (pixelBudget_ % (1u << 20) == 0 ? std::to_string(pixelBudget_ >> 20) + " Mi"
                                                   : std::to_string(pixelBudget_))
                << " pixels they may have together (" << pixels_ << " pixels already); sprite skipped";
            // Loaded just now for this sprite alone: its memory goes at once.
            if (!cached)
                delete static_cast<morv::Pixmap *>(morv::Engine::gCache->Remove(source));
            return;
        }
        images_.insert(source);
        pixels_ += pixels;
    }

    auto sprite = std::make_unique<SpriteDef>();
    sprite->width = static_cast<float>(pixmap->Width());
    sprite->height = static_cast<float>(pixmap->Height());
    // The shelf returns the texture already made from this same pixmap and adds a taker, or it
    // uploads a new one. Without a graphics device it returns null and the sprite has no texture.
    sprite->texture = shelf_->Take(source, pixmap);
    sprite->frameCount = frameCount;
    sprite->startFrame = startFrame;
    sprite->endFrame = endFrame;
    sprite->frameDuration = frameDuration;
    group->Insert(name, std::move(sprite));
}
