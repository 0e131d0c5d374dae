/*
 * Checks the log. A LogLine gathers streamed parts and hands the whole line to the current sink,
 * dropping a trailing newline, and Format joins component and text with ": ", leaving out an empty
 * component. Debug lines pass only under some MORV_VERBOSE values, and SetSink swaps the sink,
 * with null meaning standard error. Each test installs a LogCapture as the sink, which puts the
 * previous sink back when it goes.
 */
#include <morv/Log.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"

namespace
{

class LogTest : public testing::Test
{
protected:
    // Clears the variable so the verbosity one test sets does not reach the next.
    void TearDown() override { unsetenv("MORV_VERBOSE"); }
    morv::test::LogCapture sink_;
};

TEST_F(LogTest, LineReachesTheSinkWholeWithoutItsNewline)
{
    morv::LogLine(morv::Severity::Warning, "png") << "a.png: " << 3 << " bytes\n";
    ASSERT_EQ(sink_.Lines().size(), 1u);
    EXPECT_EQ(sink_.Lines()[0].severity, morv::Severity::Warning);
    EXPECT_EQ(sink_.Lines()[0].component, "png");
    EXPECT_EQ(sink_.Lines()[0].text, "a.png: 3 bytes");
    EXPECT_EQ(sink_.Text(), "png: a.png: 3 bytes\n");
    EXPECT_EQ(morv::log::Format("png", "a.png: 3 bytes"), "png: a.png: 3 bytes");
    EXPECT_EQ(morv::log::Format("", "bare"), "bare");
}

TEST_F(LogTest, DebugLinesOnlyWhenVerbose)
{
    // Empty and 0 keep debug lines out while 1 and yes let them through; the Error line passes in
    // every case.
    for (const char *value : {"", "0", "1", "yes"})
    {
        setenv("MORV_VERBOSE", value, 1);
        sink_.Clear();
        morv::log::Write(morv::Severity::Debug, "morv", "detail");
        morv::log::Write(morv::Severity::Error, "morv", "failure");
        const bool verbose = std::string(value) == "1" || std::string(value) == "yes";
        EXPECT_EQ(sink_.Lines().size(), verbose ? 2u : 1u) << "MORV_VERBOSE=" << value;
        EXPECT_EQ(sink_.Lines().back().text, "failure");
    }
}

TEST_F(LogTest, SetSinkReturnsThePreviousAndNullRestoresStandardError)
{
    {
        morv::test::LogCapture other;
        morv::log::Write(morv::Severity::Info, "x", "to other");
        // Constructing other made it the sink, so SetSink hands it back.
        EXPECT_EQ(morv::log::SetSink(nullptr), &other);
        testing::internal::CaptureStderr();
        morv::log::Write(morv::Severity::Info, "x", "to stderr");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "x: to stderr\n");
        EXPECT_EQ(morv::log::SetSink(&other), nullptr);
        EXPECT_EQ(other.Lines().size(), 1u);
    }
    // A capture that goes puts back the sink it replaced.
    EXPECT_EQ(morv::log::SetSink(&sink_), &sink_);
    EXPECT_TRUE(sink_.Lines().empty());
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
    ASSERT_EQ(sink_.Lines().size(), 2000u);
    for (const morv::test::LogCapture::Line &entry : sink_.Lines())
        EXPECT_EQ(entry.text.rfind("thread ", 0), 0u) << entry.text;
}

} // namespace
