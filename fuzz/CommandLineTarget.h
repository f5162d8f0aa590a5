#pragma once

#include <cstddef>
#include <cstdint>

// Command lines, one per line of the input, typed into the editor's command line in its scratch
// folder, then two frames played and drawn. Inputs that hold a "/" are not taken: file names
// then stay inside the scratch folder. Nor are those that bake an obstacle, a computation of
// minutes by design (the matrix files it writes have a harness of their own).
class CommandLineTarget {
public:
    static const int maximumLines = 64;
    static int run(const std::uint8_t* data, std::size_t size);
};
