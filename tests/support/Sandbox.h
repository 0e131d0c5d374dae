#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TemporaryDirectory.h"

// Runs each test in a fresh temporary working directory, with the fakes' state
// reset, and removes the directory afterwards.
class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths are relative to the sandbox; parent directories are created.
    void WriteFile(const std::string &path, const std::string &content) { run_->WriteFile(path, content); }
    void CopyFile(const std::string &source, const std::string &path) { run_->CopyFile(source, path); }
    void MakeDirectory(const std::string &path) { run_->MakeDirectory(path); }

    std::filesystem::path root_;

private:
    std::unique_ptr<morv::test::RunDirectory> run_;
};
