// Entry of the black-box tests: the real binary runs on a private display of this process,
// started by the first case that runs it with one.
#include "test_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    prepareTestEnvironment();
    return RUN_ALL_TESTS();
}
