/*
 * Starts gtest's standard-error capture, runs the action and returns everything it printed
 * meanwhile.
 */
#include "StandardError.h"

#include <gtest/gtest.h>

namespace morv::test
{

std::string StandardError(const std::function<void()> &action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

} // namespace morv::test
