#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// Runs each test in a fresh temporary working directory, with the fakes' state
// reset, and removes the directory afterwards.
class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths are relative to the sandbox; parent directories are created.
    void WriteFile(const std::string &path, const std::string &content);
    void CopyFile(const std::string &source, const std::string &path);
    void MakeDirectory(const std::string &path);

    std::filesystem::path root_;

private:
    std::filesystem::path previous_;
};
