// Reading the data files: text that is no text, and values of the wrong type.

#include <gtest/gtest.h>

#include <morv/Configuration.h>

#include "scene/DataText.h"
#include "scene/EntityListIndex.h"
#include "scene/ShaderAccess.h"

#include "LogCapture.h"
#include "RecordingGpu.h"
#include "scene/TypedKeys.h"

namespace
{

using morv::Configuration;
using morv::TypedValue;

// Only the first control byte other than tab, LF, CR, FF or VT is named, with its zero-based
// offset. 0x7f and bytes from 0x80 up pass, so UTF-8 and its byte-order mark count as text. In "a
// = b\n\x01" the six bytes before \x01 put it at offset 6. In the PNG signature \x89, \r and \n
// pass and \x1a sits at offset 6.
TEST(DataText, TheFirstControlByteIsNamedWithItsOffset)
{
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"a = b\r\n\t[x]\f\v\n", ""},
        {"caf\xc3\xa9 = \xef\xbb\xbf", ""},
        {"a = b\n\x01\x02", "byte 0x01 at offset 6"},
        {std::string("\x89PNG\r\n\x1a\n", 8), "byte 0x1a at offset 6"},
        {"x\x7f\x1b", "byte 0x1b at offset 2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindNonTextByte(c.text), c.expected) << c.text;
}

// An empty result means the text is accepted, a lone trailing CR included. Texts holding NUL get
// an explicit length, because a std::string built from a plain literal stops at the first NUL.
// Zero bytes at odd offsets read as little-endian UTF-16 and at even offsets as big-endian. A
// byte-order mark, when present, is named.
TEST(DataText, TextThatIsNoDataFileIsToldWhatItIsAndWhatIsExpected)
{
    const std::string utf8 = "; data files are UTF-8 or ASCII text: save it as UTF-8";
    // The first UTF-16 literal is split after "\xfe" because "\xfea" would be read as one hex
    // escape.
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"a = b\r\nc = d\r\n", ""},
        {"a = b\r", ""},
        {std::string("a = b\nc\0d = e\n", 13), "is not a text file (byte 0x00 at offset 7)"},
        {std::string("\xff\xfe"
                     "a\0 \0=\0",
                     8),
         "is UTF-16 text (little-endian, with a byte-order mark)" + utf8},
        {std::string("\xfe\xff"
                     "\0a\0 \0=",
                     8),
         "is UTF-16 text (big-endian, with a byte-order mark)" + utf8},
        {std::string("a\0 \0=\0 \0b\0", 10), "is UTF-16 text (little-endian, without a byte-order mark)" + utf8},
        {std::string("\0a\0 \0=\0 \0b", 10), "is UTF-16 text (big-endian, without a byte-order mark)" + utf8},
        {"a = b\rc = d\r",
         "ends its lines with carriage returns only (old Mac line ends), so it reads as one line; save it with line "
         "feeds (LF or CR LF) as line ends"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataTextProblem(c.text), c.expected) << c.text;
}

// For any scene name, even an empty one, one ending in a dot or "a.entities", the index must match
// ListKeys on "<scene>.entities". For "a" that gives both starred lines, numbered from 0, and
// [a.entities]'s key, but not a.b's.
TEST(EntityListIndex, GivesEachSceneWhatListKeysGives)
{
    const Configuration scenes(R"(
[a]
entities* = x
entities* = y
[a.b]
entities* = z
[a.entities]
k = v
[c]
entity = w
[scenes]
* = a
)");
    const EntityListIndex index(scenes);
    for (const char *scene : {"a", "a.b", "a.entities", "c", "", "missing", "a."})
        EXPECT_EQ(index.Keys(scene), scenes.ListKeys(std::string(scene) + ".entities")) << scene;
    EXPECT_EQ(index.Keys("a"), (std::vector<std::string>{"a.entities*0", "a.entities*1", "a.entities.k"}));
}

