/*
 * Tests PluginManager, which loads shared libraries from a directory or a single path, calls their
 * Initialize for a manifest and registers it under the manifest's id. The cases cover file-name
 * filtering in RegisterAll and the warning for non-regular files. They also cover libraries that
 * yield no manifest being unloaded, verbose logging through MORV_VERBOSE, exact Get against prefix
 * Find, replacement by a later duplicate id and destructor order. The fake libraries record load,
 * unload and manifest deletion in a shared event list, which IndexOf searches to compare the order
 * of those steps.
 */
#include <morv/PluginManager.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Fakes.h"
#include "LogCapture.h"
#include "Sandbox.h"

namespace
{

using morv::IPluginManifest;
using morv::PluginManager;
namespace fakes = morv::fakes;

using PluginManagerTest = SandboxTest;

// A set makes the comparison independent of registration order.
std::set<std::string> Ids(const std::vector<IPluginManifest *> &manifests)
{
    std::set<std::string> ids;
    for (IPluginManifest *manifest : manifests)
        ids.insert(manifest->GetId());
    return ids;
}

// Returns the position of the first matching event, or the list's size when absent, so "< size"
// means present.
size_t IndexOf(const std::string &event)
{
    const auto &events = fakes::Get().events;
    return size_t(std::find(events.begin(), events.end(), event) - events.begin());
}

TEST_F(PluginManagerTest, RegisterAllLoadsOnlyReleaseLibrariesOfTheSuffix)
{
    // Of these names only a.so and a_debug.so register, each probe taking the id "/probe/" plus
    // its file name.
    for (const char *name : {"a.SO", ".so", "a.so.bak", "x_d.so", "b_d.so.so", "a.so", "a_debug.so"})
        CopyFile(PROBE_PLUGIN, std::string("lib/") + name);
    // A directory is no library: it is skipped before the loader, with its name.
    MakeDirectory("lib/dir.so");

    morv::test::LogCapture captured;
    {
        PluginManager manager;
        manager.RegisterAll("lib");
        // The empty prefix matches every registered id.
        EXPECT_EQ(Ids(manager.Find("")), (std::set<std::string>{"/probe/a.so", "/probe/a_debug.so"}));
    }
    std::string errors = captured.Text();
    // The directory is the only thing logged; the other rejected names are dropped quietly.
    EXPECT_EQ(errors, "morv: skipped plug-in lib/dir.so: it is a directory, not a regular file\n");
    ASSERT_EQ(captured.Lines().size(), 1u);
    EXPECT_EQ(captured.Lines()[0].severity, morv::Severity::Warning);
}

TEST_F(PluginManagerTest, MissingDirectoryRegistersNothingQuietly)
{
    morv::test::LogCapture captured;
    PluginManager manager;
    // A directory that does not exist logs nothing and registers nothing.
    manager.RegisterAll("no-such-directory");
    EXPECT_TRUE(manager.Find("").empty());
    EXPECT_EQ(captured.Text(), "");
}

TEST_F(PluginManagerTest, LibrariesThatGiveNoManifestAreNotRegisteredAndUnloaded)
{
    WriteFile("plugins/text.so", "not a shared library\n");
    CopyFile(NO_ENTRY_PLUGIN, "plugins/no_entry.so");
    CopyFile(NULL_MANIFEST_PLUGIN, "plugins/null_manifest.so");
    // Loading a FIFO would wait for a writer forever.
    ASSERT_EQ(mkfifo("plugins/fifo.so", 0600), 0);

    struct Case
    {
        std::string path;
        std::string error;
        bool loads;
    };
    // The loads flag says whether the library was opened at all: text.so fails to load and the
    // FIFO is skipped first, so neither records a load. The text.so message ends with the loader's
    // own reason, so only its prefix is compared.
    for (const Case &c : {
             Case{"plugins/text.so", "morv: cannot load plug-in plugins/text.so: ", false},
             Case{"plugins/no_entry.so", "morv: plugins/no_entry.so exports no Initialize; not a plug-in\n", true},
             Case{"plugins/null_manifest.so",
                  "morv: plugins/null_manifest.so: Initialize returned no manifest; plug-in not registered\n", true},
             Case{"plugins/fifo.so", "morv: skipped plug-in plugins/fifo.so: it is a FIFO, not a regular file\n",
                  false},
         })
    {
        fakes::Reset();
        PluginManager manager;
        morv::test::LogCapture captured;
        manager.Register(c.path);
        std::string errors = captured.Text();
        EXPECT_TRUE(manager.Find("").empty()) << c.path;
        EXPECT_EQ(errors.substr(0, c.error.size()), c.error) << c.path;
        // Each case logs exactly one line.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.error.empty() ? 0 : 1) << errors;
        // A library that loaded but registered nothing does not stay loaded.
        std::string file = c.path.substr(c.path.find('/') + 1);
        const size_t end = fakes::Get().events.size();
        EXPECT_EQ(IndexOf("load " + file) < end, c.loads) << c.path;
        EXPECT_EQ(IndexOf("unload " + file) < end, c.loads) << c.path;
    }
}

TEST_F(PluginManagerTest, VerboseLoadingNamesEachLibraryBeforeLoadingIt)
{
    CopyFile(PROBE_PLUGIN, "plugins/probe.so");
    CopyFile(NULL_MANIFEST_PLUGIN, "plugins/null_manifest.so");
    for (const char *value : {"1", "0", ""})
    {
        // Only "1" turns on verbose output; "0" and the empty value behave as if unset.
        setenv("MORV_VERBOSE", value, 1);
        PluginManager manager;
        morv::test::LogCapture captured;
        manager.Register("plugins/probe.so");
        manager.Register("plugins/null_manifest.so");
        const std::string errors = captured.Text();
        const std::string refused =
            "morv: plugins/null_manifest.so: Initialize returned no manifest; plug-in not registered\n";
        // Verbose output names each library before loading it, before calling its Initialize, and
        // then its registered id or the refusal.
        if (std::string(value) == "1")
            EXPECT_EQ(errors, "morv: loading plug-in plugins/probe.so\n"
                              "morv: calling Initialize of plugins/probe.so\n"
                              "morv: plugins/probe.so registered as \"" +
                                  std::string(manager.Find("").at(0)->GetId()) +
                                  "\"\n"
                                  "morv: loading plug-in plugins/null_manifest.so\n"
                                  "morv: calling Initialize of plugins/null_manifest.so\n" +
                                  refused);
        else
            EXPECT_EQ(errors, refused) << "MORV_VERBOSE=" << value;
    }
    // The variable is removed so later tests run without verbose output.
    unsetenv("MORV_VERBOSE");
}

TEST_F(PluginManagerTest, GetMatchesWholeIdsAndFindMatchesPrefixes)
{
    CopyFile(PROBE_PLUGIN, "plugins/x.so");
    CopyFile(PROBE_PLUGIN, "plugins/xy.so");
    CopyFile(PROBE_PLUGIN, "plugins/z.so");
    PluginManager manager;
    manager.RegisterAll("plugins");

    ASSERT_NE(manager.Get("/probe/x.so"), nullptr);
    EXPECT_STREQ(manager.Get("/probe/x.so")->GetId(), "/probe/x.so");
    // Get needs the whole id in its exact case; partial ids, other case and the empty string match
    // nothing.
    EXPECT_EQ(manager.Get("/probe/x"), nullptr);
    EXPECT_EQ(manager.Get("/probe/"), nullptr);
    EXPECT_EQ(manager.Get("/PROBE/x.so"), nullptr);
    EXPECT_EQ(manager.Get(""), nullptr);

    // Find matches by prefix and case: "/probe/x" takes x.so and xy.so but not z.so, while a
    // string longer than any id or in another case matches none.
    EXPECT_EQ(Ids(manager.Find("/probe/x")), (std::set<std::string>{"/probe/x.so", "/probe/xy.so"}));
    EXPECT_EQ(Ids(manager.Find("/probe/x.so")), (std::set<std::string>{"/probe/x.so"}));
    EXPECT_TRUE(manager.Find("/probe/x.so/more").empty());
    EXPECT_TRUE(manager.Find("/Probe/").empty());
    EXPECT_EQ(manager.Find("").size(), 3u);
}

TEST_F(PluginManagerTest, LaterLibraryWithTheSameIdReplacesTheEarlierOne)
{
    {
        PluginManager manager;
        // Both libraries register the same id /test/dup; the later one's description "two" wins.
        manager.Register(DUP_ONE_PLUGIN);
        manager.Register(DUP_TWO_PLUGIN);
        ASSERT_NE(manager.Get("/test/dup"), nullptr);
        EXPECT_STREQ(manager.Get("/test/dup")->GetDescription(), "two");
        auto found = manager.Find("/test/");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_STREQ(found[0]->GetDescription(), "two");
        // The replaced library stays loaded while the manager lives.
        EXPECT_EQ(IndexOf("unload test_plugin_dup_one.so"), fakes::Get().events.size());
    }
    // Destruction releases both, each manifest before its library.
    for (const char *which : {"one", "two"})
    {
        // Each duplicate's manifest deletion names its id and which library it came from.
        size_t deleted = IndexOf(std::string("manifest.delete /test/dup ") + which);
        size_t unloaded = IndexOf(std::string("unload test_plugin_dup_") + which + ".so");
        ASSERT_LT(unloaded, fakes::Get().events.size()) << which;
        EXPECT_LT(deleted, unloaded) << which;
    }
}

TEST_F(PluginManagerTest, DestructorDeletesEachManifestBeforeUnloadingItsLibrary)
{
    CopyFile(PROBE_PLUGIN, "plugins/p1.so");
    CopyFile(PROBE_PLUGIN, "plugins/p2.so");
    {
        PluginManager manager;
        manager.RegisterAll("plugins");
        ASSERT_EQ(manager.Find("").size(), 2u);
    }
    for (const char *name : {"p1.so", "p2.so"})
    {
        // Probe manifests record their deletion as the id followed by " probe".
        size_t deleted = IndexOf(std::string("manifest.delete /probe/") + name + " probe");
        size_t unloaded = IndexOf(std::string("unload ") + name);
        ASSERT_LT(unloaded, fakes::Get().events.size()) << name;
        EXPECT_LT(deleted, unloaded) << name;
    }
}

} // namespace
