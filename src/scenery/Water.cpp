/*
 * Simulates a water sheet as an n x n grid of nodes that carry vorticity, and draws it inside a
 * fixed pool. A surface phase moves each node by the kernel-weighted twists of its neighbours. It
 * then updates each vorticity from the flow's Jacobian plus a term built from the normal, gravity
 * minus acceleration, the node's area and the density contrast. A relaxation phase nudges the
 * nodes' parameters towards area and length shares, then resamples the surface at the regular grid
 * parameters. A step that leaves any node unsound rebuilds the sheet. Scene-file text is empty
 * both ways.
 */
#include "scenery/Water.h"

#include "math/DeterministicMath.h"
#include "math/SmoothKernel.h"
#include "scenery/RepeatTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// The sheet's own time step: the clock's frame time plays no part.
constexpr double StepTime = 1.0 / 12.0;
// Step of the forward difference for the Jacobian; each node costs four neighbour sums per step.
constexpr double JacobianDelta = 1e-8;
// Vorticity keeps 96% per step, so with no new source it halves in about 17 steps (0.96^17 ≈
// 0.50).
constexpr double Damping = 0.96;
// 0.25 * 32, fixed whatever the grid size.
constexpr double AreaGain = 8.0;
constexpr double SpringGain = 0.001;
// One pass always runs, followed by at most two more while the mesh fails meshIsValid.
constexpr int MaxRelaxationPasses = 3;
constexpr double InsideTolerance = 1e-12;
constexpr double RootTolerance = 1e-8;

double cross2(const Pnt2d& a, const Pnt2d& b) { return a.x * b.y - a.y * b.x; }
Pnt2d sub(const Pnt2d& a, const Pnt2d& b) { return Pnt2d(a.x - b.x, a.y - b.y); }
Pnt2d perp(const Pnt2d& a) { return Pnt2d(-a.y, a.x); }

// The real roots of a x^2 + b x + c = 0 in ascending order, with the branches of the curve
// solver (a = 0 linear, |D| <= eps one root, D < -eps none) but the two roots formed without
// cancellation. Parameter quads are nearly parallelograms, so a is tiny next to b, and the
// textbook (-b + sqrt D) / 2a loses the digits of the small root, the one in [0, 1]: enough to
// make mirror-image nodes land 1e-7 apart after a few steps.
int solveQuadraticStable(double a, double b, double c, double roots[2], double eps) {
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
    // q takes the sign of b, so b and sqrt D add without cancelling, and the roots are q / a and c
    // / q. For a = 1e-6, b = 1, c = -0.5: c / q ≈ 0.49999975 and q / a ≈ -1000000.5.
    const double q = -0.5 * (b + std::copysign(std::sqrt(D), b));
    const double r0 = q / a;
    const double r1 = c / q;
    roots[0] = std::min(r0, r1);
    roots[1] = std::max(r0, r1);
    return 2;
}

template <class V>
V bilinear(const V& v00, const V& v10, const V& v01, const V& v11, double s, double t) {
    // s weights v10 and v11, t weights v01 and v11; s = t = 0.5 averages all four.
    return (v00 * (1.0 - s) + v10 * s) * (1.0 - t) + (v01 * (1.0 - s) + v11 * s) * t;
}

// p moved by the twist over the step time.
Pnt3d moved(const Pnt3d& p, const TwistLog& twist) {
    Pnt3d q = p;
    (twist * StepTime).apply(q);
    return q;
}

// How deep a hollow centred at (cx, cy) presses at p: the hollows have the fixed radius 0.2.
double hollow(const Pnt3d& p, double cx, double cy) {
    const double d2 = (p - Pnt3d(cx, cy, 0.0)).length2();
    // Dividing by 0.04 = 0.2^2 scales the radius to the kernel's unit argument.
    return smoothKernel(d2 / 0.04);
}

}  // namespace

// n is clamped before any buffer is sized. radius2_ must be set before buildStencil, which tests
// offsets against it.
Water::Water(int n, double radius) : n_(std::clamp(n, minSize, maxSize)), gravity_(0.0, 0.51, -9.8) {
    radius2_ = radius * radius;
    buildCells();
    buildStencil(radius);
    addInitialBumps();
}

