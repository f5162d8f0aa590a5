#include "sources/TurbulenceField.h"

#include "math/Mat3d.h"
#include "math/Random.h"
#include "math/SmoothKernel.h"
#include "scene/PlugBounds.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr double JacobianStep = 0.001;
constexpr double InverseJacobianStep = 1000.0;

double positionCoordinate(uint32_t& state) {
    return double(TurbulenceField::nextPositionDraw(state)) / double(Random::Max);
}

double axisCoordinate() { return double(Random::rand()) / double(Random::Max) - 0.5; }

// The fade of an eddy image near the two faces of one tile-space axis: 0 on a face, 1 from a
// radius away.
double faceFactor(double c, double repeat, double radiusSquared) {
    const double low = c * c;
    if (low < radiusSquared) return 1.0 - smoothKernel(low / radiusSquared);
    const double high = (c - repeat) * (c - repeat);
    if (high < radiusSquared) return 1.0 - smoothKernel(high / radiusSquared);
    return 1.0;
}

// The steps from the first frame a clock takes to its last: more than any shot can play.
constexpr double LongestShot = 2.0 * double(IntBound);

// An eddy beyond its tile adds nothing to it, and the wrap brings it one tile nearer at every
// step; one farther out than the longest shot has steps would be lost to every shot.
bool withinReachOfAShot(const Pnt3d& p) {
    for (int a = 0; a < 3; ++a)
        if (!(p[a] >= -LongestShot && p[a] <= 1.0 + LongestShot)) return false;
    return true;
}

double wrappedOnce(double c) {
    if (c < 0.0) return c + 1.0;
    if (c > 1.0) return c - 1.0;
    return c;
}

// The first of the 27 images base + (i, j, k) within reach of y, x offset outermost; false
// when none is. An offset that already lies a radius away along its own axis is passed over
// with all the images it leads to: their squared distances cannot come out smaller.
bool firstImageInReach(const Pnt3d& base, const Pnt3d& y, double radiusSquared, Pnt3d& image,
                       double& d2) {
    for (int i = -1; i <= 1; ++i) {
        const double cx = base.x + i, dx = cx - y.x;
        if (!(dx * dx < radiusSquared)) continue;
        for (int j = -1; j <= 1; ++j) {
            const double cy = base.y + j, dy = cy - y.y;
            if (!(dy * dy < radiusSquared)) continue;
            for (int k = -1; k <= 1; ++k) {
                const double cz = base.z + k, dz = cz - y.z;
                const double d = dx * dx + dy * dy + dz * dz;
                if (d < radiusSquared) {
                    image = Pnt3d(cx, cy, cz);
                    d2 = d;
                    return true;
                }
            }
        }
    }
    return false;
}

// One eddy's spin about the image c, weighted, as a term of the field's sum.
TwistLog spin(const Pnt3d& c, const Vec3d& axis, double weight) {
    return TwistLog(axis * weight, c.cross(axis) * weight);
}

// One eddy's term at y, image by image: base is the eddy's centre in y's tile (its own centre for
// the unfaded field). Zero when no image is within reach.
TwistLog eddyTerm(const Pnt3d& base, const Vec3d& axis, const Pnt3d& y, double radiusSquared, bool faded,
                  double repeat) {
    Pnt3d c;
    double d2 = 0.0;
    if (!firstImageInReach(base, y, radiusSquared, c, d2)) return TwistLog::zero();
    double weight = smoothKernel(d2, radiusSquared);
    if (faded)
        weight = faceFactor(c.x, repeat, radiusSquared) * faceFactor(c.y, repeat, radiusSquared) *
                 faceFactor(c.z, repeat, radiusSquared) * weight;
    return spin(c, axis, weight);
}

// ---- several eddies at a time --------------------------------------------------------------------
// Each lane of a vector does for its eddy what eddyTerm does, with the same operations in the same
// order, so that every term comes out with the same bits; the terms are then added in the eddies'
// order. The image in reach is found without a branch: along each axis at most one of the three
// offsets lies within the radius, unless the radius is more than half a tile (or a near tie at
// exactly half); an eddy with several is handed to eddyTerm.

