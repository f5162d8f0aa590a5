#include "smoke/SelfShadowing.h"

#include "smoke/ParticleOrder.h"
#include "smoke/Scratch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int N = SelfShadowing::GridSize;
constexpr int Last = N - 1;
// The mass against which a particle's attenuation is measured.
constexpr double ReferenceMass = 0.01;
// The cube of particles that all sit at one place (or one particle) takes this side, relative to
// the size of their coordinates, so that the sweep still passes them: a lone particle then reads
// its own attenuation, whatever the side, since the kernel scales with the cube.
constexpr double SmallestSide = 1e-6;
constexpr double SmallestRelativeSide = 1e-9;

// What the sweep needs of one particle, in list order after the depth sort.
struct Site {
    double a, b, c;     // light-frame coordinates
    double opacity;     // age weight * mass / reference * transparency
};

struct Cube {
    double amin, bmin, cmin, side;
};

double clampedIndex(double x, double hi) { return std::clamp(x, 0.0, hi); }

double transmittanceOf(double t) {
    // Clamped, and a grid that overflowed to no number leaves no light.
    return t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
}

Cube cubeAround(const std::vector<Site>& sites) {
    double lo[3] = {sites[0].a, sites[0].b, sites[0].c};
    double hi[3] = {lo[0], lo[1], lo[2]};
    for (const Site& s : sites) {
        const double x[3] = {s.a, s.b, s.c};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], x[k]);
            hi[k] = std::max(hi[k], x[k]);
        }
    }
    const double da = hi[0] - lo[0], db = hi[1] - lo[1], dc = hi[2] - lo[2];
    Cube cube{lo[0], lo[1], lo[2], 0.0};
    if (da >= db && da >= dc) {
        cube.side = da;
        cube.bmin -= (da - db) / 2.0;
        cube.cmin -= (da - dc) / 2.0;
    } else if (db < dc) {
        cube.side = dc;
        cube.amin -= (dc - da) / 2.0;
        cube.bmin -= (dc - db) / 2.0;
    } else {
        cube.side = db;
        cube.amin -= (db - da) / 2.0;
        cube.cmin -= (db - dc) / 2.0;
    }
    const double magnitude = std::max({std::fabs(lo[0]), std::fabs(lo[1]), std::fabs(lo[2]), std::fabs(hi[0]),
                                       std::fabs(hi[1]), std::fabs(hi[2])});
    const double smallest = std::max(SmallestSide, SmallestRelativeSide * magnitude);
    if (cube.side < smallest) {
        cube.amin = lo[0] - (smallest - da) / 2.0;
        cube.bmin = lo[1] - (smallest - db) / 2.0;
        cube.cmin = lo[2] - (smallest - dc) / 2.0;
        cube.side = smallest;
    }
    return cube;
}

// The sweep itself, over sites ordered by depth.
class Sweep {
public:
    Sweep(const std::vector<Site>& sites, const Cube& cube, std::vector<double>& grid, std::vector<double>& previous)
        : sites_(sites), cube_(cube), step_(cube.side / Last), toCell_(Last / cube.side), radius_(1.5 * step_),
          grid_(grid), previous_(previous) {
        grid_.assign(N * N, 1.0);
        previous_.assign(N * N, 1.0);
    }

    void run(SmokeParticleList& particles) {
        std::size_t front = 0;
        std::size_t lookup = 0;
        const std::size_t n = sites_.size();
        for (int s = 0; s < N; ++s) {
            const double cs = cube_.cmin + s * step_;
            const bool last = s == Last;
            // The grid before this slice is needed only by the particles it will look up.
            const bool looksUp = lookup < n && (sites_[lookup].c < cs || last);
            if (looksUp) previous_ = grid_;
            while (front < n && sites_[front].c < cs - radius_) ++front;
            for (std::size_t k = front; k < n && sites_[k].c < cs + radius_; ++k) attenuate(sites_[k], cs);
            // A particle on the far face is not passed by the last slice's strict test: it reads
            // the grids of the last slice.
            while (lookup < n && (sites_[lookup].c < cs || last)) {
                particles[lookup].transmittance = lookUp(sites_[lookup], last && !(sites_[lookup].c < cs));
                ++lookup;
            }
        }
    }

private:
    void attenuate(const Site& site, double cs) {
        const double dc = std::fabs(cs - site.c);
        if (!(dc < radius_) || site.opacity == 0.0) return;
        const double kc = SelfShadowing::kernel(dc / radius_);
        const double a = site.a - cube_.amin, b = site.b - cube_.bmin;
        const int i0 = int(clampedIndex(std::floor((a - step_) * toCell_), N));
        const int i1 = int(clampedIndex(std::ceil((a + step_) * toCell_), N));
        const int j0 = int(clampedIndex(std::floor((b - step_) * toCell_), N));
        const int j1 = int(clampedIndex(std::ceil((b + step_) * toCell_), N));
        for (int j = j0; j < j1; ++j) {
            const double db = std::fabs(cube_.bmin + j * step_ - site.b);
            if (!(db < radius_)) continue;
            const double kb = SelfShadowing::kernel(db / radius_);
            for (int i = i0; i < i1; ++i) {
                const double da = std::fabs(cube_.amin + i * step_ - site.a);
                if (!(da < radius_)) continue;
                grid_[i + N * j] *= 1.0 - site.opacity * SelfShadowing::kernel(da / radius_) * kb * kc;
            }
        }
    }

