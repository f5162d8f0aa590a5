#pragma once

// The circle's constants, spelled once for the whole program.
constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2.0 * Pi;