template <int N>
struct Lanes;
template <>
struct Lanes<2> {
    using Vec = double __attribute__((vector_size(16)));
    using Mask = long long __attribute__((vector_size(16)));
};
template <>
struct Lanes<4> {
    using Vec = double __attribute__((vector_size(32)));
    using Mask = long long __attribute__((vector_size(32)));
};

// Inlined into each version's entry point, whose instruction set they then use: no call ever
// passes a vector, so the warning that AVX vectors change the calling convention does not apply.
#define LANE_CODE __attribute__((always_inline)) inline
#pragma GCC diagnostic ignored "-Wpsabi"

// Along one axis: base plus the first of the offsets -1, 0, 1 whose squared distance from y is
// below the squared radius (base itself when none is), its squared distance, and whether several
// offsets are. The sum of the three squared distances is below the squared radius only where
// every axis found its offset.
template <int N>
struct AxisImage {
    typename Lanes<N>::Vec c, d2;
    typename Lanes<N>::Mask several;
};

template <int N>
LANE_CODE AxisImage<N> axisImage(typename Lanes<N>::Vec base, double y, double radiusSquared) {
    using Vec = typename Lanes<N>::Vec;
    using Mask = typename Lanes<N>::Mask;
    const Vec dBelow = (base + -1.0) - y, dSame = (base + 0.0) - y, dAbove = (base + 1.0) - y;
    const Mask inBelow = dBelow * dBelow < radiusSquared;
    const Mask inSame = dSame * dSame < radiusSquared;
    const Mask inAbove = dAbove * dAbove < radiusSquared;
    const Vec none{}, up = none + 1.0, down = none - 1.0;
    const Vec offset = inBelow ? down : (inAbove ? up : none);
    AxisImage<N> a;
    a.c = base + offset;
    const Vec d = a.c - y;
    a.d2 = d * d;
    a.several = (inBelow & (inSame | inAbove)) | (inSame & inAbove);
    return a;
}

template <class Vec>
LANE_CODE Vec kernelLanes(Vec s) {
    const Vec k = double(4.0f) - double(20.0f) / (s + double(4.0f));
    return s > 1.0 ? Vec{} : k * k;
}

template <class Vec>
LANE_CODE Vec faceFactorLanes(Vec c, double repeat, double radiusSquared) {
    const Vec low = c * c;
    const Vec high = (c - repeat) * (c - repeat);
    const auto nearLow = low < radiusSquared;
    const auto nearFace = nearLow | (high < radiusSquared);
    const Vec s = (nearLow ? low : high) / radiusSquared;
    return nearFace ? 1.0 - kernelLanes(s) : Vec{} + 1.0;
}

// The terms of N eddies, component by component, and which lanes need the image-by-image search.
template <int N>
struct LaneTerms {
    typename Lanes<N>::Vec term[6];
    typename Lanes<N>::Mask several;
};

// The eddies of one group, N of them; the lanes outside valid (a short last group) add nothing.
template <int N, bool Faded>
LANE_CODE LaneTerms<N> laneTerms(const TurbulenceEddy* eddies, typename Lanes<N>::Mask valid, const Pnt3d& tile,
                                 const Pnt3d& y, double radiusSquared, double repeat) {
    using Vec = typename Lanes<N>::Vec;
    using Mask = typename Lanes<N>::Mask;
    Vec px, py, pz, ax, ay, az;
    for (int l = 0; l < N; ++l) {
        const TurbulenceEddy& e = eddies[l];
        px[l] = e.pos.x;
        py[l] = e.pos.y;
        pz[l] = e.pos.z;
        ax[l] = e.axis.x;
        ay[l] = e.axis.y;
        az[l] = e.axis.z;
    }
    if (Faded) {
        px = tile.x + px;
        py = tile.y + py;
        pz = tile.z + pz;
    }
    const AxisImage<N> ix = axisImage<N>(px, y.x, radiusSquared);
    const AxisImage<N> iy = axisImage<N>(py, y.y, radiusSquared);
    const AxisImage<N> iz = axisImage<N>(pz, y.z, radiusSquared);
    const Vec d2 = ix.d2 + iy.d2 + iz.d2;
    const Mask inReach = valid & (d2 < radiusSquared);
    Vec weight = kernelLanes(d2 / radiusSquared);
    if (Faded)
        weight = faceFactorLanes(ix.c, repeat, radiusSquared) * faceFactorLanes(iy.c, repeat, radiusSquared) *
                 faceFactorLanes(iz.c, repeat, radiusSquared) * weight;
    const Vec spin[6] = {ax * weight,
                         ay * weight,
                         az * weight,
                         (iy.c * az - iz.c * ay) * weight,
                         (iz.c * ax - ix.c * az) * weight,
                         (ix.c * ay - iy.c * ax) * weight};
    LaneTerms<N> t;
    for (int k = 0; k < 6; ++k) t.term[k] = inReach ? spin[k] : Vec{};
    t.several = valid & (ix.several | iy.several | iz.several);
    return t;
}

