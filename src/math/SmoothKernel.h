#pragma once

// The falloff of every vortex-like element: K(s) = (4 - 20 / (s + 4))^2 for s <= 1, 0 beyond,
// with s a squared distance over a squared radius; 1 at the centre, 0 at the radius.
inline double smoothKernel(double s) {
    if (s > 1.0) return 0.0;
    const double k = double(4.0f) - double(20.0f) / (s + double(4.0f));
    return k * k;
}

// The same falloff from a squared distance d2 and a squared radius R2. A radius of zero (or
// a NaN) has no influence anywhere, rather than 0/0 at its own centre.
inline double smoothKernel(double d2, double R2) {
    if (d2 > R2 || !(R2 > 0.0)) return 0.0;
    return smoothKernel(d2 / R2);
}
