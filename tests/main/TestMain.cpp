// The main of the test programs that need nothing made before their tests run but what every
// program that writes files does at start-up.
#include "commands/FileSizeLimitSignal.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    FileSizeLimitSignal::ignore();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
