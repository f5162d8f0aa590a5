#include "math/DeterministicMath.h"

#include <sleef.h>

// The pure C builds "cinz" of the library: no fused multiply-add and no choice by processor.
// The "u10" versions are within one unit in the last place.

namespace DeterministicMath {

double sin(double x) { return Sleef_cinz_sind1_u10purec(x); }

double cos(double x) { return Sleef_cinz_cosd1_u10purec(x); }

SineCosine sinCos(double x) {
    const Sleef_double_2 r = Sleef_cinz_sincosd1_u10purec(x);
    return {r.x, r.y};
}

double asin(double x) { return Sleef_cinz_asind1_u10purec(x); }

double acos(double x) { return Sleef_cinz_acosd1_u10purec(x); }

double atan2(double y, double x) { return Sleef_cinz_atan2d1_u10purec(y, x); }

double log(double x) { return Sleef_cinz_logd1_u10purec(x); }

double log2(double x) { return Sleef_cinz_log2d1_u10purec(x); }

double pow(double x, double y) { return Sleef_cinz_powd1_u10purec(x, y); }

double cbrt(double x) { return Sleef_cinz_cbrtd1_u10purec(x); }

double hypot(double x, double y) { return Sleef_cinz_hypotd1_u05purec(x, y); }

}  // namespace DeterministicMath
