// Every committed seed and crash reproducer of the fuzz harnesses goes through its harness's
// entry point once more, with the project's own compiler and sanitizers: a fault the fuzzers
// found and that was mended stays mended.
#include "FuzzFiles.h"
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Reproducers of faults that work on other parts of the program mends, as "repro/<harness>/<file>":
// each goes back into the replay (its line here removed) once that work has landed.
const std::set<std::string> awaitingTheirMend = {};

bool hasDisplay() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

struct Replay {
    const FuzzTarget* target;
    std::string folder;  // "corpus" or "repro"
};

void PrintTo(const Replay& replay, std::ostream* out) { *out << replay.folder << "/" << replay.target->name; }

std::vector<Replay> replays() {
    std::vector<Replay> all;
    for (const FuzzTarget& target : FuzzTargets::all())
        for (const char* folder : {"corpus", "repro"}) all.push_back({&target, folder});
    return all;
}

class FuzzReplay : public ::testing::TestWithParam<Replay> {};

TEST_P(FuzzReplay, EveryFileRunsThroughItsEntryPoint) {
    const Replay& replay = GetParam();
    if (replay.target->needsDisplay && !hasDisplay()) GTEST_SKIP() << "no display";
    const std::string relative = replay.folder + "/" + replay.target->name;
    for (const std::string& name : FuzzFiles::namesIn(std::string(CIRROVANE_FUZZ_DIR) + "/" + relative)) {
        const std::string file = relative + "/" + name;
        if (awaitingTheirMend.count(file) != 0) continue;
        SCOPED_TRACE(file);
        // Named before it runs, so that a sanitizer's report follows the file that caused it.
        std::cerr << "replaying " << file << std::endl;
        const std::string data = FuzzFiles::read(std::string(CIRROVANE_FUZZ_DIR) + "/" + file);
        replay.target->run(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzReplay, ::testing::ValuesIn(replays()),
                         [](const ::testing::TestParamInfo<Replay>& info) {
                             return std::string(info.param.target->name) + "_" + info.param.folder;
                         });

}  // namespace
