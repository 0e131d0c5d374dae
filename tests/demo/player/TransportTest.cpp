// The live run's transport against a scripted keyboard and a music stream
// whose position the test sets, at 120 beats a minute (a beat is 0.5 s).

#include "FrameTimes.h"
#include "KeyboardOnlyInput.h"
#include "Transport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <vector>

#include <morv/Audio.h>
#include <morv/Platform.h>

using namespace kelvane;

namespace
{

using morv::EKey;

class FakeMusic : public morv::audio::IAudioStream
{
public:
    explicit FakeMusic(float length) : length_(length) {}
    float GetVolume() override { return 1.0f; }
    void SetVolume(float) override {}
    float GetPan() override { return 0.0f; }
    void SetPan(float) override {}
    void Play() override { playing_ = position_ < length_ || length_ == 0.0f; }
    void Pause() override { playing_ = false; }
    void Stop() override { playing_ = false; }
    bool IsPlaying() override { return playing_; }
    float GetLength() override { return length_; }
    float GetPosition() override { return position_; }
    void SetPosition(float seconds) override { position_ = seconds; }

    // The music playing on: it stops by itself at its end.
    void Run(float seconds)
    {
        if (!playing_)
            return;
        position_ += seconds;
        if (length_ > 0.0f && position_ >= length_)
        {
            position_ = length_;
            playing_ = false;
        }
    }

private:
    float length_;
    float position_ = 0.0f;
    bool playing_ = false;
};

// Keys pressed in the next update, and keys held down.
class FakeKeys : public morv::fakes::KeyboardOnlyInput
{
public:
    bool IsKeyDown(EKey key) override
    {
        return held.count(key) > 0 || std::find(pressed.begin(), pressed.end(), key) != pressed.end();
    }
    bool IsKeyPressed(EKey key) override { return std::find(pressed.begin(), pressed.end(), key) != pressed.end(); }
    bool IsKeyReleased(EKey) override { return false; }
    bool TakeKeyPress(morv::KeyPress &press) override
    {
        if (taken >= pressed.size())
            return false;
        press = morv::KeyPress{pressed[taken++]};
        press.shift = held.count(EKey::LeftShift) > 0 || shifted.count(taken - 1) > 0;
        return true;
    }

    // In the order pressed; those at the indices in shifted with Shift held.
    std::vector<EKey> pressed;
    std::set<size_t> shifted;
    std::set<EKey> held;
    size_t taken = 0;
};

class TransportTest : public ::testing::Test
{
protected:
    // One frame with these keys pressed.
    // One frame with these keys pressed, in this order.
    Transport::Frame Press(Transport &transport, std::vector<EKey> keys, std::set<EKey> held = {},
                           std::set<size_t> shifted = {})
    {
        keys_.pressed = keys;
        keys_.held = held;
        keys_.shifted = shifted;
        keys_.taken = 0;
        Transport::Frame frame = transport.Update(&keys_);
        keys_.pressed.clear();
        keys_.held.clear();
        keys_.shifted.clear();
        return frame;
    }

    TransportSettings Settings(bool author, double from = 0.0, double to = -1.0)
    {
        TransportSettings settings;
        settings.tempo = 120.0f;
        settings.author = author;
        settings.from = from;
        settings.to = to;
        return settings;
    }

