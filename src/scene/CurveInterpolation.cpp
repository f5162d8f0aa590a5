/*
 * Evaluates a key curve at X. The two keys that bracket X bound a cubic Hermite segment whose
 * tangents come from the neighbouring keys. A tangent is flattened at a key that is a local
 * extreme and damped where the cubic would turn back inside the segment. solveQuadratic serves
 * both the test for a turn and the damping factor.
 */
#include "scene/CurveInterpolation.h"

#include <cmath>
#include <iterator>

// Returns how many roots it wrote, ascending when there are two; a zero a falls back to the line
// bx + c. For example, a = 1, b = -3, c = 2 gives D = 1 and the roots 1 and 2.
int solveQuadratic(double a, double b, double c, double roots[2], double eps) {
    if (a == 0.0) {
        if (b == 0.0) return 0;
        roots[0] = -c / b;
        return 1;
    }
    const double D = b * b - 4.0 * a * c;
    if (D < -eps) return 0;
    if (std::fabs(D) <= eps) {
        roots[0] = -b / (2.0 * a);
        return 1;
    }
    const double sqrtD = std::sqrt(D);
    const double minusRoot = 0.5 / a * (-b - sqrtD);
    const double plusRoot = 0.5 / a * (-b + sqrtD);
    if (a > 0.0) {
        roots[0] = minusRoot;
        roots[1] = plusRoot;
    } else {
        roots[0] = plusRoot;
        roots[1] = minusRoot;
    }
    return 2;
}

namespace {

// Keys read from a file may share an x or be out of order; a slope across no width is flat
// rather than infinite.
double slopeBetween(const Pnt2d& a, const Pnt2d& b) {
    const double run = b.x - a.x;
    return run == 0.0 ? 0.0 : (b.y - a.y) / run;
}

bool strictlyInsideUnit(double t) { return t > 0.0 && t < 1.0; }

// Moves the outer neighbours towards the segment when the Hermite cubic would turn back
// inside it, which scales the affected slopes down by (1 - Z).
void dampOvershoot(Pnt2d& p0, const Pnt2d& p1, const Pnt2d& p2, Pnt2d& p3, bool flat1, bool flat2,
                   double m1, double m2) {
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    double roots[2];
    // These are the coefficients of the derivative in t of the cubic evaluated in hermiteSegment,
    // so a root strictly inside (0, 1) marks a turn within the segment.
    const int turning = solveQuadratic(3.0 * (-2.0 * dy + dx * (m1 + m2)),
                                       2.0 * (3.0 * dy - (m2 + 2.0 * m1) * dx), m1 * dx, roots, 0.0);
    bool turnsInside = false;
    for (int k = 0; k < turning; ++k) turnsInside = turnsInside || strictlyInsideUnit(roots[k]);
    if (!turnsInside) return;

    const double a = 3.0 * (dy / dx) - m1 - m2;
    const double d = a * a - m1 * m2;
    int count;
    if (flat1)
        count = solveQuadratic(m2 * m2, m2 * (m1 + 2.0 * a), d, roots, 0.001);
    else if (flat2)
        count = solveQuadratic(m1 * m1, m1 * (m2 + 2.0 * a), d, roots, 0.001);
    else
        count = solveQuadratic(m1 * m1 + m1 * m2 + m2 * m2, m1 * (m2 + 2.0 * a) + m2 * (m1 + 2.0 * a),
                               d, roots, 0.001);
    if (count == 0) return;
    // Only roots[0], the smaller of two, is used; with Z = 0.25, p3.y moves a quarter of the way
    // towards p1.y.
    const double Z = strictlyInsideUnit(roots[0]) ? roots[0] : 0.0;
    if (!flat2) p3.y = p3.y + (p1.y - p3.y) * Z;
    if (!flat1) p0.y = p0.y + (p2.y - p0.y) * Z;
}

double hermiteSegment(Pnt2d p0, const Pnt2d& p1, const Pnt2d& p2, Pnt2d p3, double X) {
    const double dx = p2.x - p1.x;
    if (dx == 0.0) return p1.y;
    const double dy = p2.y - p1.y;
    const double t = (X - p1.x) / dx;

    // A key whose two sides rise and fall opposite ways, or are level, gets a zero slope: p0 =
    // (0,0), p1 = (1,2), p2 = (2,1) gives -1 * 2 <= 0.
    const bool flat1 = (p2.y - p1.y) * (p1.y - p0.y) <= 0.0;
    const bool flat2 = (p2.y - p1.y) * (p3.y - p2.y) <= 0.0;
    if (flat1) p0 = p2;
    if (flat2) p3 = p1;
    const double m1 = flat1 ? 0.0 : slopeBetween(p0, p2);
    const double m2 = flat2 ? 0.0 : slopeBetween(p1, p3);
    if (!(flat1 && flat2)) dampOvershoot(p0, p1, p2, p3, flat1, flat2, m1, m2);

    // Slopes are taken again from the neighbours as damped; a neighbour set onto the other key
    // gives 0.
    const double s1 = (p0.x == p2.x && p0.y == p2.y) ? 0.0 : slopeBetween(p0, p2);
    const double s2 = (p3.x == p1.x && p3.y == p1.y) ? 0.0 : slopeBetween(p1, p3);
    return p1.y + s1 * dx * t + (3.0 * dy - (2.0 * s1 + s2) * dx) * t * t +
           ((s1 + s2) * dx - 2.0 * dy) * t * t * t;
}

}  // namespace

bool interpolateKeys(const std::list<Pnt2d>& keys, double X, double& y) {
    if (keys.empty()) return false;
    const Pnt2d& first = keys.front();
    if (first.x >= X || keys.size() == 1) {
        y = first.y;
        return true;
    }
    const Pnt2d& last = keys.back();
    if (X >= last.x) {
        y = last.y;
        return true;
    }
    for (auto it = keys.begin(), next = std::next(it); next != keys.end(); ++it, ++next) {
        if (!(it->x <= X && X <= next->x)) continue;
        // An end segment reuses its end key as the outer neighbour, which makes that side flat.
        const Pnt2d& p0 = it == keys.begin() ? *it : *std::prev(it);
        const auto after = std::next(next);
        const Pnt2d& p3 = after == keys.end() ? *next : *after;
        y = hermiteSegment(p0, *it, *next, p3, X);
        return true;
    }
    return false;
}
