// Allocation failure at every point of Set and Parse, injected by replacing
// the global operator new: the store must stay whole and usable.

#include <morv/Configuration.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

using morv::Configuration;
using morv::TypedValue;

namespace
{

// Allocations left before one fails; negative: none fails.
long gAllocationsLeft = -1;
// Set whenever an injected failure fires, so a failure caught inside the code under test can still
// be noticed after the operation returns normally.
bool gFailed = false;

void *Allocate(std::size_t size)
{
    // At zero the next allocation fails; while the count is positive, each allocation counts it
    // down.
    if (gAllocationsLeft == 0)
    {
        gFailed = true;
        throw std::bad_alloc();
    }
    if (gAllocationsLeft > 0)
        --gAllocationsLeft;
    // A zero-size request still gets a distinct block, since operator new must not return null.
    void *memory = std::malloc(size ? size : 1);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void *operator new(std::size_t size)
{
    return Allocate(size);
}
void *operator new[](std::size_t size)
{
    return Allocate(size);
}
// The nothrow form fails at the same points but returns null; gFailed still records the failure.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (const std::bad_alloc &)
    {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}
// Each form of delete frees with free, matching the malloc in Allocate, the sized and nothrow
// forms included.
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

namespace
{

struct Stored
{
    std::string key;
    std::string value;
    bool operator==(const Stored &other) const { return key == other.key && value == other.value; }
};

// Orders by key only, for comparing contents where a grown table has changed the order.
bool ByKey(const Stored &a, const Stored &b)
{
    return a.key < b.key;
}

// Pairs each key with its value's text, in store order.
std::vector<Stored> Contents(const Configuration &store)
{
    std::vector<Stored> contents;
    for (const std::string &key : store.ListKeys(""))
        contents.push_back({key, store.Get(key).ToString()});
    return contents;
}

std::string KeyName(int i)
{
    return "group" + std::to_string(i % 7) + ".a key long enough to be allocated " + std::to_string(i);
}

Configuration StoreOf(int count)
{
    Configuration store;
    for (int i = 0; i < count; ++i)
        store.Set(KeyName(i), i);
    return store;
}

// Runs operation with the k-th allocation failing, for k = 0, 1, ... until it
// runs through; after each failure, check(k) looks at the store.
template <typename Operation, typename Check>
int FailEachAllocation(Operation operation, Check check)
{
    // k counts the allocations allowed before the failing one, so k = 0 fails the very first. All
    // attempts run on the same store, so state left by one failure is what the next attempt meets.
    for (int k = 0;; ++k)
    {
        gFailed = false;
        gAllocationsLeft = k;
        bool threw = false;
        try
        {
            operation();
        }
        catch (const std::bad_alloc &)
        {
            threw = true;
        }
        // Reset before check runs, so the checks' own allocations succeed.
        gAllocationsLeft = -1;
        if (!threw)
        {
            EXPECT_FALSE(gFailed) << "a failed allocation was swallowed";
            // Returns the first k at which the operation ran through.
            return k;
        }
        check(k);
        // Stops at a fatal failure in check, or after 1001 points, so an operation that keeps
        // allocating cannot loop forever.
        if (testing::Test::HasFatalFailure() || k > 1000)
            return k;
    }
}

} // namespace

// Sizes at which a new key allocates a chunk, grows the bucket array (8 to
// 64, 64 to 512, 512 to 1024) or enlarges the link array, and sizes between.
TEST(ConfigurationAllocation, FailedSetLeavesNoEntryOrAnUndefinedOne)
{
    const std::string newKey = "group3.the new key, long enough to be allocated";
    const std::string newValue(100, 'v');
    // At 8, 64 and 512 the new key pushes entries past buckets, e.g. 9 entries in 8 buckets grow
    // the table to 64; the other sizes add no growth.
    for (int size : {0, 1, 8, 9, 63, 64, 100, 511, 512})
    {
        SCOPED_TRACE("store of " + std::to_string(size) + " keys");
        // Built without failures, this store gives the order the failing store must end up in.
        Configuration expected = StoreOf(size);
        expected.Set(newKey, newValue);
        expected.Set("after", 1);
        for (bool asString : {true, false})
        {
            Configuration store = StoreOf(size);
            const std::vector<Stored> before = Contents(store);
            // A handle into an existing entry must keep its value through every failure.
            TypedValue kept = size > 0 ? store.Get(KeyName(0)) : TypedValue();
            const int points = FailEachAllocation(
                [&] {
                    // A 100-character string and a float exercise two kinds of value storage.
                    if (asString)
                        store.Set(newKey, newValue);
                    else
                        store.Set(newKey, 2.5f);
                },
                [&](int k) {
                    std::vector<Stored> after = Contents(store);
                    // One more key means the entry was made; the rest is compared sorted, since a
                    // growth may have reordered it.
                    if (after.size() == before.size() + 1)
                    {
                        // The entry was made (and the table may have grown); its value was not.
                        EXPECT_EQ(store.Get(newKey).GetType(), TypedValue::Undefined) << "failure " << k;
                        after.erase(std::find_if(after.begin(), after.end(),
                                                 [&](const Stored &entry) { return entry.key == newKey; }));
                        std::vector<Stored> sorted = before;
                        std::sort(sorted.begin(), sorted.end(), ByKey);
                        std::sort(after.begin(), after.end(), ByKey);
                        ASSERT_EQ(after, sorted) << "failure " << k;
                        return;
                    }
                    // Otherwise the store must be exactly as before, order included.
                    ASSERT_EQ(after, before) << "failure " << k;
                });
            // At least two failure points were met before the Set ran through.
            EXPECT_GE(points, 2);
            if (size > 0)
            {
                EXPECT_EQ(kept.AsInt(), 0);
            }
            // The store works on, in the order it would have had without the failures.
            store.Set(newKey, newValue);
            store.Set("after", 1);
            EXPECT_EQ(store.ListKeys(""), expected.ListKeys(""));
            EXPECT_EQ(store.Get(newKey).AsString(), newValue);
        }
    }
}

TEST(ConfigurationAllocation, FailedSetOfAnotherTypeKeepsTheOldValue)
{
    // Parsed as a float, so the later Set changes the type.
    Configuration store("name = float(1.5)\n");
    TypedValue kept = store.Get("name");
    FailEachAllocation([&] { store.Set("name", std::string(100, 's')); },
                       [&](int k) {
                           EXPECT_EQ(store.Get("name").GetType(), TypedValue::Float) << "failure " << k;
                           EXPECT_EQ(store.Get("name").AsFloat(), 1.5f) << "failure " << k;
                       });
    // After the Set succeeds the entry holds the string, while kept still shares the old float
    // storage.
    EXPECT_EQ(store.Get("name").AsString(), std::string(100, 's'));
    EXPECT_EQ(kept.AsFloat(), 1.5f);
}

// The lines before the failing one stay stored, whole.
TEST(ConfigurationAllocation, FailedParseKeepsTheLinesBeforeTheFailingOne)
{
    // Builds a 17-line text in two sections, with values long enough to need allocations.
    std::vector<std::string> lines = {"[scenes]"};
    for (int i = 0; i < 12; ++i)
        lines.push_back("* = a scene name long enough to be allocated " + std::to_string(i));
    lines.insert(lines.end(), {"[*]", "position = vec2(1, 2)", "scale = float(3)", "old = string(replaced)"});
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";

    for (bool clear : {false, true})
    {
        SCOPED_TRACE(clear ? "clearing" : "merging");
        // What the store holds after the first j lines, sorted, for every j.
        std::vector<std::vector<Stored>> prefixes;
        std::string prefix;
        // Each store starts from old = 1 like the failing one, so the first prefix is the starting
        // state and the last is the whole text.
        for (size_t j = 0; j <= lines.size(); ++j)
        {
            Configuration store("old = 1\n");
            store.Parse(prefix, clear);
            std::vector<Stored> contents = Contents(store);
            std::sort(contents.begin(), contents.end(), ByKey);
            prefixes.push_back(contents);
            if (j < lines.size())
                prefix += lines[j] + "\n";
        }
        Configuration full("old = 1\n");
        full.Parse(text, clear);
        const std::vector<Stored> complete = Contents(full);

        Configuration store("old = 1\n");
        FailEachAllocation([&] { store.Parse(text, clear); },
                           [&](int k) {
                               // Only defined entries count; at most one Undefined entry, the one
                               // being made when the failure hit, may be present.
                               std::vector<Stored> defined;
                               for (const Stored &entry : Contents(store))
                                   if (store.Get(entry.key).GetType() != TypedValue::Undefined)
                                       defined.push_back(entry);
                               EXPECT_LE(Contents(store).size(), defined.size() + 1) << "failure " << k;
                               std::sort(defined.begin(), defined.end(), ByKey);
                               // The defined entries must equal the result of parsing some whole
                               // number of lines.
                               EXPECT_NE(std::find(prefixes.begin(), prefixes.end(), defined), prefixes.end())
                                   << "failure " << k << ": the store is no prefix of the text";
                               // Parsing again, the store ends as if nothing had failed.
                               if (!clear)
                               {
                                   store.Parse(text, false);
                                   EXPECT_EQ(Contents(store), complete) << "failure " << k;
                               }
                               // Resets the store so every failure point starts from the same
                               // state.
                               store.Parse("old = 1\n", true);
                           });
        // The last run inside FailEachAllocation parsed the text with no reset after it, so the
        // store is reset before the final check.
        store.Parse("old = 1\n", true);
        store.Parse(text, clear);
        EXPECT_EQ(Contents(store), complete);
    }
}
