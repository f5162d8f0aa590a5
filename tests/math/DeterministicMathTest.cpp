/*
 * Compares each DeterministicMath function with its C library counterpart over spread ranges and
 * hand-picked edge values. Each Function entry pairs the two implementations with the first and
 * second arguments to try, and the test crosses every first with every second. Results must either
 * both be NaN or lie within two units in the last place, counted by ulpsBetween on the doubles'
 * bit patterns.
 */
#include "math/DeterministicMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Steps between two doubles of the same sign in the order of their bits: units in the last place.
std::int64_t ulpsBetween(double a, double b) {
    // Copying the bits into signed integers orders doubles of one sign by magnitude, so the
    // difference counts the representable values between them: 1.0 and the next double up differ
    // by 1.
    std::int64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    // Across a sign change the integer order breaks, so only equal values, such as 0.0 against
    // -0.0, count as zero steps; any other pair gets the largest value and fails every bound.
    if ((x < 0) != (y < 0)) return a == b ? 0 : std::numeric_limits<std::int64_t>::max();
    return x > y ? x - y : y - x;
}

// One row of the comparison. Both implementations take two arguments so that one- and two-argument
// functions share the loop; the one-argument ones ignore their second.
struct Function {
    const char* name;
    double (*ours)(double, double);
    double (*library)(double, double);
    std::vector<double> firsts;
    std::vector<double> seconds;  // one value, 0, for a function of one argument
};

// Gives count evenly spaced values from lo to hi, both ends included. count must be at least 2;
// spread(-3.0, 3.0, 61), for example, steps by 0.1.
std::vector<double> spread(double lo, double hi, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(lo + (hi - lo) * i / (count - 1));
    return values;
}

// Takes the range by value and appends the edge cases to the copy, so the shared range vectors
// stay unchanged.
std::vector<double> with(std::vector<double> values, std::initializer_list<double> more) {
    values.insert(values.end(), more);
    return values;
}

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

}  // namespace

// The C library's functions are the reference: within a unit or two in the last place on the
// ranges the program uses, and the same answer for the edge values it clamps or guards against
// (a function bound to another, a wrong argument order or a different edge would show here).
TEST(DeterministicMath, AgreesWithTheCLibraryWithinTwoUnitsInTheLastPlace) {
    using DeterministicMath::sinCos;
    // 2001 points over -40 to 40 give a step of 0.04 across many periods. unit stays inside the
    // domain of asin and acos, and positive stays inside the domain of log.
    const std::vector<double> angles = spread(-40.0, 40.0, 2001), unit = spread(-1.0, 1.0, 2001);
    const std::vector<double> positive = spread(1e-3, 1e3, 2001), grid = spread(-3.0, 3.0, 61);
    // The edge values include signed zeros, subnormals such as 1e-310, huge arguments such as
    // 1e22, values just past ±1 for asin and acos, infinities and NaN. atan2, pow and hypot cross
    // two lists; atan2, for example, runs 65 by 65 pairs.
    const std::vector<Function> functions = {
        {"sin", [](double x, double) { return DeterministicMath::sin(x); },
         [](double x, double) { return std::sin(x); }, with(angles, {0.0, -0.0, 1e-300, 1e22, Inf, -Inf, Nan}), {0.0}},
        {"cos", [](double x, double) { return DeterministicMath::cos(x); },
         [](double x, double) { return std::cos(x); }, with(angles, {0.0, 1e22, Inf, Nan}), {0.0}},
        {"sinCos.sin", [](double x, double) { return sinCos(x).sin; }, [](double x, double) { return std::sin(x); },
         with(angles, {-0.0, 1e22, Inf, Nan}), {0.0}},
        {"sinCos.cos", [](double x, double) { return sinCos(x).cos; }, [](double x, double) { return std::cos(x); },
         with(angles, {1e22, Inf, Nan}), {0.0}},
        {"asin", [](double x, double) { return DeterministicMath::asin(x); },
         [](double x, double) { return std::asin(x); }, with(unit, {-0.0, 1.0000000000000002, Nan}), {0.0}},
        {"acos", [](double x, double) { return DeterministicMath::acos(x); },
         [](double x, double) { return std::acos(x); }, with(unit, {1.0000000000000002, -1.0000000000000002, Nan}),
         {0.0}},
        {"atan2", [](double y, double x) { return DeterministicMath::atan2(y, x); },
         [](double y, double x) { return std::atan2(y, x); }, with(grid, {0.0, -0.0, Inf, Nan}),
         with(grid, {0.0, -0.0, -Inf, Nan})},
        {"log", [](double x, double) { return DeterministicMath::log(x); },
         [](double x, double) { return std::log(x); }, with(positive, {0.0, -1.0, 1e-310, Inf, Nan}), {0.0}},
        {"log2", [](double x, double) { return DeterministicMath::log2(x); },
         [](double x, double) { return std::log2(x); }, with(positive, {0.0, -1.0, 1e300, Inf, Nan}), {0.0}},
        {"pow", [](double x, double y) { return DeterministicMath::pow(x, y); },
         [](double x, double y) { return std::pow(x, y); }, with(spread(0.0, 10.0, 41), {-2.0, -0.0, Inf, Nan}),
         with(spread(-4.0, 4.0, 33), {1.0 / 3.0, 0.5, 300.0, -Inf, Nan})},
        {"cbrt", [](double x, double) { return DeterministicMath::cbrt(x); },
         [](double x, double) { return std::cbrt(x); }, with(spread(-1e3, 1e3, 2001), {-0.0, 1e-310, Inf, Nan}), {0.0}},
        {"hypot", [](double x, double y) { return DeterministicMath::hypot(x, y); },
         [](double x, double y) { return std::hypot(x, y); }, with(spread(-5.0, 5.0, 41), {1e300, 1e-300, Inf, Nan}),
         with(spread(-5.0, 5.0, 41), {1e300, -1e-300, Nan})},
    };
    // Each function is tried on every pair of its firsts and seconds. One-argument rows have the
    // single second 0.0, so they run once per first.
    for (const Function& f : functions)
        for (double x : f.firsts)
            for (double y : f.seconds) {
                const double ours = f.ours(x, y), library = f.library(x, y);
                // Units in the last place mean nothing for NaN, so where the library gives NaN the
                // only demand is that ours does too.
                if (std::isnan(library)) {
                    EXPECT_TRUE(std::isnan(ours)) << f.name << '(' << x << ", " << y << ") = " << ours;
                    continue;
                }
                // A result of the wrong sign, or a NaN where the library has a number, lands far
                // beyond 2 steps and fails.
                EXPECT_LE(ulpsBetween(ours, library), 2)
                    << f.name << '(' << x << ", " << y << "): " << ours << " against " << library;
            }
}
