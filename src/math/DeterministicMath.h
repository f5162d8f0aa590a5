#pragma once

// The elementary functions of everything that the scene's state depends on: the simulation,
// the emitters, the noise, placements at random and the values that editing stores. The C
// library picks, once per process, versions of sin, exp, pow and the like that fuse multiplies
// and adds where the processor can, and those round a few inputs in ten thousand otherwise
// than the versions without; a frame range computed on two machines would then part. These
// never fuse on any x86-64 processor and give the same bits everywhere (within one unit in the
// last place of the exact value). Square roots, divisions, floor and the like are exactly
// rounded everywhere and need nothing of the sort; what only reaches the screen may keep the
// C library's.
namespace DeterministicMath {

struct SineCosine {
    double sin;
    double cos;
};

double sin(double x);
double cos(double x);
// Both at once, for about the price of one.
SineCosine sinCos(double x);
double asin(double x);
double acos(double x);
double atan2(double y, double x);
double log(double x);
double log2(double x);
double pow(double x, double y);
double cbrt(double x);
// sqrt(x^2 + y^2) without overflow or underflow in between.
double hypot(double x, double y);

}  // namespace DeterministicMath