    FakeMusic music_{20.0f};
    FakeKeys keys_;
};

TEST_F(TransportTest, SeekKeysMoveToBeatAndBarBoundaries)
{
    struct Case
    {
        float from;
        EKey key;
        bool shift;
        float to;
    };
    const std::vector<Case> cases = {
        {0.0f, EKey::Right, false, 0.5f}, // on a beat: the next one
        {0.3f, EKey::Right, false, 0.5f}, // inside a beat: its end
        {1.0f, EKey::Left, false, 0.5f},  // on a beat: the one before
        {1.2f, EKey::Left, false, 1.0f},  // inside a beat: its start
        {0.0f, EKey::Left, false, 0.0f},  // never before the start
        {0.7f, EKey::Right, true, 2.0f},  // Shift: bars of four beats
        {4.0f, EKey::Left, true, 2.0f},
        {2.5f, EKey::PageDown, false, 18.0f}, // 8 bars on from the bar's start
        {18.0f, EKey::PageUp, false, 2.0f},
        {3.0f, EKey::PageUp, false, 0.0f},
        {19.9f, EKey::Right, false, 20.0f}, // never past the end
        {7.3f, EKey::Home, false, 0.0f},
        // Positions come back rounded to samples: just under a beat is on it.
        {0.4999999f, EKey::Right, false, 1.0f},
    };
    for (const Case &c : cases)
    {
        FakeMusic music(20.0f);
        Transport transport(music, Settings(true));
        transport.Start();
        music.SetPosition(c.from);
        keys_.pressed = {c.key};
        keys_.held = c.shift ? std::set<EKey>{EKey::LeftShift} : std::set<EKey>{};
        keys_.taken = 0;
        const Transport::Frame frame = transport.Update(&keys_);
        EXPECT_TRUE(frame.seeked) << c.from;
        EXPECT_FLOAT_EQ(music.GetPosition(), c.to) << "from " << c.from << " key " << static_cast<int>(c.key);
        EXPECT_FLOAT_EQ(transport.Position(), c.to);
        EXPECT_TRUE(music.IsPlaying()) << "a seek keeps the music playing";
    }
}

TEST_F(TransportTest, SeekKeysFollowANewTempo)
{
    Transport transport(music_, Settings(true));
    transport.Start();
    Press(transport, {EKey::Right});
    EXPECT_FLOAT_EQ(music_.GetPosition(), 0.5f) << "120 bpm: a beat is 0.5 s";
    // A reloaded show at 60 beats a minute: a beat is a second.
    transport.SetTempo(60.0f);
    Press(transport, {EKey::Right});
    EXPECT_FLOAT_EQ(music_.GetPosition(), 1.0f);
    Press(transport, {EKey::Right}, {EKey::LeftShift});
    EXPECT_FLOAT_EQ(music_.GetPosition(), 4.0f) << "a bar is four seconds";
    // No usable tempo: a beat of a second, as at the start.
    transport.SetTempo(0.0f);
    Press(transport, {EKey::Left});
    EXPECT_FLOAT_EQ(music_.GetPosition(), 3.0f);
}

TEST_F(TransportTest, EveryPressBetweenTwoFramesCountsInOrderWithItsOwnShift)
{
    Transport transport(music_, Settings(true));
    transport.Start();
    music_.Pause();
    Press(transport, {EKey::Right, EKey::Right, EKey::Right, EKey::Right});
    EXPECT_FLOAT_EQ(music_.GetPosition(), 2.0f) << "four presses, four beats";
    // Shift held at the first press only: a bar, then a beat.
    Press(transport, {EKey::Right, EKey::Right}, {}, {0});
    EXPECT_FLOAT_EQ(music_.GetPosition(), 4.5f);
    Press(transport, {EKey::Home, EKey::Right, EKey::B, EKey::Right, EKey::E});
    EXPECT_FLOAT_EQ(music_.GetPosition(), 1.0f);
    EXPECT_DOUBLE_EQ(transport.LoopBegin(), 0.5);
    EXPECT_DOUBLE_EQ(transport.LoopEnd(), 1.0);

    // A press of A turns author mode off before the keys after it.
    Transport plain(music_, Settings(false));
    plain.Start();
    music_.SetPosition(0.0f);
    Press(plain, {EKey::Right, EKey::A, EKey::Right});
    EXPECT_FLOAT_EQ(music_.GetPosition(), 0.5f);
}

TEST_F(TransportTest, KeysDoNothingOutsideAuthorModeUntilItIsToggled)
{
    Transport transport(music_, Settings(false));
    transport.Start();
    music_.Run(1.2f);
    const Transport::Frame frame = Press(transport, {EKey::Space, EKey::Right, EKey::Home, EKey::B});
    EXPECT_FALSE(frame.seeked);
    EXPECT_FALSE(transport.Paused());
    EXPECT_FLOAT_EQ(music_.GetPosition(), 1.2f);
    EXPECT_FALSE(transport.HudVisible());

    Press(transport, {EKey::A});
    EXPECT_TRUE(transport.Author());
    EXPECT_TRUE(transport.HudVisible()) << "author mode shows the overlay";
    Press(transport, {EKey::H});
    EXPECT_FALSE(transport.HudVisible());
    Press(transport, {EKey::Space});
    EXPECT_TRUE(transport.Paused());
    EXPECT_FALSE(music_.IsPlaying());

    // Leaving author mode plays on.
    Press(transport, {EKey::A});
    EXPECT_FALSE(transport.Author());
    EXPECT_FALSE(transport.Paused());
    EXPECT_TRUE(music_.IsPlaying());
}

TEST_F(TransportTest, PauseHoldsThePositionAndResumeContinues)
{
    Transport transport(music_, Settings(true));
    transport.Start();
    music_.Run(2.25f);
    Press(transport, {EKey::Space});
    ASSERT_TRUE(transport.Paused());
    music_.Run(1.0f);
    Press(transport, {});
    EXPECT_FLOAT_EQ(transport.Position(), 2.25f);
    // Seeking while paused stays paused.
    EXPECT_TRUE(Press(transport, {EKey::Right}).seeked);
    EXPECT_TRUE(transport.Paused());
    EXPECT_FLOAT_EQ(music_.GetPosition(), 2.5f);
    Press(transport, {EKey::Space});
    EXPECT_FALSE(transport.Paused());
    EXPECT_TRUE(music_.IsPlaying());
}

TEST_F(TransportTest, TheEndOfTheMusicEndsAPlainRunAndPausesAnAuthor)
{
    {
        Transport transport(music_, Settings(false));
        transport.Start();
        EXPECT_FALSE(Press(transport, {}).end);
        music_.Run(30.0f);
        EXPECT_TRUE(Press(transport, {}).end);
    }
    FakeMusic music(20.0f);
    Transport transport(music, Settings(true));
    transport.Start();
    music.Run(30.0f);
    EXPECT_FALSE(Press(transport, {}).end);
    EXPECT_TRUE(transport.Paused());
    // Space at the end plays from the start again.
    const Transport::Frame frame = Press(transport, {EKey::Space});
    EXPECT_TRUE(frame.seeked);
    EXPECT_FLOAT_EQ(music.GetPosition(), 0.0f);
    EXPECT_TRUE(music.IsPlaying());
}

TEST_F(TransportTest, ToEndsAPlainRunThere)
{
    Transport transport(music_, Settings(false, 2.0, 3.0));
    transport.Start();
    EXPECT_FLOAT_EQ(music_.GetPosition(), 2.0f) << "the music starts at --from";
    music_.Run(0.9f);
    EXPECT_FALSE(Press(transport, {}).end);
    music_.Run(0.1f);
    EXPECT_TRUE(Press(transport, {}).end);
}

TEST_F(TransportTest, TheLoopKeepsThePositionInsideItsSection)
{
    Transport transport(music_, Settings(true));
    transport.Start();
    // B inside beat 2 (1.0 to 1.5 s) starts the loop at its beginning; E
    // inside beat 5 ends it at that beat's end (3.0 s).
    music_.SetPosition(1.2f);
    Press(transport, {EKey::B});
    music_.SetPosition(2.7f);
    Press(transport, {EKey::E});
    ASSERT_TRUE(transport.Looping());
    EXPECT_DOUBLE_EQ(transport.LoopBegin(), 1.0);
    EXPECT_DOUBLE_EQ(transport.LoopEnd(), 3.0);

    int wraps = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        music_.Run(1.0f / 60.0f);
        if (Press(transport, {}).seeked)
            ++wraps;
        EXPECT_GE(transport.Position(), 1.0f - 1e-4f);
        EXPECT_LT(transport.Position(), 3.0f + 1.0f / 60.0f);
    }
    EXPECT_GE(wraps, 4) << "ten seconds of a two-second loop";

