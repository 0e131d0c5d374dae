/*
 * Checks the key-value store: a hashed table whose iteration order is fixed by FNV-1a buckets,
 * handles from Get, List and Map that share storage with the entries, prefix and group queries,
 * and the Dump text that Parse reads back. StoreWithKeys and Chars build stores from plain key
 * lists. ModelOrder recomputes the expected iteration order on its own, so the order tests compare
 * against it as well as against a few worked cases. Order matters beyond listing, because groups
 * and dumped sections follow it.
 */
#include <morv/Configuration.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using morv::Configuration;
using morv::TypedValue;

namespace
{

// Every key gets the int 1, so stores differ only in their keys and insertion order; a repeated
// key is set again, not added twice.
Configuration StoreWithKeys(const std::vector<std::string> &keys)
{
    Configuration store;
    for (const std::string &key : keys)
        store.Set(key, 1);
    return store;
}

// A plain model of the store's order: the list as a vector, buckets found by
// scanning, growth by re-placing every entry in list order.
std::vector<std::string> ModelOrder(const std::vector<std::string> &keys)
{
    std::vector<std::string> list;
    uint32_t buckets = 8;
    // The bucket is the hash masked by count - 1, which acts as a modulo only because every count
    // used here is a power of two (8, 64, 512, 1024, ...).
    auto bucketOf = [&](const std::string &key, uint32_t count) {
        return morv::HashKey(key.data(), key.size()) & (count - 1);
    };
    // A key goes just before the first entry sharing its bucket, so each bucket's keys stay
    // together with the newest first; a key with a bucket of its own goes to the end. Example: a
    // and b are appended, then i, which shares a's bucket, lands at the front, giving iab as the
    // first worked case expects.
    auto place = [&](std::vector<std::string> &target, const std::string &key, uint32_t count) {
        for (size_t i = 0; i < target.size(); ++i)
            if (bucketOf(target[i], count) == bucketOf(key, count))
            {
                target.insert(target.begin() + static_cast<long>(i), key);
                return;
            }
        target.push_back(key);
    };
    for (const std::string &key : keys)
    {
        // A duplicate keeps its first position, as a Set that rewrites an existing entry does.
        if (std::find(list.begin(), list.end(), key) != list.end())
            continue;
        place(list, key, buckets);
        // Growth follows the insert once entries outnumber buckets: the ninth key in 8 buckets
        // gives 9/8 > 1, while 8/8 does not grow.
        if (static_cast<float>(list.size()) / static_cast<float>(buckets) > 1.0f)
        {
            // The factor is 8 below 512 and 2 from there on: 8, 64, 512, 1024, 2048.
            buckets = buckets < 512 ? buckets * 8 : buckets * 2;
            std::vector<std::string> replaced;
            // Re-placing walks the old list order, not insertion order, and that decides where
            // bucket-mates land in the larger table.
            for (const std::string &entry : list)
                place(replaced, entry, buckets);
            list = replaced;
        }
    }
    return list;
}

// Splits text into one-character keys, so "abi" becomes {"a", "b", "i"}.
std::vector<std::string> Chars(const char *text)
{
    std::vector<std::string> keys;
    for (const char *c = text; *c; ++c)
        keys.emplace_back(1, *c);
    return keys;
}

} // namespace

TEST(ConfigurationStore, HashIsFnv1a)
{
    // With no bytes to mix in, FNV-1a returns its starting value unchanged.
    EXPECT_EQ(morv::HashKey("", 0), 2166136261u);
    EXPECT_EQ(morv::HashKey("a", 1), 0xe40c292cu);
    EXPECT_EQ(morv::HashKey("foobar", 6), 0xbf9cf968u);
}

