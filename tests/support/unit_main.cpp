// Entry of the unit tests: fatal errors throw, and a private display is at hand for the
// cases that need GLUT or OpenGL.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!testing::GTEST_FLAG(list_tests)) ensurePrivateDisplay();
    installThrowingFatalHook();
    return RUN_ALL_TESTS();
}