    // Set while paused on a beat, E leaves the music at the loop's end:
    // playing takes the loop at once.
    Press(transport, {EKey::Space});
    music_.SetPosition(2.0f);
    Press(transport, {EKey::B});
    music_.SetPosition(3.0f);
    Press(transport, {EKey::E});
    EXPECT_DOUBLE_EQ(transport.LoopBegin(), 2.0);
    EXPECT_DOUBLE_EQ(transport.LoopEnd(), 3.0);
    Press(transport, {EKey::Space});
    music_.Run(1.0f / 60.0f);
    EXPECT_TRUE(Press(transport, {}).seeked);
    EXPECT_FLOAT_EQ(transport.Position(), 2.0f);

    // A seek past the loop plays on from there; L clears it.
    music_.SetPosition(1.5f);
    Press(transport, {EKey::PageDown});
    EXPECT_FLOAT_EQ(music_.GetPosition(), 16.0f);
    music_.Run(0.5f);
    EXPECT_FALSE(Press(transport, {}).seeked);
    Press(transport, {EKey::L});
    EXPECT_FALSE(transport.Looping());
}

TEST_F(TransportTest, AnAuthorsFromAndToAreTheLoop)
{
    Transport transport(music_, Settings(true, 4.0, 6.0));
    transport.Start();
    ASSERT_TRUE(transport.Looping());
    music_.Run(2.0f);
    const Transport::Frame frame = Press(transport, {});
    EXPECT_FALSE(frame.end);
    EXPECT_TRUE(frame.seeked);
    EXPECT_FLOAT_EQ(music_.GetPosition(), 4.0f);
}

TEST(FrameTimes, PreRollFramesAreThoseBeforeTheTime)
{
    EXPECT_EQ(FramesBefore(0.0, 60), 0);
    EXPECT_EQ(FramesBefore(-1.0, 60), 0);
    EXPECT_EQ(FramesBefore(2.0, 16), 32);
    EXPECT_EQ(FramesBefore(2.01, 16), 33);
    // Whatever the rounding, the count splits the frames at the time given.
    for (int fps : {7, 24, 30, 60, 144})
    {
        for (double time : {0.1, 1.0 / 3.0, 2.0, 19.5, 299.99})
        {
            const long frames = FramesBefore(time, fps);
            EXPECT_LT(FrameTime(0.0, frames - 1, fps), static_cast<float>(time)) << fps << " " << time;
            EXPECT_GE(FrameTime(0.0, frames, fps), static_cast<float>(time)) << fps << " " << time;
        }
    }
}

} // namespace
