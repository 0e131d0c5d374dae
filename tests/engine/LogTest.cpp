#include <morv/Log.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

struct Entry
{
    morv::Severity severity;
    std::string component;
    std::string text;
};

class RecordingSink : public morv::ILogSink
{
public:
    void Write(morv::Severity severity, const char *component, const std::string &text) override
    {
        entries.push_back({severity, component, text});
    }
    std::vector<Entry> entries;
};

class LogTest : public testing::Test
{
protected:
    void SetUp() override { previous_ = morv::log::SetSink(&sink_); }
    void TearDown() override
    {
        morv::log::SetSink(previous_);
        unsetenv("MORV_VERBOSE");
    }
    RecordingSink sink_;
    morv::ILogSink *previous_ = nullptr;
};

TEST_F(LogTest, LineReachesTheSinkWholeWithoutItsNewline)
{
    morv::LogLine(morv::Severity::Warning, "png") << "a.png: " << 3 << " bytes\n";
    ASSERT_EQ(sink_.entries.size(), 1u);
    EXPECT_EQ(sink_.entries[0].severity, morv::Severity::Warning);
    EXPECT_EQ(sink_.entries[0].component, "png");
    EXPECT_EQ(sink_.entries[0].text, "a.png: 3 bytes");
    EXPECT_EQ(morv::log::Format("png", "a.png: 3 bytes"), "png: a.png: 3 bytes");
    EXPECT_EQ(morv::log::Format("", "bare"), "bare");
}

TEST_F(LogTest, DebugLinesOnlyWhenVerbose)
{
    for (const char *value : {"", "0", "1", "yes"})
    {
        setenv("MORV_VERBOSE", value, 1);
        sink_.entries.clear();
        morv::log::Write(morv::Severity::Debug, "morv", "detail");
        morv::log::Write(morv::Severity::Error, "morv", "failure");
        const bool verbose = std::string(value) == "1" || std::string(value) == "yes";
        EXPECT_EQ(sink_.entries.size(), verbose ? 2u : 1u) << "MORV_VERBOSE=" << value;
        EXPECT_EQ(sink_.entries.back().text, "failure");
    }
}

TEST_F(LogTest, SetSinkReturnsThePreviousAndNullRestoresStandardError)
{
    RecordingSink other;
    EXPECT_EQ(morv::log::SetSink(&other), &sink_);
    morv::log::Write(morv::Severity::Info, "x", "to other");
    EXPECT_EQ(morv::log::SetSink(nullptr), &other);
    testing::internal::CaptureStderr();
    morv::log::Write(morv::Severity::Info, "x", "to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "x: to stderr\n");
    EXPECT_EQ(morv::log::SetSink(&sink_), nullptr);
    EXPECT_EQ(other.entries.size(), 1u);
    EXPECT_TRUE(sink_.entries.empty());
}

TEST_F(LogTest, LinesFromManyThreadsStayWhole)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                morv::LogLine(morv::Severity::Info, "t") << "thread " << t << " line " << i;
        });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_EQ(sink_.entries.size(), 2000u);
    for (const Entry &entry : sink_.entries)
        EXPECT_EQ(entry.text.rfind("thread ", 0), 0u) << entry.text;
}

} // namespace