void Water::buildCells() {
    cells_.assign(std::size_t(n_) * std::size_t(n_), WaterCell());
    // Nodes start evenly spaced over the unit square: for n = 32, h = 1/31 and node (31, 31) sits
    // at (1, 1).
    const double h = 1.0 / double(n_ - 1);
    for (int j = 0; j < n_; ++j) {
        for (int i = 0; i < n_; ++i) {
            WaterCell& c = cell(i, j);
            c.i = i;
            c.j = j;
            c.param = Pnt2d(i * h, j * h);
            c.position = Pnt3d(i * h, j * h, 0.0);
            c.positionCopy = c.position;
        }
    }
}

void Water::buildStencil(double radius) {
    // Offsets beyond the grid never find a node, so the reach is capped at n - 1: a huge radius
    // cannot make a huge table.
    const double reach = double(n_ - 1) * radius;
    // R is the stencil's half-width in nodes. With n = 32 and radius 0.2, reach is 6.2 and R is 6;
    // a reach at or below -1 gives R = -1 and an empty table.
    const int R = reach >= double(n_ - 1) ? n_ - 1 : (reach > -1.0 ? int(reach) : -1);
    const double h = 1.0 / double(n_ - 1);
    stencil_.clear();
    // Offsets below -R lie beyond the radius as surely as those above R.
    for (int di = -R; di <= R; ++di) {
        for (int dj = -R; dj <= R; ++dj) {
            const double u = di * h;
            const double v = dj * h;
            // Only offsets strictly inside the radius are kept. With h = 1/31 and radius 0.2, (6,
            // 0) gives 0.0375 < 0.04 and stays, while (6, 2) gives 0.0416 and is dropped.
            if (u * u + v * v < radius2_) stencil_.emplace_back(di, dj);
        }
    }
    stencil_.shrink_to_fit();
}

void Water::addInitialBumps() {
    for (WaterCell& c : cells_) {
        // hollow counts z in its distance, so the second hollow is measured from the point the
        // first has already lowered.
        c.position.z -= 0.18 * hollow(c.position, 0.3, 0.3);
        c.position.z -= 0.2 * hollow(c.position, 0.7, 0.7);
        c.positionCopy.z = c.position.z;
    }
}

