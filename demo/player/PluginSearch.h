#pragma once

#include <string>
#include <vector>

namespace kelvane
{

// Where the player's plug-ins come from. A show is data: the native code the
// player runs is its own (beside it in a run directory, under the library
// directory once installed) and what MORV_PLUGIN_PATH names; a show's own
// plugins/ is the player's only when the player lives in that folder.

// The directories to load plug-ins from, in order, for the show in the
// current directory: the player's own, then each entry of MORV_PLUGIN_PATH
// (a relative one taken from startDirectory, empty ones skipped), then with
// withShowPlugins the show's ./plugins. The player's own directory is named
// "./plugins" when it is the show's.
std::vector<std::string> PluginDirectories(const std::string &startDirectory, bool withShowPlugins);

// The plug-in libraries in the show's ./plugins that are not the player's
// own, as "plugins/NAME", sorted; empty in the run-directory layout.
std::vector<std::string> ShowPluginFiles();

} // namespace kelvane
