#pragma once

#include <functional>
#include <string>
#include <vector>

#include <morv/Cache.h>
#include <morv/Engine.h>

#include "Sandbox.h"

// A sandbox with the fake platform and the real loader plug-ins in ./plugins,
// the engine started and its context created. Objects the test got from the
// cache are released with Release before the engine stops.
class LoaderSandboxTest : public SandboxTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Deletes the object stored under the name as a T when the test ends.
    template <typename T>
    void Release(const std::string &name)
    {
        releases_.push_back([name] { delete morv::Engine::gCache->Get<T>(name); });
    }

    // Runs the action and returns the lines it logged, as standard error shows them.
    static std::string Logged(const std::function<void()> &action);

private:
    std::vector<std::function<void()>> releases_;
};