// The terms of the lanes whose eddy has several images within reach along an axis.
template <int N, bool Faded>
__attribute__((noinline)) void searchImages(const TurbulenceEddy* eddies, const Pnt3d& tile, const Pnt3d& y,
                                            double radiusSquared, double repeat, LaneTerms<N>& t) {
    for (int l = 0; l < N; ++l) {
        if (!t.several[l]) continue;
        const TurbulenceEddy& e = eddies[l];
        const TwistLog term = eddyTerm(Faded ? tile + e.pos : e.pos, e.axis, y, radiusSquared, Faded, repeat);
        for (int k = 0; k < 6; ++k) t.term[k][l] = term[k];
    }
}

template <class Mask>
LANE_CODE bool anyLane(Mask m) {
    long long any = 0;
    for (int l = 0; l < int(sizeof(Mask) / sizeof(long long)); ++l) any |= m[l];
    return any != 0;
}

// The six components of the sum, each taking the terms lane after lane: the lanes are turned into
// vectors of one eddy's components, so that the components are added side by side.
template <int N>
struct OrderedSum;

template <>
struct OrderedSum<2> {
    using Vec = Lanes<2>::Vec;
    Vec s01{}, s23{}, s45{};

    LANE_CODE void add(const Vec t[6]) {
        s01 += __builtin_shufflevector(t[0], t[1], 0, 2);
        s23 += __builtin_shufflevector(t[2], t[3], 0, 2);
        s45 += __builtin_shufflevector(t[4], t[5], 0, 2);
        s01 += __builtin_shufflevector(t[0], t[1], 1, 3);
        s23 += __builtin_shufflevector(t[2], t[3], 1, 3);
        s45 += __builtin_shufflevector(t[4], t[5], 1, 3);
    }
    TwistLog value() const { return TwistLog(s01[0], s01[1], s23[0], s23[1], s45[0], s45[1]); }
};

template <>
struct OrderedSum<4> {
    using Vec = Lanes<4>::Vec;
    Vec s0123{};
    Lanes<2>::Vec s45{};

    LANE_CODE void add(const Vec t[6]) {
        // Lanes 0 and 2 (even), 1 and 3 (odd) of components 0 and 1, 2 and 3, 4 and 5.
        const Vec even01 = __builtin_shufflevector(t[0], t[1], 0, 4, 2, 6);
        const Vec odd01 = __builtin_shufflevector(t[0], t[1], 1, 5, 3, 7);
        const Vec even23 = __builtin_shufflevector(t[2], t[3], 0, 4, 2, 6);
        const Vec odd23 = __builtin_shufflevector(t[2], t[3], 1, 5, 3, 7);
        const Vec even45 = __builtin_shufflevector(t[4], t[5], 0, 4, 2, 6);
        const Vec odd45 = __builtin_shufflevector(t[4], t[5], 1, 5, 3, 7);
        s0123 += __builtin_shufflevector(even01, even23, 0, 1, 4, 5);
        s45 += __builtin_shufflevector(even45, even45, 0, 1);
        s0123 += __builtin_shufflevector(odd01, odd23, 0, 1, 4, 5);
        s45 += __builtin_shufflevector(odd45, odd45, 0, 1);
        s0123 += __builtin_shufflevector(even01, even23, 2, 3, 6, 7);
        s45 += __builtin_shufflevector(even45, even45, 2, 3);
        s0123 += __builtin_shufflevector(odd01, odd23, 2, 3, 6, 7);
        s45 += __builtin_shufflevector(odd45, odd45, 2, 3);
    }
    TwistLog value() const { return TwistLog(s0123[0], s0123[1], s0123[2], s0123[3], s45[0], s45[1]); }
};

