#pragma once

#include <cstddef>
#include <cstdint>

// An obstacle's matrix file (".mat") read from memory; a matrix that was accepted is written
// and read again, which must give back the same bytes.
class MatrixFileTarget {
public:
    static int run(const std::uint8_t* data, std::size_t size);
};
