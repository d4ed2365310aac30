// tests/threads/core_count_test.cpp: the default thread count follows the processors the
// process may run on. CTest starts this under taskset with a mask of N processors and
// passes N, so the machine's own count (15 here, 2 on a small one) cannot pass by chance.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/display.h"
#include "core/platform.h"
#include "render/render.h"

namespace {

int expectedCores = 0;

TEST(CoreCount, IsTheAffinityMasksProcessors)
{
    ASSERT_GT(expectedCores, 0) << "usage: ombrel_core_count_test N, under taskset with N processors";
    EXPECT_EQ(PlatformCoreCount(), expectedCores);
    renderThreadCount = 0;  // left to the machine
    // A frame never uses more threads than it has groups of eight rows: 60 here.
    ASSERT_TRUE(SetUpDisplay(64, 480));
    EXPECT_EQ(RenderThreadsInUse(), expectedCores);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc == 2)
        expectedCores = std::atoi(argv[1]);
    return RUN_ALL_TESTS();
}
