#pragma once

#include <cstdint>

// A 2x2 integer matrix, element (row r, column c) at index r + 2c. As a viewport
// rectangle the four values are x, y, width, height in index order.
struct Mat2i {
    std::int32_t v[4];

    Mat2i() : v{0, 0, 0, 0} {}
    Mat2i(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) : v{a, b, c, d} {}

    std::int32_t& operator[](int i) { return v[i]; }
    std::int32_t operator[](int i) const { return v[i]; }
    std::int32_t& operator()(int r, int c) { return v[r + 2 * c]; }
    std::int32_t operator()(int r, int c) const { return v[r + 2 * c]; }

    bool operator==(const Mat2i& o) const {
        return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2] && v[3] == o.v[3];
    }
    bool operator!=(const Mat2i& o) const { return !(*this == o); }
};
