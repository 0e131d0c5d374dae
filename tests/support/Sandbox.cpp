/*
 * Each test gets a fresh run directory as its working directory and reset fakes, and the directory
 * is dropped again after the test.
 */
#include "Sandbox.h"

#include "Fakes.h"

void SandboxTest::SetUp()
{
    run_ = std::make_unique<morv::test::RunDirectory>("morv-services");
    root_ = run_->Root();
    ASSERT_FALSE(root_.empty());
    morv::fakes::Reset();
}

void SandboxTest::TearDown()
{
    run_.reset();
}