Water& Water::assign(const Water& other) {
    if (&other == this) return *this;
    // n, radius and stencil are taken only when the sizes differ. With equal n the own radius and
    // stencil stay and only the cells are copied.
    if (other.n_ != n_) {
        n_ = other.n_;
        radius2_ = other.radius2_;
        stencil_ = other.stencil_;
    }
    cells_ = other.cells_;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Surface phase

bool Water::step(bool updateSurface, bool updateParam) {
    if (updateSurface) surfacePhase();
    if (updateParam) relaxationPhase();
    // Soundness is checked only when a phase ran. A restart rebuilds the cells and bumps but keeps
    // n, radius and stencil; true reports it to the caller.
    if ((updateSurface || updateParam) && !isSound()) {
        restart();
        return true;
    }
    return false;
}

void Water::restart() {
    buildCells();
    addInitialBumps();
}

bool Water::isSound(const WaterCell& c) const {
    // The pool spans [-0.1, 1.1] x [-0.2, 0.1]; a node a pool's size away has left it for good.
    const Pnt3d& p = c.position;
    // Position must lie within [-1, 2] x [-1, 2] x [-1, 1]. A NaN coordinate fails every
    // comparison, so the negated test catches it too.
    if (!(p.x >= -1.0 && p.x <= 2.0 && p.y >= -1.0 && p.y <= 2.0 && p.z >= -1.0 && p.z <= 1.0)) return false;
    const double values[] = {c.param.x, c.param.y, c.vorticity.x, c.vorticity.y, c.vorticity.z,
                             c.acceleration.x, c.acceleration.y, c.acceleration.z};
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

bool Water::isSound() const {
    for (const WaterCell& c : cells_)
        if (!isSound(c)) return false;
    return true;
}

void Water::surfacePhase() {
    // The order matters. Frames read positions before any motion, and moveNodes writes moved
    // points only into positionCopy. carryVorticity commits them after using the old positions,
    // and the boundary is pinned last.
    interiorFrames();
    moveNodes();
    carryVorticity();
    dampVorticity();
    applyBoundary();
}

void Water::interiorFrames() {
    // Only interior nodes get a frame; edge nodes keep the area, normal and nodeTwist they were
    // built with.
    for (int j = 1; j <= n_ - 2; ++j) {
        for (int i = 1; i <= n_ - 2; ++i) {
            WaterCell& c = cell(i, j);
            const Pnt3d& P = c.position;
            const Vec3d e = cell(i + 1, j).position - P;
            const Vec3d north = cell(i, j + 1).position - P;
            const Vec3d w = cell(i - 1, j).position - P;
            const Vec3d s = cell(i, j - 1).position - P;
            // These are the four fan triangles around P, each cross product twice a triangle's
            // area. On a flat grid of spacing h each term is h^2 along z, so area = 0.25 * 4h^2 =
            // h^2.
            const Vec3d sum = e.cross(north) + s.cross(e) + w.cross(s) + north.cross(w);
            c.area = 0.25 * sum.length();
            // A node whose four triangles cancel has no normal: it stays zero, not NaN.
            c.normal = sum.normalized();
            c.nodeTwist = TwistLog(c.vorticity, P.cross(c.vorticity));
        }
    }
}

TwistLog Water::neighbourTwist(const WaterCell& c, const Pnt3d& p) const {
    TwistLog sum = TwistLog::zero();
    // Offsets are fixed in index space, but the test below uses the true 3D distance, so a moved
    // neighbour can fall outside the radius and be skipped.
    for (const Offset& o : stencil_) {
        const int i = c.i + o.first;
        const int j = c.j + o.second;
        if (i < 0 || i >= n_ || j < 0 || j >= n_) continue;
        const WaterCell& other = cell(i, j);
        const double r2 = (other.position - p).length2();
        if (r2 < radius2_) sum += other.nodeTwist * smoothKernel(r2 / radius2_);
    }
    return sum;
}

void Water::moveNodes() {
    for (WaterCell& c : cells_) {
        const Pnt3d p = c.position;
        c.fieldTwist = neighbourTwist(c, p);
        c.positionCopy = moved(p, c.fieldTwist);
        for (int axis = 0; axis < 3; ++axis) {
            Pnt3d q = p;
            // Forward difference per axis: the neighbour sum is recomputed at the nudged point, so
            // the Jacobian includes how the field itself varies. Entry 3 * axis + k is d moved_k /
            // d p_axis.
            q[axis] += JacobianDelta;
            const Vec3d d = moved(q, neighbourTwist(c, q)) - c.positionCopy;
            for (int k = 0; k < 3; ++k) c.jacobian[3 * axis + k] = d[k] / JacobianDelta;
        }
    }
}

void Water::carryVorticity() {
    const double k = 2.0 * (densityAir_ - densityWater_) / (densityAir_ + densityWater_);
    for (WaterCell& c : cells_) {
        const Vec3d g = c.vorticity;
        const double* J = c.jacobian;
        // carried = (d moved / d p) g: component k sums J[3 axis + k] g_axis, pushing the
        // vorticity forward with the flow.
        const Vec3d carried(J[0] * g.x + J[3] * g.y + J[6] * g.z, J[1] * g.x + J[4] * g.y + J[7] * g.z,
                            J[2] * g.x + J[5] * g.y + J[8] * g.z);
        const Vec3d d = gravity_ - c.acceleration;
        // The acceleration used here is the previous step's value; it is replaced just below.
        c.vorticity = carried + c.normal.cross(d) * (c.area * k);
        const Vec3d w = c.fieldTwist.w();
        const Vec3d v = c.fieldTwist.v();
        // The new acceleration uses the position before the move, which is committed only on the
        // next line.
        c.acceleration = w.cross(v + w.cross(c.position));
        c.position = c.positionCopy;
    }
}

void Water::dampVorticity() {
    for (WaterCell& c : cells_) c.vorticity *= Damping;
}

void Water::applyBoundary() {
    const int m = n_ - 1;
    // Each corner goes to its square corner, with a height that is the mean of its two edge
    // neighbours. Corners are set before the edges.
    auto pinCorner = [this](int i, int j, double x, double y, const WaterCell& a, const WaterCell& b) {
        Pnt3d& p = cell(i, j).position;
        p.x = x;
        p.y = y;
        p.z = 0.5 * (a.position.z + b.position.z);
    };
    pinCorner(0, 0, 0.0, 0.0, cell(1, 0), cell(0, 1));
    pinCorner(0, m, 0.0, 1.0, cell(1, m), cell(0, m - 1));
    pinCorner(m, m, 1.0, 1.0, cell(m - 1, m), cell(m, m - 1));
    pinCorner(m, 0, 1.0, 0.0, cell(m - 1, 0), cell(m, 1));
    // Edge nodes slide along their edge: only the coordinate across it is pinned, so (k, 0) keeps
    // its x and z.
    for (int k = 1; k <= m - 1; ++k) {
        cell(k, 0).position.y = 0.0;
        cell(k, m).position.y = 1.0;
        cell(0, k).position.x = 0.0;
        cell(m, k).position.x = 1.0;
    }
}

// ---------------------------------------------------------------------------------------------
// Relaxation phase

void Water::relaxationPhase() {
    relaxationPass();
    for (int pass = 1; pass < MaxRelaxationPasses; ++pass) {
        if (meshIsValid()) return;
        relaxationPass();
    }
}

void Water::relaxationPass() {
    for (WaterCell& c : cells_) c.paramForce = Pnt2d(0.0, 0.0);
    paramAreaForces();
    paramSpringForces();
    integrateParam();
    resampleParam();
}

bool Water::meshIsValid() const {
    // A quad may cover at most twice the area of an undeformed cell: for n = 32 the bound is 2/961
    // ≈ 0.00208.
    const double bound = 2.0 / (double(n_ - 1) * double(n_ - 1));
    for (int i = 0; i <= n_ - 2; ++i)
        for (int j = 0; j <= n_ - 2; ++j)
            if (quadArea(i, j) > bound) return false;
    return true;
}

double Water::quadArea(int i, int j) const {
    const Pnt3d& p00 = cell(i, j).position;
    const Pnt3d& p10 = cell(i + 1, j).position;
    const Pnt3d& p11 = cell(i + 1, j + 1).position;
    const Pnt3d& p01 = cell(i, j + 1).position;
    // Split along the p10-p01 diagonal into two triangles, so a folded quad still adds two
    // positive areas.
    return 0.5 * ((p10 - p00).cross(p01 - p00).length() + (p01 - p11).cross(p10 - p11).length());
}

double Water::paramQuadArea(int i, int j) const {
    const Pnt2d& P00 = cell(i, j).param;
    const Pnt2d& P10 = cell(i + 1, j).param;
    const Pnt2d& P11 = cell(i + 1, j + 1).param;
    const Pnt2d& P01 = cell(i, j + 1).param;
    // Half the cross product of the diagonals gives the signed area, positive for
    // counter-clockwise P00, P10, P11, P01. The unit square gives 0.5 * cross((-1, -1), (1, -1)) =
    // 0.5 * 2 = 1.
    return 0.5 * cross2(sub(P00, P11), sub(P10, P01));
}

double Water::totalArea() const {
    double sum = 0.0;
    for (const WaterCell& c : cells_) sum += c.area;
    return sum;
}

double Water::distance3d(const WaterCell& a, const WaterCell& b) { return (a.position - b.position).length(); }

double Water::paramDistance(const WaterCell& a, const WaterCell& b) {
    return DeterministicMath::hypot(a.param.x - b.param.x, a.param.y - b.param.y);
}

void Water::quadForce(WaterCell& node, int a, int b, const Pnt2d& diagonal, double total) {
    // Compares the quad's parameter area with its share of the summed node areas. The error then
    // pushes the node along the perpendicular of the diagonal opposite it.
    const double e = paramQuadArea(a, b) - quadArea(a, b) / total;
    const Pnt2d f = perp(diagonal);
    node.paramForce.x += AreaGain * e * f.x;
    node.paramForce.y += AreaGain * e * f.y;
}

void Water::paramAreaForces() {
    // Before any surface phase no node has an area yet: there is no share to pull towards.
    const double A = totalArea();
    // The negated test also stops a NaN total.
    if (!(A > 0.0)) return;
    for (int j = 1; j <= n_ - 2; ++j) {
        for (int i = 1; i <= n_ - 2; ++i) {
            WaterCell& c = cell(i, j);
            // Each interior node touches four quads. Each diagonal passed is the one through the
            // quad's two corners beside the node, so moving the node along its perpendicular
            // changes that quad's parameter area.
            quadForce(c, i, j, sub(param(i + 1, j), param(i, j + 1)), A);
            quadForce(c, i - 1, j, sub(param(i, j + 1), param(i - 1, j)), A);
            quadForce(c, i - 1, j - 1, sub(param(i - 1, j), param(i, j - 1)), A);
            quadForce(c, i, j - 1, sub(param(i, j - 1), param(i + 1, j)), A);
        }
    }
}

// One grid line of n nodes starting at index first, stride apart.
void Water::springLine(int first, int stride) {
    double L = 0.0;
    // L is the line's 3D length, so each segment aims at its share of it: a segment a tenth of L
    // long aims at a parameter length of 0.1.
    for (int k = 1; k < n_; ++k) L += distance3d(cells_[first + (k - 1) * stride], cells_[first + k * stride]);
    if (!(L > 0.0)) return;
    for (int k = 1; k < n_; ++k) {
        WaterCell& A = cells_[first + (k - 1) * stride];
        WaterCell& B = cells_[first + k * stride];
        const Pnt2d ab = sub(B.param, A.param);
        const double length = DeterministicMath::hypot(ab.x, ab.y);
        // Two nodes with one parameter give no direction to pull along.
        if (!(length > 0.0)) continue;
        // e > 0 means the parameter segment is longer than its share; f * ab then pulls A towards
        // B and B towards A.
        const double e = paramDistance(A, B) - distance3d(A, B) / L;
        const double f = SpringGain * e / length;
        // The line's two end nodes get no spring force, so springs never move boundary parameters.
        if (k - 1 >= 1) {
            A.paramForce.x += f * ab.x;
            A.paramForce.y += f * ab.y;
        }
        if (k <= n_ - 2) {
            B.paramForce.x -= f * ab.x;
            B.paramForce.y -= f * ab.y;
        }
    }
}

void Water::paramSpringForces() {
    for (int i = 0; i < n_; ++i) springLine(index(i, 0), n_);
    for (int j = 0; j < n_; ++j) springLine(index(0, j), 1);
}

void Water::integrateParam() {
    for (WaterCell& c : cells_) {
        // The forces are added straight to the parameters: each pass is one explicit step of unit
        // size.
        c.param.x += c.paramForce.x;
        c.param.y += c.paramForce.y;
    }
}

void Water::resampleParam() {
    for (WaterCell& c : cells_) {
        // Snapshots come first: each node is blended from the copies, so nodes updated earlier in
        // the loop do not feed later ones.
        c.positionCopy = c.position;
        c.accelerationCopy = c.acceleration;
        c.vorticityCopy = c.vorticity;
    }
    const double h = 1.0 / double(n_ - 1);
    for (int i = 0; i < n_; ++i) {
        for (int j = 0; j < n_; ++j) {
            WaterCell& c = cell(i, j);
            const Pnt2d q(c.i * h, c.j * h);
            // Only the four quads sharing the node are searched, in this order, and the first that
            // holds q wins.
            const int quads[4][2] = {{i, j}, {i - 1, j}, {i - 1, j - 1}, {i, j - 1}};
            bool placed = false;
            for (const auto& quad : quads) {
                const int a = quad[0];
                const int b = quad[1];
                if (a < 0 || b < 0 || a + 1 >= n_ || b + 1 >= n_) continue;
                if (!paramQuadContains(a, b, q)) continue;
                paramInverseBilinear(c, a, b, q);
                placed = true;
                break;
            }
            // A node that no quad holds keeps its values, and its indices are printed on standard
            // output.
            if (!placed) std::cout << i << ' ' << j << std::endl;
        }
    }
}

bool Water::paramQuadContains(int a, int b, const Pnt2d& q) const {
    const Pnt2d corners[4] = {cell(a, b).param, cell(a + 1, b).param, cell(a + 1, b + 1).param,
                              cell(a, b + 1).param};
    bool inside = true;
    // First a convex test: q is inside when it lies left of, or within tolerance on, every edge
    // taken in corner order.
    for (int k = 0; k < 4 && inside; ++k) {
        const Pnt2d& A = corners[k];
        const Pnt2d& B = corners[(k + 1) % 4];
        if (cross2(sub(B, A), sub(q, A)) < -InsideTolerance) inside = false;
    }
    if (inside) return true;
    // A folded or concave quad: parity of the edges that the ray from q towards +u crosses.
    // An edge counts only where it crosses the ray itself, right of q, and each edge is taken
    // half-open in v, so that a vertex on the ray is counted once: an edge that merely has an
    // end right of q, or ends on the ray, would report points beside the quad as inside.
    int crossings = 0;
    for (int k = 0; k < 4; ++k) {
        const Pnt2d dA = sub(corners[k], q);
        const Pnt2d dB = sub(corners[(k + 1) % 4], q);
        if ((dA.y > 0.0) == (dB.y > 0.0)) continue;
        // The edge's two ends lie on opposite sides of q's v, so dB.y - dA.y is not zero.
        const double t = -dA.y / (dB.y - dA.y);
        if (dA.x + t * (dB.x - dA.x) > 0.0) ++crossings;
    }
    return crossings % 2 == 1;
}

double Water::chooseRoot(int count, const double roots[2]) {
    // No real root arises only from rounding (the quad was found to hold the point).
    if (count <= 0) return 0.0;
    if (count == 1) return std::clamp(roots[0], 0.0, 1.0);
    const double r0 = roots[0];
    const double r1 = roots[1];
    if (r0 >= 0.0 && r0 <= 1.0) return r0;
    if (r1 >= 0.0 && r1 <= 1.0) return r1;
    if (r0 <= 0.0 && r1 <= 0.0) return 0.0;
    if (r0 >= 1.0 && r1 >= 1.0) return 1.0;
    // Roots on both sides of [0, 1]: a sum above 1 picks 0, otherwise 1. For -0.5 and 2 the sum is
    // 1.5, giving 0.
    return r0 + r1 > 1.0 ? 0.0 : 1.0;
}

void Water::paramInverseBilinear(WaterCell& c, int a, int b, const Pnt2d& q) {
    const WaterCell& c00 = cell(a, b);
    const WaterCell& c10 = cell(a + 1, b);
    const WaterCell& c11 = cell(a + 1, b + 1);
    const WaterCell& c01 = cell(a, b + 1);
    const Pnt2d E1 = sub(c10.param, c00.param);
    const Pnt2d E2 = sub(c11.param, c01.param);
    const Pnt2d E3 = sub(c01.param, c00.param);
    const Pnt2d E4 = sub(c11.param, c10.param);
    const Pnt2d Q = sub(q, c00.param);
    double roots[2] = {0.0, 0.0};
    // E1 and E2 are the quad's two s-edges, E3 and E4 its two t-edges. Eliminating t from q = P00
    // + s E1 + t E3 + s t (E2 - E1) gives this quadratic in s; the second solve eliminates s to
    // find t.
    int count = solveQuadraticStable(cross2(E2, E1), cross2(E3, E1) + cross2(E1, Q) + cross2(Q, E2), cross2(Q, E3),
                               roots, RootTolerance);
    const double s = chooseRoot(count, roots);
    count = solveQuadraticStable(cross2(E4, E3), cross2(E1, E3) + cross2(E3, Q) + cross2(Q, E4), cross2(Q, E1), roots,
                           RootTolerance);
    const double t = chooseRoot(count, roots);
    c.position = bilinear(c00.positionCopy, c10.positionCopy, c01.positionCopy, c11.positionCopy, s, t);
    c.acceleration =
        bilinear(c00.accelerationCopy, c10.accelerationCopy, c01.accelerationCopy, c11.accelerationCopy, s, t);
    c.vorticity = bilinear(c00.vorticityCopy, c10.vorticityCopy, c01.vorticityCopy, c11.vorticityCopy, s, t);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

unsigned& sharedCheckerboard() {
    // One checkerboard name is kept for the whole program and shared by every water.
    static unsigned name = 0;
    return name;
}

void normal(double x, double y, double z) { glNormal3d(x, y, z); }

void quad(const double (&corners)[4][3]) {
    for (const auto& c : corners) glVertex3d(c[0], c[1], c[2]);
}

void surfaceVertex(const WaterCell& c) {
    glTexCoord2d(c.param.x, c.param.y);
    glNormal3d(c.normal.x, c.normal.y, c.normal.z);
    glVertex3d(c.position.x, c.position.y, c.position.z);
}

}  // namespace

unsigned Water::checkerboardTexture() { return sharedCheckerboard(); }

void Water::drawPool() const {
    // The inner walls stand at 0 and 1 and the outer rim at -0.1 and 1.1, from the floor lo = -0.2
    // up to rim = 0.1.
    constexpr double lo = -0.2, rim = 0.1, in0 = 0.0, in1 = 1.0, out0 = -0.1, out1 = 1.1;
    glBegin(GL_QUADS);
    normal(1, 0, 0);
    quad({{in0, in1, lo}, {in0, in1, rim}, {in0, in0, rim}, {in0, in0, lo}});
    normal(0, 1, 0);
    quad({{in0, in0, lo}, {in0, in0, rim}, {in1, in0, rim}, {in1, in0, lo}});
    normal(-1, 0, 0);
    quad({{in1, in0, lo}, {in1, in0, rim}, {in1, in1, rim}, {in1, in1, lo}});
    normal(0, -1, 0);
    quad({{in1, in1, lo}, {in1, in1, rim}, {in0, in1, rim}, {in0, in1, lo}});
    normal(0, 0, 1);
    quad({{in0, in1, rim}, {out0, out1, rim}, {out0, out0, rim}, {in0, in0, rim}});
    quad({{in0, in0, rim}, {out0, out0, rim}, {out1, out0, rim}, {in1, in0, rim}});
    quad({{in1, in0, rim}, {out1, out0, rim}, {out1, out1, rim}, {in1, in1, rim}});
    quad({{in1, in1, rim}, {out1, out1, rim}, {out0, out1, rim}, {in0, in1, rim}});
    quad({{in0, in0, lo}, {in1, in0, lo}, {in1, in1, lo}, {in0, in1, lo}});
    normal(0, 0, -1);
    quad({{out0, out1, lo}, {out1, out1, lo}, {out1, out0, lo}, {out0, out0, lo}});
    glEnd();
    glBegin(GL_QUADS);
    // The outer walls, each facing away from the pool.
    normal(-1, 0, 0);
    quad({{out0, out0, lo}, {out0, out0, rim}, {out0, out1, rim}, {out0, out1, lo}});
    normal(0, -1, 0);
    quad({{out1, out0, lo}, {out1, out0, rim}, {out0, out0, rim}, {out0, out0, lo}});
    normal(1, 0, 0);
    quad({{out1, out1, lo}, {out1, out1, rim}, {out1, out0, rim}, {out1, out0, lo}});
    normal(0, 1, 0);
    quad({{out0, out1, lo}, {out0, out1, rim}, {out1, out1, rim}, {out1, out1, lo}});
    glEnd();
}

void Water::draw() {
    unsigned& checkerboard = sharedCheckerboard();
    if (checkerboard == 0) {
        checkerboard = RepeatTexture::load("./checkerboard.jpg", RepeatTexture::Filter::Nearest);
        // Without the image the name still stands for an empty texture, so that the file is
        // looked for once per run, not at every frame.
        if (checkerboard == 0) {
            GLuint name = 0;
            glGenTextures(1, &name);
            checkerboard = name;
        }
    }
    // The pool is drawn filled in a translucent tint, then again as black outlines pulled towards
    // the viewer so they win the depth test against the fill.
    glColor4d(1.0, 0.8, 0.5, 0.2);
    drawPool();

    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    // Polygon mode is not part of GL_LIGHTING_BIT, so it is set back to fill by hand below.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(-1.0f, -1.0f);
    glColor4d(0.0, 0.0, 0.0, 1.0);
    drawPool();
    glDisable(GL_POLYGON_OFFSET_LINE);
    glPopAttrib();

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4d(0.0, 0.0, 1.0, 0.5);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, checkerboard);
    // Strip c joins columns c - 1 and c along j, so n - 1 strips cover the sheet.
    for (int c = 1; c < n_; ++c) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j < n_; ++j) {
            surfaceVertex(cell(c - 1, j));
            surfaceVertex(cell(c, j));
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
}

// ---------------------------------------------------------------------------------------------
// Scene-file text

void Water::write(std::ostream&) const {}
// Reading consumes nothing from the stream, so a loaded water keeps whatever it already held.
void Water::read(std::istream&) {}

std::ostream& operator<<(std::ostream& out, const Water& water) {
    water.write(out);
    return out;
}

std::istream& operator>>(std::istream& in, Water& water) {
    water.read(in);
    return in;
}
