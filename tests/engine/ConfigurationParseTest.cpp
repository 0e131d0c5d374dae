/*
 * Checks how Configuration text becomes typed values. Each line is "key = value" under an optional
 * [section]; a value spelled type(...) is converted to that type, true and false become bools, and
 * anything else stays a string. Describe renders a whole store as sorted "key: type text" lines,
 * so each case compares one string. Further tests cover clamping, reports of changed literals,
 * byte order marks, line ends, merging, locale and malformed text.
 */
#include <morv/Configuration.h>

#include <gtest/gtest.h>

#include <clocale>

using morv::Configuration;
using morv::TypedValue;

namespace
{

// The whole store as "key: text" lines in store order, with the type's name,
// so one string shows every key, type and value a text produced.
std::string Describe(const Configuration &store)
{
    // Indexed by GetType(), so the order must follow the numbering of TypedValue's types.
    static const char *const names[] = {"undefined", "bool", "int", "uint", "float", "vec2", "vec3", "vec4", "string"};
    std::string out;
    std::vector<std::string> keys = store.ListKeys("");
    // Sorted by key, so the description does not depend on the order the store keeps.
    std::sort(keys.begin(), keys.end());
    for (const std::string &key : keys)
    {
        TypedValue value = store.Get(key);
        out += key + ": " + names[value.GetType()] + " " + value.ToString() + "\n";
    }
    return out;
}

std::string Parsed(const std::string &text)
{
    return Describe(Configuration(text));
}

} // namespace

TEST(ConfigurationParse, Lines)
{
    struct Case
    {
        const char *text;
        const char *stored;
    };
    // Only the first "=" splits a line, and "#" or ";" after it stay in the value. Vectors take
    // commas or spaces, keep only the components they need and fill missing ones with 0. int and
    // uint truncate toward zero, read a leading number or a hex prefix, and read no number as 0;
    // uint(-1) wraps to 4294967295. string(...) keeps only its first word, while an untyped value
    // keeps all its text, and only lowercase true and false become bools.
    const Case cases[] = {
        {"key=value", "key: string value\n"},
        {"key   =   value", "key: string value\n"},
        {"x = y = z", "x: string y = z\n"},
        {"x = y # z", "x: string y # z\n"},
        {"x = ;", "x: string ;\n"},
        {"x", ""},
        {"xy", "xy: string xy\n"},
        {"= v", ": string v\n"},
        {"k =", "k: string \n"},
        {"v = vec2(1,2)", "v: vec2 vec2(1.000000, 2.000000)\n"},
        {"v = vec2( 1  2 )", "v: vec2 vec2(1.000000, 2.000000)\n"},
        {"v = vec3(1, 2, 3, 4)", "v: vec3 vec3(1.000000, 2.000000, 3.000000)\n"},
        {"v = vec4(1,,2)", "v: vec4 vec4(1.000000, 2.000000, 0.000000, 0.000000)\n"},
        {"v = vec3()", "v: vec3 vec3(0.000000, 0.000000, 0.000000)\n"},
        {"n = int(-2.7)", "n: int int(-2)\n"},
        {"n = int(12abc)", "n: int int(12)\n"},
        {"n = int(abc)", "n: int int(0)\n"},
        {"n = int()", "n: int int(0)\n"},
        {"n = int(0x10)", "n: int int(16)\n"},
        {"n = int(\t7)", "n: int int(7)\n"},
        {"n = uint(2.9)", "n: uint uint(2)\n"},
        {"n = uint(-1)", "n: uint uint(4294967295)\n"},
        {"s = string(hello world)", "s: string hello\n"},
        {"s = string(   )", "s: string \n"},
        {"s = hello world", "s: string hello world\n"},
        {"s = int (5)", "s: string int (5)\n"},
        {"s = int(5", "s: string int(5\n"},
        {"s = int(5)x", "s: string int(5)x\n"},
        {"s = 1int(5)", "s: string 1int(5)\n"},
        {"s = in_t(5)", "s: string in_t(5)\n"},
        {"s = float(1)(2)", "s: float float(1.000000)\n"},
        {"t = bool(1)", ""},
        {"t = Int(5)", ""},
        {"f = false", "f: bool false\n"},
        {"f = true", "f: bool true\n"},
        {"f = FALSE", "f: string FALSE\n"},
        {"f = 1", "f: string 1\n"},
        {"  ; indented comment", ""},
        {"# comment = 1", ""},
        {"\t key \t= \t value \t", "key: string value\n"},
        {"[abc\nk = 1", "ab.k: string 1\n"},
        {"[a.b]\nk = 1", "a.b.k: string 1\n"},
        {"[ spaced name ]\nk = 1", " spaced name .k: string 1\n"},
        {"[x]\n[]\nk = 1", "k: string 1\n"},
        {"[x]\n[\nk = 1", "x.k: string 1\n"},
        {"[*]\na = 1\nb = 2\n[*]\ne = 3", "*0.a: string 1\n*0.b: string 2\n*1.e: string 3\n"},
        {"[*]\nk* = 1", "*0.k*1: string 1\n"},
        {"[list]\n* = x\n* = y\n* = z", "list.*0: string x\nlist.*1: string y\nlist.*2: string z\n"},
        {"k = 1\nk = 2", "k: string 2\n"},
        {"t = int(1)\nt = bool(1)", "t: int int(1)\n"},
    };
    // An unclosed "[abc" loses its last character, "[]" returns to no section, and a lone "[" is
    // ignored. Each "*" takes the next number from one counter shared by sections and keys, so
    // "[*]" followed by "k*" gives "*0.k*1". Lines such as bool(1) or Int(5) store nothing and
    // leave an earlier value in place.
    for (const Case &c : cases)
        EXPECT_EQ(Parsed(c.text), c.stored) << "text: " << c.text;
}