template <int N, bool Faded>
LANE_CODE void addGroup(const TurbulenceEddy* group, typename Lanes<N>::Mask valid, const Pnt3d& tile,
                        const Pnt3d& y, double radiusSquared, double repeat, OrderedSum<N>& sum) {
    LaneTerms<N> t = laneTerms<N, Faded>(group, valid, tile, y, radiusSquared, repeat);
    if (anyLane(t.several)) searchImages<N, Faded>(group, tile, y, radiusSquared, repeat, t);
    sum.add(t.term);
}

// The sum of every eddy's term at y, in the eddies' order. A lane out of reach adds +0, which
// leaves the sum as it was: the sum starts at +0, and a sum of doubles from there never comes out
// as -0.
template <int N, bool Faded>
LANE_CODE TwistLog laneSum(const std::vector<TurbulenceEddy>& eddies, const Pnt3d& tile, const Pnt3d& y,
                           double radiusSquared, double repeat) {
    using Mask = typename Lanes<N>::Mask;
    OrderedSum<N> sum;
    const int n = int(eddies.size());
    int first = 0;
    for (; first + N <= n; first += N)
        addGroup<N, Faded>(eddies.data() + first, Mask{} - 1, tile, y, radiusSquared, repeat, sum);
    if (first < n) {
        TurbulenceEddy last[N] = {};
        Mask valid{};
        for (int l = 0; first + l < n; ++l) {
            last[l] = eddies[size_t(first + l)];
            valid[l] = -1;
        }
        addGroup<N, Faded>(last, valid, tile, y, radiusSquared, repeat, sum);
    }
    return sum.value();
}

// The image-by-image sum, the reference every version matches.
TwistLog eddyByEddySum(const std::vector<TurbulenceEddy>& eddies, const Pnt3d& tile, const Pnt3d& y,
                       double radiusSquared, bool faded, double repeat) {
    TwistLog sum = TwistLog::zero();
    for (const TurbulenceEddy& e : eddies)
        sum += eddyTerm(faded ? tile + e.pos : e.pos, e.axis, y, radiusSquared, faded, repeat);
    return sum;
}

TwistLog twoLaneSum(const std::vector<TurbulenceEddy>& eddies, const Pnt3d& tile, const Pnt3d& y,
                    double radiusSquared, bool faded, double repeat) {
    return faded ? laneSum<2, true>(eddies, tile, y, radiusSquared, repeat)
                 : laneSum<2, false>(eddies, tile, y, radiusSquared, repeat);
}

__attribute__((target("avx2"))) TwistLog fourLaneSum(const std::vector<TurbulenceEddy>& eddies, const Pnt3d& tile,
                                                     const Pnt3d& y, double radiusSquared, bool faded,
                                                     double repeat) {
    return faded ? laneSum<4, true>(eddies, tile, y, radiusSquared, repeat)
                 : laneSum<4, false>(eddies, tile, y, radiusSquared, repeat);
}

#undef LANE_CODE

bool runsHere(TurbulenceField::Version version) {
    if (version == TurbulenceField::Version::FourLanes) return __builtin_cpu_supports("avx2");
    return true;
}

TurbulenceField::Version widestVersion() {
    return runsHere(TurbulenceField::Version::FourLanes) ? TurbulenceField::Version::FourLanes
                                                         : TurbulenceField::Version::TwoLanes;
}

std::atomic<TurbulenceField::Version>& versionInUse() {
    static std::atomic<TurbulenceField::Version> version{widestVersion()};
    return version;
}

TwistLog eddySum(const std::vector<TurbulenceEddy>& eddies, const Pnt3d& tile, const Pnt3d& y,
                 double radiusSquared, bool faded, double repeat) {
    switch (versionInUse().load(std::memory_order_relaxed)) {
    case TurbulenceField::Version::EddyByEddy:
        return eddyByEddySum(eddies, tile, y, radiusSquared, faded, repeat);
    case TurbulenceField::Version::TwoLanes:
        return twoLaneSum(eddies, tile, y, radiusSquared, faded, repeat);
    case TurbulenceField::Version::FourLanes:
        break;
    }
    return fourLaneSum(eddies, tile, y, radiusSquared, faded, repeat);
}

}  // namespace

