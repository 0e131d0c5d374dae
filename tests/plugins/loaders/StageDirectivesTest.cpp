/*
 * Tests morv::ParseStageDirectives on the shared DirectiveCases table and on a very long input,
 * and morv::StageFromName on the stage names it accepts. Each parse must give the stage and the
 * source that are expected.
 */
#include "StageDirectives.h"

#include <gtest/gtest.h>

#include "DirectiveCases.h"

namespace
{

using morv::gpu::EShaderType;

TEST(StageDirectives, Table)
{
    for (const DirectiveCase &c : DirectiveCases())
    {
        const morv::StageTaggedSource parsed = morv::ParseStageDirectives(c.file);
        EXPECT_EQ(parsed.stage, c.stage) << c.what;
        EXPECT_EQ(parsed.source, c.source) << c.what;
    }
}

TEST(StageDirectives, StageNames)
{
    EXPECT_EQ(morv::StageFromName("vertex"), EShaderType::Vertex);
    EXPECT_EQ(morv::StageFromName("hull"), EShaderType::Hull);
    EXPECT_EQ(morv::StageFromName("domain"), EShaderType::Domain);
    EXPECT_EQ(morv::StageFromName("geometry"), EShaderType::Geometry);
    EXPECT_EQ(morv::StageFromName("pixel"), EShaderType::Pixel);
    EXPECT_EQ(morv::StageFromName("compute"), EShaderType::Compute);
    // "fragment" is not one of the accepted names, and neither is the empty string: both give
    // None.
    EXPECT_EQ(morv::StageFromName("fragment"), EShaderType::None);
    EXPECT_EQ(morv::StageFromName(""), EShaderType::None);
}

TEST(StageDirectives, LongLinesAndManyDirectives)
{
    // A directive with a 1 MiB unknown stage name, then 1000 directives alternating pixel with
    // CRLF and vertex with LF.
    std::string file = "#pragma stage " + std::string(1 << 20, 'x') + "\n";
    for (int i = 0; i < 1000; ++i)
        file += i % 2 ? "#pragma stage vertex\n" : "#pragma stage pixel\r\n";
    const morv::StageTaggedSource parsed = morv::ParseStageDirectives(file);
    // The last directive wins: i = 999 is odd, so it is vertex.
    EXPECT_EQ(parsed.stage, EShaderType::Vertex);
    // Each directive line becomes an empty LF line, so the 1001 lines stay 1001 lines and the CRs
    // are dropped.
    EXPECT_EQ(parsed.source, std::string(1001, '\n'));
}

} // namespace
