/*
 * Gives each test its own temporary working directory: SetUp creates a unique directory, moves the
 * working directory into it and resets the fakes' shared state, and TearDown undoes both. The file
 * helpers resolve their paths under root_, creating parent directories first.
 */
#include "Sandbox.h"

#include <cstdlib>
#include <fstream>

#include "Fakes.h"

void SandboxTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "morv-services-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX of the buffer in place, so the changed pattern is the
    // created directory's path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    morv::fakes::Reset();
}

void SandboxTest::TearDown()
{
    // The working directory is restored before the tree is removed, so the process never sits in a
    // deleted directory.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
}

void SandboxTest::WriteFile(const std::string &path, const std::string &content)
{
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << content;
}

void SandboxTest::CopyFile(const std::string &source, const std::string &path)
{
    std::filesystem::create_directories((root_ / path).parent_path());
    std::filesystem::copy_file(source, root_ / path);
}

void SandboxTest::MakeDirectory(const std::string &path)
{
    std::filesystem::create_directories(root_ / path);
}
