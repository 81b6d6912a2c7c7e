#include "base/DescriptorLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace mirtos {
namespace {

// A lowered soft limit goes back up to the hard one: the program may hold
// every descriptor the system allows it.
TEST(DescriptorLimit, IsRaisedToTheHardLimit)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 256)
        GTEST_SKIP() << "the hard limit leaves no room to lower";
    rlimit lowered = limit;
    lowered.rlim_cur = 128;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(descriptorLimit(), 128);

    const int raised = raiseDescriptorLimit();
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, limit.rlim_max);
    EXPECT_GE(raised, 256);
}

} // namespace
} // namespace mirtos
