/*
 * Checks that CompilerLogLines turns each line of a shader compiler log, in the position formats
 * of the listed drivers, into "file:line[:column]: message". ERROR and WARNING become lowercase,
 * and CRs and empty lines are dropped. A line with no usable position is kept whole, after "file:
 * ". An empty log gives no lines.
 */
#include "CompilerLog.h"

#include <gtest/gtest.h>

namespace
{

TEST(CompilerLog, EachDriversPositionBecomesTheFilesLine)
{
    const struct
    {
        const char *what;
        const char *log;
        // Expected output, one string per non-empty log line, with no line feeds.
        std::vector<std::string> lines;
    } cases[] = {
        {"Mesa",
         "0:15(53): error: `x' undeclared\n0:16(2): warning: unused\n",
         {"s.glsl:15:53: error: `x' undeclared", "s.glsl:16:2: warning: unused"}},
        {"NVIDIA",
         "0(15) : error C1008: undefined variable \"x\"\n",
         {"s.glsl:15: error C1008: undefined variable \"x\""}},
        {"AMD and Intel",
         "ERROR: 0:15: 'x' : undeclared identifier\r\nWARNING: 0:3: extension\r\n",
         {"s.glsl:15: error: 'x' : undeclared identifier", "s.glsl:3: warning: extension"}},
        {"no position", "error: fragment shader lacks `main'\n\n", {"s.glsl: error: fragment shader lacks `main'"}},
        {"a number that is no position", "0:abc(1): odd\n12 errors\n", {"s.glsl: 0:abc(1): odd", "s.glsl: 12 errors"}},
        {"empty", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(morv::CompilerLogLines("s.glsl", c.log), c.lines) << c.what;
}

} // namespace