TEST(ConfigurationParse, WorkedExample)
{
    const char *text = "; demo description\n"
                       "soundtrack = music.ogg\n"
                       "tempo = float(120)\n"
                       "[scenes]\n"
                       "* = intro\n"
                       "* = city\n"
                       "[intro.camera]\n"
                       "offset = vec2(0.5, -1)\n"
                       "fade = true\n";
    Configuration store(text);
    // Six keys: the ";" line is a comment, and the two list items become scenes.*0 and scenes.*1.
    EXPECT_EQ(store.Count(""), 6u);
    EXPECT_EQ(store.Get("soundtrack").AsString(), "music.ogg");
    EXPECT_EQ(store.Get("tempo").AsFloat(), 120.0f);
    EXPECT_EQ(store.Get("scenes.*0").AsString(), "intro");
    EXPECT_EQ(store.Get("scenes.*1").AsString(), "city");
    EXPECT_EQ(store.Get("intro.camera.offset").AsVec2(), glm::vec2(0.5f, -1.0f));
    EXPECT_TRUE(store.Get("intro.camera.fade").AsBool());
}

// Numbers the parser cannot hold in the target type clamp instead of overflowing.
TEST(ConfigurationParse, OutOfRangeNumbersClamp)
{
    struct Case
    {
        const char *text;
        const char *stored;
    };
    // 5e9 - 4294967296 = 705032704, so uint wraps there, yet 1e20 gives the maximum and -1e30
    // gives 0. Floats overflow to plus or minus inf and underflow to 0.
    const Case cases[] = {
        {"n = int(3e9)", "n: int int(2147483647)\n"},    {"n = int(-3e9)", "n: int int(-2147483648)\n"},
        {"n = int(inf)", "n: int int(2147483647)\n"},    {"n = int(nan)", "n: int int(0)\n"},
        {"n = uint(5e9)", "n: uint uint(705032704)\n"},  {"n = uint(1e20)", "n: uint uint(4294967295)\n"},
        {"n = uint(-1e30)", "n: uint uint(0)\n"},        {"n = uint(-inf)", "n: uint uint(0)\n"},
        {"n = uint(nan)", "n: uint uint(0)\n"},          {"f = float(1e999)", "f: float float(inf)\n"},
        {"f = float(-1e300)", "f: float float(-inf)\n"}, {"f = float(1e-999)", "f: float float(0.000000)\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Parsed(c.text), c.stored) << "text: " << c.text;
}

TEST(ConfigurationParse, ChangedLiteralsAreFoundByLineAndKey)
{
    const std::string text = "[s]\n"
                             "a = int(99999999999999999999)\n"
                             "b = uint(-1)\n"
                             "c = float(1e999)\n"
                             "d = vec4(1, nan, inf, 0)\n"
                             "fine = int(-2147483648)\n"
                             "also = uint(4294967295)\n"
                             "small = float(1e-999)\n"
                             "e = uint(5e9)\n"
                             "n* = float(-inf)\n"
                             "text = int(99999999999999999999) is words\n";
    // Keys carry their section, and lines count from 1 with the section line included. The int and
    // uint extremes, the underflow to 0 and the int(...) inside plain text report nothing, and the
    // vec4 names only its nan, counted as component 2, not the inf after it.
    const std::vector<morv::ChangedLiteral> found = morv::FindChangedLiterals(text);
    std::vector<std::string> described;
    for (const morv::ChangedLiteral &literal : found)
        described.push_back(std::to_string(literal.line) + " " + literal.key + " " + literal.written + ": " +
                            literal.problem);
    EXPECT_EQ(described, (std::vector<std::string>{
                             "2 s.a int(99999999999999999999): past an int's range; read as 2147483647",
                             "3 s.b uint(-1): negative; read as 4294967295",
                             "4 s.c float(1e999): past the float range; read as inf",
                             "5 s.d vec4(1, nan, inf, 0): component 2 is not a number",
                             "9 s.e uint(5e9): past an unsigned int's range; read as 705032704",
                             "10 s.n*0 float(-inf): an infinity",
                         }));
}

TEST(ConfigurationParse, ByteOrderMarkIsNoPartOfTheFirstKey)
{
    // The three-byte UTF-8 byte order mark is dropped only as the first bytes of the text.
    EXPECT_EQ(Parsed("\xEF\xBB\xBFsoundtrack = a.ogg\nb = 1\n"), "b: string 1\nsoundtrack: string a.ogg\n");
    // Only at the very start.
    EXPECT_EQ(Parsed("a = 1\n\xEF\xBB\xBF"
                     "b = 2\n"),
              "a: string 1\n\xEF\xBB\xBF"
              "b: string 2\n");
}

TEST(ConfigurationParse, LineEnds)
{
    const std::string unix = "a = 1\n[s]\nb = vec2(1, 2)\n";
    const std::string windows = "a = 1\r\n[s]\r\nb = vec2(1, 2)\r\n";
    EXPECT_EQ(Parsed(windows), Parsed(unix));
    EXPECT_EQ(Parsed("a = 1\nb = 2"), Parsed("a = 1\nb = 2\n"));
    // A lone carriage return ends no line; it is dropped, so "v\ra\rl" reads as "val".
    EXPECT_EQ(Parsed("k = v\ra\rl\r"), "k: string val\n");
}

TEST(ConfigurationParse, MergeAndClear)
{
    Configuration store("[list]\n* = a\n* = b\nkeep = 1\n");
    // first shares storage with the store's entry: it shows the later "c" and keeps showing it
    // after the store is cleared.
    TypedValue first = store.Get("list.*0");
    // With false the text is merged and the star counter starts again at 0, so "c" replaces
    // list.*0 while list.*1 and keep stay.
    store.Parse("[list]\n* = c\n", false);
    EXPECT_EQ(store.Get("list.*0").AsString(), "c");
    EXPECT_EQ(first.AsString(), "c");
    EXPECT_EQ(store.Get("list.*1").AsString(), "b");
    EXPECT_TRUE(store.Has("list.keep"));

    store.Parse("", false);
    EXPECT_EQ(store.Count(""), 3u);
    // With true the store is emptied before parsing.
    store.Parse("", true);
    EXPECT_EQ(store.Count(""), 0u);
    EXPECT_EQ(first.AsString(), "c");
}

// Numbers and their text form do not depend on the process's locale.
TEST(ConfigurationParse, IndependentOfLocale)
{
    const char *previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since a later setlocale call may overwrite the string it returned.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    Configuration store("f = float(1.5)\n");
    const std::string dump = store.Dump();
    // The locale is restored before the check, so later tests run in the original locale even when
    // this one fails.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(dump, "f = float(1.500000)\n\n");
}

TEST(ConfigurationParse, HostileTextParses)
{
    std::string text;
    // The length is given so the embedded NUL bytes stay in the text; they survive in both key and
    // value.
    text += std::string("k\0ey = va\0lue\n", 14);
    text += "\xff\xfe = \xc3\x28\n";
    text += "long = " + std::string(1 << 20, 'x') + "\n";
    text += "p = vec2(((((1)\n";
    text += "q = vec4(" + std::string(100000, ',') + ")\n";
    text += "[*]\n[*]\n[*]\nz = 1\n";
    Configuration store(text);
    EXPECT_EQ(store.Get("long").AsString().size(), size_t(1) << 20);
    EXPECT_EQ(store.Get(std::string("k\0ey", 4)).AsString(), std::string("va\0lue", 6));
    // Unbalanced parentheses read as the zero vector instead of failing.
    EXPECT_EQ(store.Get("p").AsVec2(), glm::vec2(0.0f));
    EXPECT_TRUE(store.Has("*0.z"));
    // The dump of such a store must parse again and keep at least one key.
    Configuration reread(store.Dump());
    EXPECT_GE(reread.Count(""), 1u);
}
