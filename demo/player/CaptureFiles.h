#pragma once

#include <string>
#include <vector>

namespace kelvane
{

// Checks on the files a capture is about to write, made before anything
// starts, so that a capture never replaces what the show reads nor, unless
// asked to, a file that is already there.
struct CaptureFileRules
{
    // Directories whose files the show reads (every file below them is
    // protected) and single files it reads.
    std::vector<std::string> inputDirectories;
    std::vector<std::string> inputFiles;
    // Existing files may be replaced.
    bool overwrite = false;
};

// The rules for a run directory: ./data, ./plugins, ./lib, the sync track files in
// it and the program itself.
CaptureFileRules RunDirectoryRules(bool overwrite);

// Whether path may be written: its directory exists and is writable, and it
// does not resolve (through any spelling or symbolic link) to a file the show
// reads, nor to an existing file unless overwrite. False with a one-line reason.
bool CheckCaptureFile(const std::string &path, const CaptureFileRules &rules, std::string &error);

// The same for a directory of numbered frames (path ends in "/"): created
// when missing, and refused when it holds frames of an earlier capture
// ("frame_*.png") unless overwrite, or lies among the show's files.
bool PrepareCaptureDirectory(const std::string &path, const CaptureFileRules &rules, std::string &error);

} // namespace kelvane
