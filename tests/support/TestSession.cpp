#include "tests/support/TestSession.h"

#include "common/Session.h"

#include <gtest/gtest.h>

namespace {

class SessionReset final : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override { ResetSession(); }
};

} // namespace

void InstallSessionReset()
{
    // GoogleTest owns the listener from here on.
    ::testing::UnitTest::GetInstance()->listeners().Append(new SessionReset);
}
