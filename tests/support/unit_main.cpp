// Entry of the unit tests: fatal errors throw, and a private display is started for the cases
// that need GLUT or OpenGL (ensureGlutWindow).
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    prepareTestEnvironment();
    installThrowingFatalHook();
    return RUN_ALL_TESTS();
}