TEST(ConfigurationStore, WorkedOrderExamples)
{
    struct Case
    {
        const char *inserted;
        const char *iterated;
    };
    // In "abcdefghij", the ninth key i joins a's bucket at the front (iabcdefgh), which grows the
    // table to 64 buckets; re-placing keeps that order, and j is appended.
    const Case cases[] = {
        {"abi", "iab"},
        {"abcdefghij", "iabcdefghj"},
        {"shv61q07g", "s0hv61qg7"},
        {"shv61q07", "s0h6vq17"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StoreWithKeys(Chars(c.inserted)).ListKeys(""), Chars(c.iterated)) << c.inserted;
}

TEST(ConfigurationStore, OrderMatchesModelThroughSeveralGrowths)
{
    // A fixed seed makes the key sequence the same on every run; drawing from 5000 values makes
    // keys repeat, and the distinct ones are enough to grow the table several times.
    std::mt19937 random(1234);
    for (int round = 0; round < 4; ++round)
    {
        std::vector<std::string> keys;
        const int count = 1100 + round * 7;
        for (int i = 0; i < count; ++i)
            keys.push_back("k" + std::to_string(random() % 5000));
        EXPECT_EQ(StoreWithKeys(keys).ListKeys(""), ModelOrder(keys)) << "round " << round;
    }
}

TEST(ConfigurationStore, GetOfMissingKeyInsertsNothing)
{
    Configuration store = StoreWithKeys({"a"});
    // Get of an absent key gives a detached Undefined handle whose string reads as empty, and it
    // adds no entry.
    TypedValue missing = store.Get("b");
    EXPECT_EQ(missing.GetType(), TypedValue::Undefined);
    EXPECT_EQ(missing.AsString(), "");
    EXPECT_FALSE(store.Has("b"));
    EXPECT_EQ(store.Count(""), 1u);
}

TEST(ConfigurationStore, HandlesWriteThroughToTheStore)
{
    Configuration store;
    store.Set("speed", 1.0f);
    // The handle aliases the entry's storage, so writing through it changes the stored float.
    store.Get("speed").AsFloat() = 2.5f;
    EXPECT_EQ(store.Get("speed").AsFloat(), 2.5f);
    // A dump with only ungrouped keys still ends with an extra blank line.
    EXPECT_EQ(store.Dump(), "speed = float(2.500000)\n\n");

    // Taken before the key exists, this handle stays detached; the later Set makes storage it
    // never sees.
    TypedValue earlier = store.Get("n");
    store.Set("n", 5);
    TypedValue between = store.Get("n");
    // A Set of the same type writes into the existing storage, so between, taken after the first
    // Set, reads 7.
    store.Set("n", 7);
    EXPECT_EQ(between.AsInt(), 7);
    EXPECT_EQ(store.Count(""), 2u);
    EXPECT_EQ(earlier.GetType(), TypedValue::Undefined);
}

TEST(ConfigurationStore, SetOfAnotherTypeReplacesTheValue)
{
    Configuration store;
    store.Set("k", 2.0f);
    TypedValue old = store.Get("k");
    // Changing the type gives the entry fresh storage, while old keeps pointing at the float 2.0.
    store.Set("k", glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(store.Get("k").GetType(), TypedValue::Vec4);
    EXPECT_EQ(store.Get("k").AsVec4(), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(old.AsFloat(), 2.0f);

    store.Set("k", std::string("text"));
    EXPECT_EQ(store.Get("k").ToString(), "text");
    // stored refers into the entry's own string, so the next Set copies from the very value it
    // replaces; the result must still be "text".
    std::string &stored = store.Get("k").AsString();
    store.Set("k", stored);
    EXPECT_EQ(store.Get("k").AsString(), "text");
    EXPECT_EQ(store.Count(""), 1u);
}

TEST(ConfigurationStore, PrefixQueries)
{
    // scenesX matches the prefix "scenes" too, because the prefix is compared as plain text, not
    // up to a dot; other.scenes only contains it.
    Configuration store = StoreWithKeys({"scenes.*0", "scenes.*1", "scenesX", "other.scenes"});
    const std::vector<std::string> keys = store.ListKeys("scenes");
    // The filtered walk must keep the store's own order, so the expectation is ListKeys("") minus
    // the one key that does not match.
    std::vector<std::string> expected;
    for (const std::string &key : store.ListKeys(""))
        if (key != "other.scenes")
            expected.push_back(key);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(store.Count("scenes"), 3u);
    EXPECT_EQ(store.List("scenes").size(), 3u);
    EXPECT_EQ(store.ListKeys("").size(), 4u);
    EXPECT_TRUE(store.ListKeys("nothing").empty());

    Configuration named;
    named.Set("a.x", 1);
    named.Set("a.y", std::string("two"));
    const std::vector<TypedValue> values = named.List("a.");
    const std::vector<std::string> names = named.ListKeys("a.");
    ASSERT_EQ(values.size(), names.size());
    // List and ListKeys with the same prefix run in parallel: the i-th handle shares storage with
    // the i-th key's entry.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(values[i].GetDatastore(), named.Get(names[i]).GetDatastore());
}

TEST(ConfigurationStore, Groups)
{
    // As the expectation shows, a group is the text before the first dot when something follows
    // that dot: a.b and a.c give a once, f.. gives f, .g gives the empty group, and d and e. give
    // none.
    Configuration store = StoreWithKeys({"a.b", "a.c", "d", "e.", "f..", ".g"});
    std::vector<std::string> groups = store.Groups();
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::string>{"", "a", "f"}));
}

// Stored files rely on the order of groups and of dumped sections: the order
// of a table built like the store's from the group names as the store's walk
// meets them, never sorted. Twelve groups make the group table grow once.
TEST(ConfigurationStore, GroupsAndDumpSectionsFollowTheStoreOrder)
{
    const std::vector<std::string> names = {"zeta", "alpha", "mid", "s", "h", "v", "6", "1", "q", "0", "7", "g"};
    Configuration store;
    for (size_t i = 0; i < names.size(); ++i)
    {
        store.Set(names[i] + ".first", static_cast<int>(i));
        store.Set(names[i] + ".second", static_cast<int>(i));
    }
    store.Set("loose", 1);

    // Collects groups in the order the store's walk first meets them; loose has no dot and is
    // skipped.
    std::vector<std::string> met;
    for (const std::string &key : store.ListKeys(""))
    {
        const size_t dot = key.find('.');
        if (dot != std::string::npos && std::find(met.begin(), met.end(), key.substr(0, dot)) == met.end())
            met.push_back(key.substr(0, dot));
    }
    // Twelve names in 8 buckets pass the entry count at the ninth, so the model grows the group
    // table to 64.
    const std::vector<std::string> expected = ModelOrder(met);
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    // Guards the test itself: if the model order happened to be sorted, a store returning sorted
    // groups would pass.
    ASSERT_NE(expected, sorted) << "the keys must not happen to come out sorted";
    EXPECT_EQ(store.Groups(), expected);

    // The dump: ungrouped keys first, then one section per group in the same
    // order, each listing its members in store order.
    std::string dump = "loose = int(1)\n";
    for (const std::string &group : expected)
    {
        dump += "[" + group + "]\n";
        for (const std::string &key : store.ListKeys(group + "."))
            dump += "\t" + key.substr(group.size() + 1) + " = " + store.Get(key).ToString() + "\n";
    }
    EXPECT_EQ(store.Dump(), dump + "\n");
}

TEST(ConfigurationStore, CopyReversesBucketsAndMoveEmptiesTheSource)
{
    Configuration source = StoreWithKeys(Chars("abi"));
    Configuration copy(source);
    // The copy lists aib where the source lists iab: within the bucket holding i and a the order
    // is reversed, while b, alone in its bucket, keeps its place; the copy's handles share storage
    // with the source's.
    EXPECT_EQ(copy.ListKeys(""), Chars("aib"));
    EXPECT_EQ(source.ListKeys(""), Chars("iab"));
    EXPECT_EQ(copy.Get("a").GetDatastore(), source.Get("a").GetDatastore());

    Configuration assigned;
    assigned = source;
    EXPECT_EQ(assigned.ListKeys(""), Chars("aib"));
    // Self-assignment must leave the order as it was.
    assigned = assigned;
    EXPECT_EQ(assigned.ListKeys(""), Chars("aib"));

    Configuration moved(std::move(source));
    EXPECT_EQ(moved.ListKeys(""), Chars("iab"));
    // The move leaves the source empty but usable.
    EXPECT_EQ(source.Count(""), 0u);
    // The emptied source has 8 buckets again: a, b, i order as in a new store.
    source.Set("a", 1);
    source.Set("b", 1);
    source.Set("i", 1);
    EXPECT_EQ(source.ListKeys(""), Chars("iab"));
}

TEST(ConfigurationStore, HandlesSurviveClearingAndDestruction)
{
    TypedValue kept;
    TypedValue listed;
    {
        // Parse reads float(3) as a float and the bare word hello as a string, as the later reads
        // show.
        Configuration store("a = float(3)\nb = hello\n");
        kept = store.Get("a");
        listed = store.List("b")[0];
        // Parsing empty text with clearing on removes every entry; handles taken earlier keep
        // their storage, even past the store's destruction.
        store.Parse("", true);
        EXPECT_EQ(store.Count(""), 0u);
        EXPECT_EQ(kept.AsFloat(), 3.0f);
    }
    EXPECT_EQ(kept.AsFloat(), 3.0f);
    EXPECT_EQ(listed.AsString(), "hello");
}

TEST(ConfigurationStore, MapSharesStorage)
{
    Configuration store = StoreWithKeys({"x", "y.z"});
    // Map holds handles under full keys, so a write through one reaches the store.
    auto map = store.Map();
    ASSERT_EQ(map.size(), 2u);
    map.at("y.z").AsInt() = 42;
    EXPECT_EQ(store.Get("y.z").AsInt(), 42);
}

TEST(ConfigurationStore, DumpGroupsByFirstDot)
{
    Configuration store;
    store.Set("scale", 1.0f);
    store.Set("scenes.*0", std::string("intro"));
    EXPECT_EQ(store.Dump(), "scale = float(1.000000)\n[scenes]\n\t*0 = intro\n\n");

    Configuration empty;
    // An empty store still dumps the closing newline.
    EXPECT_EQ(empty.Dump(), "\n");
}

TEST(ConfigurationStore, DumpParsesBackToTheSameValues)
{
    Configuration store;
    store.Set("flag", true);
    store.Set("n", -12);
    store.Set("u", 4000000000u);
    store.Set("f", 0.25f);
    store.Set("group.v2", glm::vec2(1.5f, -2));
    store.Set("group.v3", glm::vec3(1, 2, 3));
    // This key has two dots; only the first splits, so it lands in section group as deep.v4.
    store.Set("group.deep.v4", glm::vec4(0.5f, 0, -1, 8));
    store.Set("other.name", std::string("hello world"));

    // Reading the dump back must recreate every key with the same type and text form, for each
    // type Set takes here.
    Configuration reread(store.Dump());
    EXPECT_EQ(reread.Count(""), store.Count(""));
    for (const std::string &key : store.ListKeys(""))
    {
        EXPECT_EQ(reread.Get(key).GetType(), store.Get(key).GetType()) << key;
        EXPECT_EQ(reread.Get(key).ToString(), store.Get(key).ToString()) << key;
    }
}
