#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <morv/Configuration.h>

#include "RecordingGpu.h"
#include "TemporaryDirectory.h"

// Runs each test in a fresh temporary directory with the fake platform and
// the scene test loader installed and the engine started with a context;
// data files are written below "data/". The images and shaders loaded from
// them are deleted before the engine terminates (the cache never frees them).
class SceneFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the sandbox's "data/" directory.
    void WriteData(const std::string &path, const std::string &content);
    // Writes a file relative to the sandbox (the working directory).
    void WriteFile(const std::string &path, const std::string &content);
    // The shader files under their usual names, with placeholder text.
    void WriteShaders();

    static morv::fakes::RecordingGraphicsDevice &Device();
    // Recorded device calls that start with the prefix.
    static size_t CountCalls(const std::string &prefix);

    std::filesystem::path root_;

private:
    std::unique_ptr<morv::test::RunDirectory> run_;
    std::vector<std::string> written_;
};

// Every value assigned to the variable of the shader file (as the cache holds it).
std::vector<std::string> &Recorded(const std::string &shaderFile, const std::string &name);
