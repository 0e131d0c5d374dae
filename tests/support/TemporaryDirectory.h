#pragma once

#include <filesystem>
#include <string>

namespace morv::test
{

// A fresh directory under the system's temporary directory, with the prefix
// in its name, removed with all it holds when the object goes. A failure to
// make it is a test failure, and then Root() is empty and nothing is removed.
class TemporaryDirectory
{
public:
    explicit TemporaryDirectory(const std::string &prefix);
    virtual ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

    const std::filesystem::path &Root() const { return root_; }
    std::string Path(const std::string &path) const { return (root_ / path).string(); }

    // Paths are relative to the root; parent directories are made as needed.
    void WriteFile(const std::string &path, const std::string &content) const;
    void CopyFile(const std::string &source, const std::string &path) const;
    void MakeDirectory(const std::string &path) const;

private:
    std::filesystem::path root_;
};

// A temporary directory that a test runs in: the working directory while the
// object lives (the engine finds "./plugins" and "./data" there); the
// previous one is back before the directory is removed.
class RunDirectory : public TemporaryDirectory
{
public:
    explicit RunDirectory(const std::string &prefix);
    ~RunDirectory() override;

    // ./plugins as a link to the plug-ins of the staged run directory.
    void LinkStagedPlugins(const std::string &stageDirectory) const;

private:
    std::filesystem::path previous_;
};

} // namespace morv::test
