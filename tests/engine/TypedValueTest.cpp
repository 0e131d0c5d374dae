/*
 * Checks TypedValue, a handle onto shared, typed storage. Copies and moves point at the same
 * storage, which lives as long as any handle, and absent storage is made on first access. A handle
 * can also wrap an outside variable. An accessor whose type the storage cannot hold moves the
 * handle onto fresh, zeroed storage of that type, and ToString gives the text forms the store
 * dumps.
 */
#include <morv/TypedValue.h>

#include <gtest/gtest.h>

#include <limits>

using morv::TypedValue;

TEST(TypedValue, DefaultIsUndefinedUntilFirstAccess)
{
    TypedValue value;
    EXPECT_EQ(value.GetType(), TypedValue::Undefined);
    EXPECT_EQ(value.GetDatastore(), nullptr);
    EXPECT_EQ(value.ToString(), "(undefined)");

    // The first accessor on an undefined handle makes zeroed storage of its type and sets the
    // type.
    EXPECT_EQ(value.AsFloat(), 0.0f);
    EXPECT_EQ(value.GetType(), TypedValue::Float);
    EXPECT_NE(value.GetDatastore(), nullptr);
    EXPECT_EQ(value.ToString(), "float(0.000000)");
}

TEST(TypedValue, TextForms)
{
    struct Case
    {
        TypedValue value;
        const char *text;
    };
    // Strings print bare and bools as true or false; numbers use six decimals, so 1e-7 prints as
    // zero and 1e20 prints the float's exact value, and an unknown type prints as undefined.
    Case cases[] = {
        {TypedValue(TypedValue::String), ""},
        {TypedValue(TypedValue::Vec3), "vec3(0.000000, 0.000000, 0.000000)"},
        {TypedValue(2.0f), "float(2.000000)"},
        {TypedValue(glm::vec2(1, 2)), "vec2(1.000000, 2.000000)"},
        {TypedValue(glm::vec4(1, -2, 0.5f, 3)), "vec4(1.000000, -2.000000, 0.500000, 3.000000)"},
        {TypedValue(true), "true"},
        {TypedValue(false), "false"},
        {TypedValue(std::string("a b")), "a b"},
        {TypedValue(-5), "int(-5)"},
        {TypedValue(4294967295u), "uint(4294967295)"},
        {TypedValue(1e-7f), "float(0.000000)"},
        {TypedValue(1e20f), "float(100000002004087734272.000000)"},
        {TypedValue(std::numeric_limits<float>::infinity()), "float(inf)"},
        {TypedValue(static_cast<TypedValue::Type>(42)), "(undefined)"},
    };
    for (Case &c : cases)
        EXPECT_EQ(c.value.ToString(), c.text);
}

TEST(TypedValue, TypedConstructorsGiveZeroOrNoStorage)
{
    EXPECT_EQ(TypedValue(TypedValue::Undefined).GetDatastore(), nullptr);
    // An unknown type gets no storage, just like Undefined.
    EXPECT_EQ(TypedValue(static_cast<TypedValue::Type>(9)).GetDatastore(), nullptr);
    TypedValue vec(TypedValue::Vec4);
    EXPECT_EQ(vec.AsVec4(), glm::vec4(0.0f));
    TypedValue flag(TypedValue::Bool);
    EXPECT_FALSE(flag.AsBool());
}

TEST(TypedValue, CopiesAndMovesAliasTheStorage)
{
    TypedValue original(3);

    TypedValue copied;
    copied = original;
    copied.AsInt() = 7;
    EXPECT_EQ(original.AsInt(), 7);

    TypedValue moved;
    // A move does not empty the source: original still shares the storage and sees 9.
    moved = std::move(original);
    moved.AsInt() = 9;
    EXPECT_EQ(original.AsInt(), 9);
    EXPECT_EQ(original.GetDatastore(), moved.GetDatastore());

    TypedValue constructed(std::move(moved));
    EXPECT_EQ(constructed.GetDatastore(), moved.GetDatastore());
}

TEST(TypedValue, HandleOutlivesEveryOtherHandle)
{
    TypedValue survivor;
    {
        TypedValue owner(std::string("kept"));
        survivor = owner;
    }
    EXPECT_EQ(survivor.AsString(), "kept");
}

TEST(TypedValue, PointerValuesReadAndWriteTheOutsideVariable)
{
    float outside = 1.5f;
    // A pointer constructor takes its type from the pointee and reads and writes through the
    // pointer.
    TypedValue value(&outside);
    EXPECT_EQ(value.GetType(), TypedValue::Float);
    outside = 4.0f;
    EXPECT_EQ(value.AsFloat(), 4.0f);
    value.AsFloat() = 8.0f;
    EXPECT_EQ(outside, 8.0f);

    std::string text = "abc";
    TypedValue untyped(TypedValue::String, &text);
    untyped.AsString() += "d";
    EXPECT_EQ(text, "abcd");
}

TEST(TypedValue, NullPointerValueAllocatesOnFirstAccess)
{
    float *none = nullptr;
    // A null pointer gives no storage until first access, after which the handle has storage of
    // its own.
    TypedValue value(none);
    EXPECT_EQ(value.GetDatastore(), nullptr);
    value.AsFloat() = 2.0f;
    EXPECT_NE(value.GetDatastore(), nullptr);
    EXPECT_EQ(value.ToString(), "float(2.000000)");
}

TEST(TypedValue, FourByteTypesShareTheirBits)
{
    TypedValue value(-1);
    // Int and UInt read the same bits: -1 reads as 4294967295, and reading through AsUInt leaves
    // the type Int.
    EXPECT_EQ(value.AsUInt(), 4294967295u);
    EXPECT_EQ(value.GetType(), TypedValue::Int);

    TypedValue one(1.0f);
    // 1.0f reads as its IEEE-754 bit pattern.
    EXPECT_EQ(one.AsInt(), 0x3f800000);
}

// Storage of another size or kind is never read as the accessor's type: the
// handle moves onto fresh storage and the other handles keep the old value.
TEST(TypedValue, MismatchedAccessorDetachesTheHandle)
{
    TypedValue stored(2.0f);
    TypedValue reader = stored;
    EXPECT_EQ(reader.AsVec4(), glm::vec4(0.0f));
    EXPECT_EQ(reader.GetType(), TypedValue::Vec4);
    EXPECT_NE(reader.GetDatastore(), stored.GetDatastore());
    EXPECT_EQ(stored.AsFloat(), 2.0f);

    TypedValue number(5);
    EXPECT_EQ(number.AsString(), "");
    // Bool and Int do not share storage this way, so either accessor on the other yields a fresh
    // zero.
    EXPECT_FALSE(TypedValue(7).AsBool());
    EXPECT_EQ(TypedValue(true).AsInt(), 0);
}
