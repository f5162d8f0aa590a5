#pragma once

// A 2D point; a curve key holds time in x and value in y.
struct Pnt2d {
    double x, y;

    Pnt2d() : x(0.0), y(0.0) {}
    Pnt2d(double px, double py) : x(px), y(py) {}

    double& operator[](int i) { return i == 0 ? x : y; }
    double operator[](int i) const { return i == 0 ? x : y; }

    bool operator==(const Pnt2d& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Pnt2d& o) const { return !(*this == o); }
};
