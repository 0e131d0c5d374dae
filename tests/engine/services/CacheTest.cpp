/*
 * Tests the name-keyed cache, first on its own and then through an engine started with fake
 * plug-ins. The standalone cases check several behaviours: the first entry stored under a name
 * wins, and deleting a stored entry drops its name while destroying a copy does not. They also
 * check that Remove hands back only caller-given entries, that a stored null counts as present,
 * and that entries outlive the cache. The fixture copies fake platform and loader libraries into a
 * sandbox, writes data files, starts the engine and then clears the recorded events, so each test
 * compares only the events its own calls cause. Names listed in texts_ and objects_ are deleted in
 * TearDown while gCache still exists, before Engine::Terminate.
 */
#include <morv/Cache.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <morv/Engine.h>

#include "Fakes.h"
#include "Sandbox.h"

namespace
{

using morv::Cache;
using morv::Engine;
using morv::ICacheEntry;
using morv::StringCacheEntry;
namespace fakes = morv::fakes;

TEST(Cache, CreateKeepsTheFirstEntryOfAName)
{
    Cache cache;
    cache.CreateString("a", "first");
    // A second CreateString under a taken name is ignored, so the text stays "first".
    cache.CreateString("a", "second");
    EXPECT_EQ(cache.LoadString("a"), "first");

    StringCacheEntry other("other");
    // A caller's entry offered under a taken name is not stored, and its owner stays null.
    cache.Create("a", &other);
    EXPECT_EQ(other.Owner(), nullptr);
    EXPECT_EQ(cache.LoadString("a"), "first");

    // The test deletes the stored entry itself, and that deletion alone makes Has report the name
    // gone.
    delete cache.Get<StringCacheEntry>("a");
    EXPECT_FALSE(cache.Has("a"));
}

TEST(Cache, DestroyingAStoredEntryForgetsItsNameButACopyDoesNot)
{
    Cache cache;
    // The entry is built with the cache as its owner; the empty string is an ordinary name here.
    auto *entry = new StringCacheEntry("text", &cache);
    cache.Create("", entry);
    EXPECT_TRUE(cache.Has(""));
    EXPECT_EQ(cache.Get<StringCacheEntry>(""), entry);
    {
        // The copy carries the same owner, yet its destruction at the end of the block leaves ""
        // stored, as the check after the block shows.
        StringCacheEntry copy(*entry);
        EXPECT_EQ(copy.Owner(), &cache);
        EXPECT_EQ(copy.String(), "text");
    }
    EXPECT_TRUE(cache.Has(""));
    // Only deleting the original stored entry removes the name.
    delete entry;
    EXPECT_FALSE(cache.Has(""));
}

TEST(Cache, RemoveForgetsANameAndHandsBackWhatItHeld)
{
    Cache cache;
    cache.CreateString("text", "old");
    // For an entry the cache made itself, Remove returns nullptr but still forgets the name, so
    // the next CreateString stores "new".
    EXPECT_EQ(cache.Remove("text"), nullptr);
    EXPECT_FALSE(cache.Has("text"));
    cache.CreateString("text", "new");
    EXPECT_EQ(cache.LoadString("text"), "new");
    cache.Remove("text");

    StringCacheEntry held("held");
    cache.Create("held", &held);
    // For a caller's entry, Remove returns its address as void*, reached through ICacheEntry*
    // because that base pointer is what the cache holds.
    EXPECT_EQ(cache.Remove("held"), static_cast<void *>(static_cast<ICacheEntry *>(&held)));
    EXPECT_FALSE(cache.Has("held"));
    // A name never stored also gives nullptr.
    EXPECT_EQ(cache.Remove("absent"), nullptr);
}

TEST(Cache, StoredNullIsPresent)
{
    Cache cache;
    // A null entry occupies the name: Has is true, Get gives null and LoadString gives an empty
    // string.
    cache.Create("nothing.alpha", nullptr);
    EXPECT_TRUE(cache.Has("nothing.alpha"));
    EXPECT_EQ(cache.Get<fakes::LoadedObject>("nothing.alpha"), nullptr);
    EXPECT_EQ(cache.LoadString("nothing.alpha"), "");
    // Notifying the deletion of null does not drop names that hold null.
    cache.NotifyDeletion(nullptr);
    EXPECT_TRUE(cache.Has("nothing.alpha"));
}

TEST(Cache, EntriesOutliveTheCache)
{
    // The cache lives in a unique_ptr so it can be destroyed while the entry pointer is still
    // held.
    auto cache = std::make_unique<Cache>();
    cache->CreateString("a", "kept");
    StringCacheEntry *entry = cache->Get<StringCacheEntry>("a");
    ASSERT_NE(entry, nullptr);
    // After the cache is gone the entry keeps its text and its owner is reset to null.
    cache.reset();
    EXPECT_EQ(entry->String(), "kept");
    EXPECT_EQ(entry->Owner(), nullptr);
    // Must not reach the destroyed cache.
    delete entry;
}

// Through the engine: the fake platform serves ./data; loaders alpha (".alpha"),
// beta (".alpha", ".beta") and absent (no instance) are installed.
class CacheWithLoadersTest : public SandboxTest
{
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        // Initialize("fake") finds the platform by these file names in ./plugins.
        CopyFile(FAKE_PLATFORM_PLUGIN, "plugins/morvplatform_fake.so");
        CopyFile(FAKE_ALPHA_PLUGIN, "plugins/morvloader_fake_alpha.so");
        CopyFile(FAKE_BETA_PLUGIN, "plugins/morvloader_fake_beta.so");
        CopyFile(FAKE_ABSENT_PLUGIN, "plugins/morvloader_fake_absent.so");
        WriteFile("data/notes.txt", "first version");
        WriteFile("data/image.alpha", "alpha data");
        WriteFile("data/image.beta", "beta data");
        WriteFile("data/x.alpha.txt", "inside");
        Engine::Initialize("fake");
        ASSERT_NE(Engine::gCache, nullptr);
        // Startup events are cleared so each test sees only what its own calls record.
        fakes::Get().events.clear();
    }

