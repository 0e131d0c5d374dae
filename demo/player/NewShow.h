#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kelvane
{

// Lays out a new show in a directory that does not exist yet or is empty:
// data/ with the shaders, one scene of a backdrop and one moving sprite,
// their images, a short generated soundtrack and the tracks' text source
// naming every track the player binds. With selfContained, also a run
// directory that plays as it is: a copy of this player, libmorv, the
// plug-ins and the setup dialog. Prints what it made on standard output.
// Returns the exit status: 0, or 1 with one line on standard error saying why.
// With showTemplate "effects", the show has shader effects too: a
// full-screen effect pulsing on each beat through a "[UNIFORM]" track, an
// added glow and a sprite shader of its own.
int CreateNewShow(const std::string &directory, bool selfContained = false, const std::string &showTemplate = "basic");

// The files of the effects show that replace or add to the basic show's,
// by their name under data/: its tracks are the basic show's tracks and
// more; beats: the length of its music.
const std::vector<std::pair<std::string, std::string>> &EffectsShowFiles(const std::string &basicTracks, int beats);

// The player's shaders, by their name under data/.
const std::vector<std::pair<std::string, std::string>> &NewShowShaders();

} // namespace kelvane
