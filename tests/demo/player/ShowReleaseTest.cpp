// A show loaded by the player on the fake platform: whichever way loading
// ends, everything the platform plug-in made for it (the soundtrack's file
// and stream, the GPU objects) is released before the plug-in unloads.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <morv/Cache.h>
#include <morv/Engine.h>

#include "EngineSession.h"
#include "Fakes.h"
#include "LoadedShow.h"
#include "Sandbox.h"

namespace
{

namespace fakes = morv::fakes;
using namespace kelvane;

class ShowReleaseTest : public SandboxTest
{
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        CopyFile(FAKE_PLATFORM_PLUGIN, "plugins/morvplatform_fake.so");
        // The fake sound lasts a second a thousand bytes: 4 s.
        WriteFile("data/music.ogg", std::string(4000, 'x'));
    }
};

TEST_F(ShowReleaseTest, WhatThePlugInMadeGoesBeforeItUnloads)
{
    struct Case
    {
        const char *what;
        const char *demo;
        double from;
        bool loaded;
        int status;
    };
    const std::string demo = "soundtrack = music.ogg\ntempo = float(120)\n";
    for (const Case &c : {
             Case{"a show that loads", "", 0.0, true, 0},
             Case{"--from past the music's end", "", 100.0, false, 2},
             Case{"tracks' text that does not compile", "tracks = broken.tracks\n", 0.0, false, 1},
         })
    {
        WriteFile("data/kelvane.demo", demo + c.demo);
        WriteFile("data/broken.tracks", "track \"[SCENEID]\"\n    b0      two       hold\n");
        fakes::Reset();
        PlayerOptions options;
        options.width = 64;
        options.height = 48;
        options.from = c.from;
        options.pluginDirectories = {"./plugins"};
        int liveWhileLoaded = 0;
        {
            EngineSession session("fake");
            ASSERT_TRUE(session.Initialize(options.pluginDirectories)) << c.what;
            ASSERT_TRUE(session.CreateContext(options.width, options.height, false, false)) << c.what;
            LoadedShow show;
            int status = -1;
            const CaptureRequest request = CaptureRequestFrom(options);
            EXPECT_EQ(LoadShow(options, request, CaptureFormat(), show, status), c.loaded) << c.what;
            EXPECT_EQ(status, c.status) << c.what;
            ASSERT_NE(show.stream, nullptr) << c.what;
            liveWhileLoaded = fakes::Get().gpuObjects;
            // The cache's texts live until the process ends by design: this one goes here.
            delete morv::Engine::gCache->Get<morv::StringCacheEntry>("kelvane.demo");
        }
        // The show held GPU objects, so that their count at the unload means something.
        EXPECT_GT(liveWhileLoaded, 0) << c.what;
        EXPECT_EQ(fakes::Get().gpuObjectsAtUnload, 0) << c.what;
        const std::vector<std::string> &events = fakes::Get().events;
        const auto at = [&events](const std::string &event) {
            return std::find(events.begin(), events.end(), event) - events.begin();
        };
        const auto unload = at("unload /platform/fake");
        ASSERT_LT(unload, static_cast<long>(events.size())) << c.what;
        EXPECT_LT(at("file.delete"), at("platform.Terminate")) << c.what;
        EXPECT_LT(at("stream.delete"), at("audio.delete")) << c.what;
        EXPECT_LT(at("audio.delete"), unload) << c.what;
    }
}

} // namespace
