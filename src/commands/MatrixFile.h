#pragma once

#include "math/MatMNd.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The obstacle matrix file (".mat"): the row count and the column count as 32-bit little-endian
// integers, then rows x cols IEEE 754 binary64 little-endian values column by column (the
// storage order of MatMNd), nothing else: exactly 8 + 8 x rows x cols bytes.
//
// A matrix file comes from outside. Reading is all or nothing: a negative count, more values
// than MaxValues, a length other than the counts promise, or a value that is not a finite
// number leaves the matrix as it was and says why; nothing is allocated before the length has
// been checked against the counts.
class MatrixFile {
public:
    // 2^27 values, 1 GiB: far beyond any obstacle, well inside the int counts of MatMNd.
    static constexpr std::int64_t MaxValues = std::int64_t(1) << 27;

    enum class Result { Read, NotOpened, Refused };
    // The counts a reader asks for; a file of other counts is refused before its values are read.
    struct Shape {
        int rows;
        int cols;
    };

    // The bytes of a file holding matrix.
    static std::string encode(const MatMNd& matrix);
    // Reads the image of a file held in memory.
    static bool decode(const unsigned char* bytes, std::size_t size, MatMNd& matrix, std::string& error);
    // Reads a file. NotOpened (error empty) when it cannot be opened; Refused (error set) when
    // it is not a regular file, cannot be read, does not hold a matrix or holds one of other
    // counts than expected (when given).
    static Result read(const std::string& path, MatMNd& matrix, std::string& error,
                       const Shape* expected = nullptr);
};
