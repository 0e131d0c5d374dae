#pragma once

#include <cstddef>
#include <vector>

namespace kelvane
{

// A file of the key editor's page, built into the player from
// demo/player/editor/, so that a copy of the player serves it wherever it runs.
struct EditorPageFile
{
    const char *path; // "/index.html", "/editor.js", ...
    const char *type; // its Content-Type
    const char *bytes;
    size_t size;
};

// Every file of the page.
const std::vector<EditorPageFile> &EditorPageFiles();

} // namespace kelvane