int TurbulenceField::nextPositionDraw(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return int((state >> 16) & 0x7fffu);
}

void TurbulenceField::reset(int n) {
    eddies.clear();
    if (n <= 0) return;
    eddies.reserve(size_t(n));
    uint32_t state = 0;
    for (int e = 0; e < n; ++e) {
        TurbulenceEddy eddy;
        eddy.pos.x = positionCoordinate(state);
        eddy.pos.y = positionCoordinate(state);
        eddy.pos.z = positionCoordinate(state);
        eddy.axis.x = axisCoordinate();
        eddy.axis.y = axisCoordinate();
        eddy.axis.z = axisCoordinate();
        eddy.axis.normalize();
        eddies.push_back(eddy);
    }
}

TurbulenceField::Version TurbulenceField::version() { return versionInUse().load(std::memory_order_relaxed); }

bool TurbulenceField::useVersion(Version version) {
    if (!runsHere(version)) return false;
    versionInUse().store(version, std::memory_order_relaxed);
    return true;
}

void TurbulenceField::useWidestVersion() { versionInUse().store(widestVersion(), std::memory_order_relaxed); }

TwistLog TurbulenceField::twistAt(const Pnt3d& y) const {
    return eddySum(eddies, Pnt3d::zero(), y, radiusSquared, false, 0.0) * strength;
}

TwistLog TurbulenceField::twistTiled(const Pnt3d& y, int repeat) const {
    const Pnt3d tile(std::floor(y.x), std::floor(y.y), std::floor(y.z));
    return eddySum(eddies, tile, y, radiusSquared, true, double(repeat)) * strength;
}

int TurbulenceField::advance(double dt) {
    // In place and in order: each eddy moves in the field of the eddies already moved.
    int held = 0;
    for (TurbulenceEddy& eddy : eddies) held += !advanceEddy(eddy, dt);
    return held;
}

bool TurbulenceField::advanceEddy(TurbulenceEddy& eddy, double dt) const {
    const Pnt3d p = eddy.pos;
    Pnt3d moved[4] = {Pnt3d(p.x + JacobianStep, p.y, p.z), Pnt3d(p.x, p.y + JacobianStep, p.z),
                      Pnt3d(p.x, p.y, p.z + JacobianStep), p};
    for (Pnt3d& q : moved) (twistAt(q) * dt).apply(q);
    const Mat3d jacobian = Mat3d::fromColumns((moved[0] - moved[3]) * InverseJacobianStep,
                                              (moved[1] - moved[3]) * InverseJacobianStep,
                                              (moved[2] - moved[3]) * InverseJacobianStep);
    Vec3d axis;
    for (int r = 0; r < 3; ++r)
        axis[r] = jacobian(r, 0) * eddy.axis.x + jacobian(r, 1) * eddy.axis.y + jacobian(r, 2) * eddy.axis.z;
    axis.normalize();
    const Pnt3d pos(wrappedOnce(moved[3].x), wrappedOnce(moved[3].y), wrappedOnce(moved[3].z));
    // A step or a field that is not a finite number (hand-set "dt", "strength" or "radius")
    // leaves the eddy as it was; so does a step so long that, wrapped once, it would leave the
    // eddy farther out than the wrap brings it back within any shot, which would lose it for good.
    if (!pos.isFinite() || !axis.isFinite() || !withinReachOfAShot(pos)) return false;
    eddy.axis = axis;
    eddy.pos = pos;
    return true;
}

void TurbulenceField::drawUnitCubeEdges() {
    static const double strip[][3] = {{1, 1, 1}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0},
                                      {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}};
    glBegin(GL_LINE_STRIP);
    for (const auto& p : strip) glVertex3d(p[0], p[1], p[2]);
    glEnd();
    static const double lines[][3] = {{1, 0, 1}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}};
    glBegin(GL_LINES);
    for (const auto& p : lines) glVertex3d(p[0], p[1], p[2]);
    glEnd();
}

void TurbulenceField::draw() const {
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_POINTS);
    for (const TurbulenceEddy& eddy : eddies) glVertex3d(eddy.pos.x, eddy.pos.y, eddy.pos.z);
    glEnd();
    glColor3d(0.0, 0.0, 0.0);
    drawUnitCubeEdges();
    glPopAttrib();
}