    double bilinear(const std::vector<double>& g, int i0, int i1, int j0, int j1, double ta, double tb) const {
        return (1.0 - tb) * ((1.0 - ta) * g[i0 + N * j0] + ta * g[i1 + N * j0])
             + tb * ((1.0 - ta) * g[i0 + N * j1] + ta * g[i1 + N * j1]);
    }

    double lookUp(const Site& site, bool farFace) const {
        const double fa = (site.a - cube_.amin) * toCell_;
        const double fb = (site.b - cube_.bmin) * toCell_;
        const double fc = (site.c - cube_.cmin) * toCell_;
        const int i0 = int(clampedIndex(std::floor(fa), Last)), i1 = int(clampedIndex(std::ceil(fa), Last));
        const int j0 = int(clampedIndex(std::floor(fb), Last)), j1 = int(clampedIndex(std::ceil(fb), Last));
        const int k = int(clampedIndex(std::floor(fc), Last));
        const double ta = std::clamp(fa - i0, 0.0, 1.0), tb = std::clamp(fb - j0, 0.0, 1.0);
        const double tc = farFace ? 1.0 : std::clamp(fc - k, 0.0, 1.0);
        const double t = (1.0 - tc) * bilinear(previous_, i0, i1, j0, j1, ta, tb)
                       + tc * bilinear(grid_, i0, i1, j0, j1, ta, tb);
        return transmittanceOf(t);
    }

    const std::vector<Site>& sites_;
    const Cube cube_;
    const double step_;
    const double toCell_;
    const double radius_;
    std::vector<double>& grid_;
    std::vector<double>& previous_;
};

}  // namespace

double SelfShadowing::kernel(double x) {
    if (!(x >= 0.0) || x >= 1.0) return 0.0;
    const double x3 = x * x * x;
    return 1.0 - 10.0 * x3 + 15.0 * x3 * x - 6.0 * x3 * x * x;
}

SelfShadowing::LightFrame SelfShadowing::LightFrame::of(const Vec3d& light) {
    Vec3d l = light;
    const double length2 = l.length2();
    if (length2 >= std::numeric_limits<double>::min() && std::isfinite(length2)) {
        l = l / std::sqrt(length2);
    } else {
        // The square of a long or a very short light leaves the doubles: scaled by its largest
        // component first, only a light without a direction (zero, infinite, not a number)
        // remains, and that one shines from above.
        const double largest = std::max({std::fabs(l.x), std::fabs(l.y), std::fabs(l.z)});
        l = l.isFinite() && largest > 0.0 ? (l / largest).normalized() : Vec3d(0.0, 0.0, -1.0);
    }
    Vec3d e;
    const double ax = std::fabs(l.x), ay = std::fabs(l.y), az = std::fabs(l.z);
    if (ay > ax && az > ax)
        e = Vec3d(1.0, 0.0, 0.0);
    else if (az <= ay)
        e = Vec3d(0.0, 0.0, 1.0);
    else
        e = Vec3d(0.0, 1.0, 0.0);
    const Vec3d u = (e - l * e.dot(l)).normalized();
    return LightFrame{u, l.cross(u), l};
}

void SelfShadowing::shade(SmokeParticleList& particles, const Inputs& inputs) {
    if (particles.empty()) return;
    const LightFrame frame = LightFrame::of(inputs.light);
    for (SmokeParticle& p : particles) p.sortKey = p.position.dot(frame.l);
    ParticleOrder::sortByKey(particles, false);

    // The pass's working arrays are kept for the next frame.
    static std::vector<Site> sites;
    static std::vector<double> grid, previous;
    resizeScratch(sites, particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        SmokeParticle& p = particles[i];
        p.transmittance = 0.0;
        const double opacity =
            p.ageWeight(inputs.ttb, inputs.ttl, inputs.ttd) * (p.mass / ReferenceMass) * inputs.transparency;
        sites[i] = Site{p.position.dot(frame.u), p.position.dot(frame.v), p.sortKey, opacity};
    }
    const Cube cube = cubeAround(sites);
    // Coordinates beyond the range of doubles give no cube to sweep: nothing is in shadow then.
    if (!std::isfinite(cube.side) || !std::isfinite(cube.amin) || !std::isfinite(cube.bmin) ||
        !std::isfinite(cube.cmin)) {
        for (SmokeParticle& p : particles) p.transmittance = 1.0;
        return;
    }
    Sweep(sites, cube, grid, previous).run(particles);
}
