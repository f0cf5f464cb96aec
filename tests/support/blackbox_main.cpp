// Entry of the black-box tests: the real binary runs on a private display of this process.
#include "test_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!testing::GTEST_FLAG(list_tests)) ensurePrivateDisplay();
    return RUN_ALL_TESTS();
}
