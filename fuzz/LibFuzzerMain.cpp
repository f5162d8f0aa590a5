// One libFuzzer program per input surface: CIRROVANE_FUZZ_TARGET names its FuzzTarget. A target
// that drives the editor builds it before the first input, so that what the window's libraries
// make once is not counted against an input.
#include "FuzzProgram.h"
#include "FuzzTargets.h"

#include "commands/FileSizeLimitSignal.h"

#include <cstdio>
#include <cstdlib>

namespace {

const FuzzTarget& target() {
    static const FuzzTarget* found = FuzzTargets::find(CIRROVANE_FUZZ_TARGET);
    if (found == nullptr) {
        std::fprintf(stderr, "no fuzz target %s\n", CIRROVANE_FUZZ_TARGET);
        std::abort();
    }
    return *found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Inputs run commands that save.
    FileSizeLimitSignal::ignore();
    if (target().needsDisplay) FuzzProgram::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return target().run(data, size); }
