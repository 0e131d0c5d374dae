#include "Filesystem.h"

#include <cstdio>

#include <morv/FileAccess.h>
#include <morv/Log.h>

#include "File.h"
#include "LogComponent.h"

namespace morv
{
namespace gl44
{

Filesystem::Filesystem(std::string root) : root_(std::move(root)) {}

bool Filesystem::Exists(const std::string &name)
{
    if (!PathOutsideRoot(root_, name).empty())
        return false;
    std::string problem;
    std::FILE *stream = OpenRegularFile(root_ + "/" + name, problem);
    if (!stream)
        return false;
    std::fclose(stream);
    return true;
}

IFile *Filesystem::Open(const std::string &name)
{
    const std::string outside = PathOutsideRoot(root_, name);
    if (!outside.empty())
    {
        LogLine(Severity::Error, kLogComponent)
            << "\"" << name << "\" is outside " << root_ << " (" << outside << "); not read";
        return nullptr;
    }
    std::string problem;
    // Nothing writes data files: they are opened for reading only.
    std::FILE *stream = OpenRegularFile(root_ + "/" + name, problem);
    if (!stream)
    {
        // A missing file is the caller's to report: it knows what the file was for.
        if (!problem.empty())
            LogLine(Severity::Error, kLogComponent)
                << root_ << "/" << name << (problem.compare(0, 3, "is ") == 0 ? " " : ": ") << problem << "; not read";
        return nullptr;
    }
    return new File(stream);
}

} // namespace gl44
} // namespace morv
