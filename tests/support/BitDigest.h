#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// FNV-1a over the bits of the numbers added: two runs that leave the same numbers, to the last
// bit, give the same text, and a change of one bit anywhere gives another.
class BitDigest {
public:
    void add(double x) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int i = 0; i < 8; ++i, bits >>= 8) value_ = (value_ ^ (bits & 0xFF)) * 0x100000001B3ULL;
    }
    void add(const double* x, int count) {
        for (int i = 0; i < count; ++i) add(x[i]);
    }
    std::string text() const {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value_));
        return hex;
    }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ULL;
};