// Only a present key of the asked type passes, int(3) counting as UInt. A missing key returns
// false silently.
TEST(TypedKeys, AValueOfAnotherTypeIsNamedAndLeftOut)
{
    const Configuration config(R"(
[s]
scale = 1.4
layer = float(0.5)
count = int(3)
frames = float(3)
shown = yes
)");
    {
        // The capture lives only in this block, so the empty log covers just these three calls.
        morv::test::LogCapture log;
        EXPECT_FALSE(HasTypedKey(config, "s.missing", TypedValue::Float, "the scenes file"));
        EXPECT_TRUE(HasTypedKey(config, "s.layer", TypedValue::Float, "the scenes file"));
        EXPECT_TRUE(HasTypedKey(config, "s.count", TypedValue::UInt, "the scenes file"));
        EXPECT_TRUE(log.Lines().empty());
    }

    // Each mismatch logs exactly one Warning naming the key, the file's description, the value
    // found and what was expected. Floats print with six decimals.
    const struct
    {
        const char *key;
        TypedValue::Type type;
        std::string message;
    } cases[] = {
        {"s.scale", TypedValue::Float,
         "Kelvane: \"s.scale\" in the scenes file is text \"1.4\", expected float(...); ignored\n"},
        {"s.frames", TypedValue::UInt,
         "Kelvane: \"s.frames\" in the scenes file is float(3.000000), expected uint(...); ignored\n"},
        {"s.shown", TypedValue::Bool,
         "Kelvane: \"s.shown\" in the scenes file is text \"yes\", expected true or false; ignored\n"},
    };
    for (const auto &c : cases)
    {
        morv::test::LogCapture log;
        EXPECT_FALSE(HasTypedKey(config, c.key, c.type, "the scenes file")) << c.key;
        EXPECT_EQ(log.Text(), c.message);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].severity, morv::Severity::Warning);
    }
}

TEST(DataKeys, AValueOfTheWrongTypeIsNamedByFileAndLineOnceTheFileIsKnown)
{
    const std::string text = "; scenes\n[s]\nentities* = moon\nmoon.scale = 1.4\n";
    const morv::Configuration config(text);
    NameTypedKeySource("a scenes file of this test", "test.scenes", text);
    morv::test::LogCapture log;
    EXPECT_FALSE(HasTypedKey(config, "s.moon.scale", TypedValue::Float, "a scenes file of this test"));
    EXPECT_EQ(log.Text(), "Kelvane: test.scenes:4: \"s.moon.scale\" is text \"1.4\", expected float(...); ignored\n");
}

} // namespace

namespace
{

TEST(ShaderAccess, AShaderOfAnotherStageIsRefusedNamingTheFileAndBothStages)
{
    using morv::gpu::EShaderStage;
    using morv::gpu::EShaderType;
    const struct
    {
        EShaderType type;
        EShaderStage slot;
        std::string message;
    } cases[] = {
        {EShaderType::Pixel, EShaderStage::Pixel, ""},
        {EShaderType::Vertex, EShaderStage::Vertex, ""},
        {EShaderType::Hull, EShaderStage::Pixel,
         "Kelvane: shader \"shaders/x.glsl\" is a hull shader (\"#pragma stage hull\"), but it is loaded for the pixel "
         "stage; not used\n"},
        {EShaderType::Vertex, EShaderStage::Pixel,
         "Kelvane: shader \"shaders/x.glsl\" is a vertex shader (\"#pragma stage vertex\"), but it is loaded for the "
         "pixel stage; not used\n"},
        {EShaderType::Pixel, EShaderStage::Vertex,
         "Kelvane: shader \"shaders/x.glsl\" is a pixel shader (\"#pragma stage pixel\"), but it is loaded for the "
         "vertex stage; not used\n"},
    };
    for (const auto &c : cases)
    {
        morv::fakes::RecordingShader shader;
        shader.Compile(c.type, "void main() {}");
        morv::test::LogCapture log;
        // FitsSlot is true exactly when the compiled type matches the slot, and only then logs
        // nothing.
        EXPECT_EQ(shader_access::FitsSlot(&shader, "shaders/x.glsl", c.slot), c.message.empty());
        EXPECT_EQ(log.Text(), c.message);
    }
}

} // namespace
