#include <morv/Cache.h>

namespace morv
{

// Defined here so that every loader plug-in shares the engine's copy of the
// class's virtual table and type information.
ILoader::ILoader() = default;
ILoader::~ILoader() = default;

} // namespace morv
