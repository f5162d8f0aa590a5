/*
 * A plain three-component colour value with component-wise arithmetic and indexing.
 */
#pragma once

// A colour, components nominally in 0..1.
struct Rgb3d {
    double r, g, b;

    // The default colour is black.
    Rgb3d() : r(0.0), g(0.0), b(0.0) {}
    Rgb3d(double cr, double cg, double cb) : r(cr), g(cg), b(cb) {}

    // Index 0 is r, 1 is g, 2 is b; any other index falls outside the member table.
    double& operator[](int i) { return this->*component(i); }
    double operator[](int i) const { return this->*component(i); }

    Rgb3d& operator+=(const Rgb3d& o) { r += o.r; g += o.g; b += o.b; return *this; }
    Rgb3d& operator*=(double s) { r *= s; g *= s; b *= s; return *this; }
    Rgb3d operator+(const Rgb3d& o) const { return Rgb3d(r + o.r, g + o.g, b + o.b); }
    // Nothing clamps the result, so a difference can go below 0 and a sum above 1.
    Rgb3d operator-(const Rgb3d& o) const { return Rgb3d(r - o.r, g - o.g, b - o.b); }
    Rgb3d operator*(double s) const { return Rgb3d(r * s, g * s, b * s); }
    // Component-wise product: a colour filtered by another.
    Rgb3d operator*(const Rgb3d& o) const { return Rgb3d(r * o.r, g * o.g, b * o.b); }

    bool operator==(const Rgb3d& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb3d& o) const { return !(*this == o); }

private:
    static double Rgb3d::*component(int i) {
        // The same member-pointer table as Pnt3d, so indexing does not depend on field layout.
        static constexpr double Rgb3d::*members[3] = {&Rgb3d::r, &Rgb3d::g, &Rgb3d::b};
        return members[i];
    }
};