    void TearDown() override
    {
        // Entries are deleted before Terminate, while gCache can still be asked for them.
        for (const std::string &name : texts_)
            delete Engine::gCache->Get<StringCacheEntry>(name);
        for (const std::string &name : objects_)
            delete Engine::gCache->Get<fakes::LoadedObject>(name);
        Engine::Terminate();
        SandboxTest::TearDown();
    }

    // Names whose objects the test releases at the end.
    std::vector<std::string> texts_;
    std::vector<std::string> objects_;
};

TEST_F(CacheWithLoadersTest, LoadStringReadsAFileOnce)
{
    // The name is listed before loading so TearDown releases the entry whatever the checks find.
    texts_ = {"notes.txt"};
    const std::string &first = Engine::gCache->LoadString("notes.txt");
    // The file changes between the two loads, yet the second call returns the same string object
    // and only one Open is recorded.
    WriteFile("data/notes.txt", "second version");
    const std::string &second = Engine::gCache->LoadString("notes.txt");
    EXPECT_EQ(first, "first version");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(fakes::EventsStartingWith("filesystem.Open"), std::vector<std::string>{"filesystem.Open notes.txt"});
}

TEST_F(CacheWithLoadersTest, LoadStringOfAnUnreadableNameIsEmptyAndNotStored)
{
    // A read that fails returns an empty string and stores nothing under the name.
    EXPECT_EQ(Engine::gCache->LoadString("missing.txt"), "");
    EXPECT_FALSE(Engine::gCache->Has("missing.txt"));
    // A file that appears later is read then.
    texts_ = {"missing.txt"};
    WriteFile("data/missing.txt", "now here");
    EXPECT_EQ(Engine::gCache->LoadString("missing.txt"), "now here");
}

TEST_F(CacheWithLoadersTest, GetAsksTheLoadersInOrderAndStopsAtTheFirstWillingOne)
{
    struct Case
    {
        std::string name;
        std::string loader;
        std::vector<std::string> events;
    };
    // Each expected event list runs alpha's CanLoad first, then Load by the loader that accepted,
    // then the file's Open and deletion. For image.beta, alpha declines first, so beta loads it.
    const std::vector<Case> cases = {
        {"image.alpha",
         "alpha",
         {"alpha.CanLoad image.alpha", "alpha.Load image.alpha", "filesystem.Open image.alpha", "file.delete"}},
        {"image.beta",
         "beta",
         {"alpha.CanLoad image.beta", "beta.CanLoad image.beta", "beta.Load image.beta", "filesystem.Open image.beta",
          "file.delete"}},
        // The marker may stand anywhere in the name.
        {"x.alpha.txt",
         "alpha",
         {"alpha.CanLoad x.alpha.txt", "alpha.Load x.alpha.txt", "filesystem.Open x.alpha.txt", "file.delete"}},
    };
    for (const Case &c : cases)
    {
        // The name is listed before Get so TearDown releases the object.
        objects_.push_back(c.name);
        fakes::Get().events.clear();
        auto *object = Engine::gCache->Get<fakes::LoadedObject>(c.name);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->loader, c.loader);
        EXPECT_EQ(object->name, c.name);
        EXPECT_EQ(fakes::Get().events, c.events) << c.name;
        // The second request is served from the cache.
        fakes::Get().events.clear();
        EXPECT_EQ(Engine::gCache->Get<fakes::LoadedObject>(c.name), object);
        EXPECT_TRUE(fakes::Get().events.empty()) << c.name;
    }
    // A name that a loader filled holds no text.
    EXPECT_EQ(Engine::gCache->LoadString("image.alpha"), "");
}

TEST_F(CacheWithLoadersTest, NamesNoLoaderTakesStayAbsent)
{
    // A name with no dot-marker reaches no loader at all, so no CanLoad is recorded and nothing is
    // stored.
    EXPECT_EQ(Engine::gCache->Get<fakes::LoadedObject>("noextension"), nullptr);
    EXPECT_TRUE(fakes::Get().events.empty());
    EXPECT_FALSE(Engine::gCache->Has("noextension"));

    // Both installed loaders are asked and decline; the absent loader appears in no event.
    EXPECT_EQ(Engine::gCache->Get<fakes::LoadedObject>("sound.gamma"), nullptr);
    EXPECT_EQ(fakes::Get().events, (std::vector<std::string>{"alpha.CanLoad sound.gamma", "beta.CanLoad sound.gamma"}));
    EXPECT_FALSE(Engine::gCache->Has("sound.gamma"));
}

TEST_F(CacheWithLoadersTest, ALoadThatProducesNothingIsStoredAsNullAndNotRetried)
{
    // Alpha accepts the name, but its Load yields nothing, and the name is then stored holding
    // null.
    EXPECT_EQ(Engine::gCache->Get<fakes::LoadedObject>("missing.alpha"), nullptr);
    EXPECT_TRUE(Engine::gCache->Has("missing.alpha"));
    fakes::Get().events.clear();
    // Writing the file afterwards changes nothing: the stored null answers the next Get with no
    // events.
    WriteFile("data/missing.alpha", "too late");
    EXPECT_EQ(Engine::gCache->Get<fakes::LoadedObject>("missing.alpha"), nullptr);
    EXPECT_TRUE(fakes::Get().events.empty());
}

} // namespace
