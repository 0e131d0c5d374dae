/*
 * Sets the variable with setenv, overwriting any earlier value, and the destructor removes it with
 * unsetenv.
 */
#include "ScopedEnvironment.h"

#include <cstdlib>

namespace kelvane
{

ScopedEnvironment::ScopedEnvironment(const std::string &name, const std::string &value) : name_(name)
{
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    unsetenv(name_.c_str());
}

} // namespace kelvane
