/*
 * Makes a uniquely named directory with mkdtemp and removes it whole on destruction. RunDirectory
 * also moves the process working directory into it and moves it back afterwards. Files and
 * directories are made relative to the root, with any missing parents created first.
 */
#include "TemporaryDirectory.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

namespace morv::test
{

TemporaryDirectory::TemporaryDirectory(const std::string &prefix)
{
    // mkdtemp rewrites the six trailing X's in place, so on success pattern holds the real path,
    // such as /tmp/morv-services-a1B2c3.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a temporary directory " << pattern;
    else
        root_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    if (!root_.empty())
        std::filesystem::remove_all(root_, ignored);
}

void TemporaryDirectory::WriteFile(const std::string &path, const std::string &content) const
{
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream out(root_ / path, std::ios::binary);
    out << content;
    EXPECT_TRUE(out.good()) << "cannot write " << (root_ / path);
}

void TemporaryDirectory::CopyFile(const std::string &source, const std::string &path) const
{
    std::filesystem::create_directories((root_ / path).parent_path());
    // Without copy options, copy_file throws when the destination already exists.
    std::filesystem::copy_file(source, root_ / path);
}

void TemporaryDirectory::MakeDirectory(const std::string &path) const
{
    std::filesystem::create_directories(root_ / path);
}

RunDirectory::RunDirectory(const std::string &prefix)
    : TemporaryDirectory(prefix), previous_(std::filesystem::current_path())
{
    // If the directory could not be made, the working directory stays where it was.
    if (!Root().empty())
        std::filesystem::current_path(Root());
}

RunDirectory::~RunDirectory()
{
    // This runs before the base destructor, so the process has left the directory before it is
    // removed; the error_code form keeps it from throwing.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

void RunDirectory::LinkStagedPlugins(const std::string &stageDirectory) const
{
    // The link points at stageDirectory/plugins and is named plugins under the root; it throws if
    // that name already exists.
    std::filesystem::create_directory_symlink(std::filesystem::path(stageDirectory) / "plugins", Root() / "plugins");
}

} // namespace morv::test
