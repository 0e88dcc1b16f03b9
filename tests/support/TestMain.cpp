/*
 * Loads the suite's libraries before GoogleTest runs the tests.
 */
#include <gtest/gtest.h>

#include "tests/support/Installation.h"

int main(int argc, char** argv) {
    testsupport::LoadInstalledSuite();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
