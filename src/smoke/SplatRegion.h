#pragma once

// The rectangle of texture coordinates that a splat's quad spans, s from s0 to s1 along the
// minor axis and t from t0 to t1 against the major one. The whole texture by default.
struct SplatRegion {
    double s0 = 0.0, s1 = 1.0;
    double t0 = 0.0, t1 = 1.0;

    // The texture coordinates of corners 0 to 3: (s1, t0), (s1, t1), (s0, t1), (s0, t0).
    void cornerCoords(double* st) const {
        const double coords[8] = {s1, t0, s1, t1, s0, t1, s0, t0};
        for (int k = 0; k < 8; ++k) st[k] = coords[k];
    }
};
