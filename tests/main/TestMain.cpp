// The main of the test programs that need nothing made before their tests run but what every
// program that writes files does at start-up.
#include "commands/FileSizeLimitSignal.h"
#include "math/WorkerPool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// CIRROVANE_TEST_THREADS=n runs the process's worker pool on n threads however many processors
// the machine has, so that the thread sanitizer sees threads meet on a small machine too.
void setPoolFromEnvironment() {
    const char* threads = std::getenv("CIRROVANE_TEST_THREADS");
    if (threads && *threads) WorkerPool::shared().setThreadCount(std::atoi(threads));
}

}  // namespace

int main(int argc, char** argv) {
    FileSizeLimitSignal::ignore();
    setPoolFromEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
