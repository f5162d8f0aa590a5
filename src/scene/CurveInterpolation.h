#pragma once

#include "math/Pnt2d.h"

#include <list>

// Real roots of a x^2 + b x + c = 0, written to roots in ascending order; returns how many
// (0, 1 or 2). A discriminant within eps of zero counts as one double root; slots beyond the
// returned count are left untouched. Also used by the water surface.
int solveQuadratic(double a, double b, double c, double roots[2], double eps);

// The value at X of the keyframe curve through keys (x, y) in list order: held before the
// first and after the last key, cubic Hermite in between with slopes flattened at extrema and
// damped where a segment would overshoot its keys. Returns false, writing nothing, when there
// is no key or X cannot be placed (NaN). Keys sharing an x, or out of order, give a finite value.
bool interpolateKeys(const std::list<Pnt2d>& keys, double X, double& y);
