#pragma once

#include <string>

namespace kelvane
{

// Sets an environment variable of this process while it lives (for a plug-in
// that reads one), then removes it. Each system has its own file
// (ScopedEnvironmentPosix.cpp).
class ScopedEnvironment
{
public:
    ScopedEnvironment(const std::string &name, const std::string &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::string name_;
};

} // namespace kelvane
