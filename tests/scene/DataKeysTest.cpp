// Reading the data files: text that is no text, and values of the wrong type.

#include <gtest/gtest.h>

#include <morv/Configuration.h>

#include "scene/DataText.h"
#include "scene/TypedKeys.h"

namespace
{

using morv::Configuration;
using morv::TypedValue;

// Checks two helpers for reading data files. FindNonTextByte names the first control byte in a
// text together with its offset, and returns an empty string when there is none. HasTypedKey
// accepts a configuration key only when its value has the requested type; otherwise it writes one
// line to standard error and returns false. Standard error is captured around each call, so the
// exact message, or its absence, is part of each check.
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
    // Tab, CR, LF, form feed, vertical tab and bytes of 0x80 or above all pass. "a = b\n" is six
    // bytes, so 0x01 is at offset 6; in the last case 0x7f at offset 1 is passed over and 0x1b at
    // offset 2 is named.
    for (const auto &c : cases)
        EXPECT_EQ(FindNonTextByte(c.text), c.expected) << c.text;
}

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
    testing::internal::CaptureStderr();
    // A missing key returns false without a message, and int(3) is accepted where UInt is asked
    // for.
    EXPECT_FALSE(HasTypedKey(config, "s.missing", TypedValue::Float, "the scenes file"));
    EXPECT_TRUE(HasTypedKey(config, "s.layer", TypedValue::Float, "the scenes file"));
    EXPECT_TRUE(HasTypedKey(config, "s.count", TypedValue::UInt, "the scenes file"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const struct
    {
        const char *key;
        TypedValue::Type type;
        std::string message;
    } cases[] = {
        {"s.scale", TypedValue::Float, "kelvane: \"s.scale\" in the scenes file is text \"1.4\", expected float(...); ignored\n"},
        {"s.frames", TypedValue::UInt, "kelvane: \"s.frames\" in the scenes file is float(3.000000), expected uint(...); ignored\n"},
        {"s.shown", TypedValue::Bool, "kelvane: \"s.shown\" in the scenes file is text \"yes\", expected true or false; ignored\n"},
    };
    for (const auto &c : cases)
    {
        testing::internal::CaptureStderr();
        // A bare number such as 1.4 reads as text, and float(3) is rejected where uint is
        // expected.
        EXPECT_FALSE(HasTypedKey(config, c.key, c.type, "the scenes file")) << c.key;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

} // namespace
