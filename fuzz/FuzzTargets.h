#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input surfaces of the program, each with one entry point that takes an input from memory
// and hands it to the program as a user's file or command line would. The libFuzzer programs
// (fuzz_<name>) and the replay of the committed seeds (corpus/<name>) and reproducers
// (repro/<name>) in the tests call the same entry points.
struct FuzzTarget {
    const char* name;
    // Whether the entry point builds the editor (FuzzProgram), which needs a display.
    bool needsDisplay;
    // Returns 0, or -1 for an input the harness does not take (libFuzzer keeps it out of the
    // corpus).
    int (*run)(const std::uint8_t* data, std::size_t size);
};

class FuzzTargets {
public:
    static const std::vector<FuzzTarget>& all();
    // Null when no target has that name.
    static const FuzzTarget* find(const std::string& name);
};
