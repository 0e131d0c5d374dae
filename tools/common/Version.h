#pragma once

#include <string>

// What every program's --version prints: its name and version, then the
// copyright and the licence (help2man turns them into the man page's
// COPYRIGHT section).
inline std::string VersionText(const std::string &program, const char *version)
{
    return program + " (morv) " + version +
           "\n"
           "Copyright (C) 2026 the morv authors\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
