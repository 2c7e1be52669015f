#include <gtest/gtest.h>

// Keeps the suite meaningful while the subsystems arrive: the toolchain and test runner work.
TEST(Build, ToolchainRuns) {
    EXPECT_EQ(2 + 2, 4);
}
