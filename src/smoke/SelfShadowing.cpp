#include "smoke/SelfShadowing.h"

#include "math/WorkerPool.h"
#include "smoke/ParticleChunks.h"
#include "smoke/ParticleOrder.h"
#include "smoke/Scratch.h"

#include <algorithm>
#include <cstdint>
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

// Where a site acts on the grid's rows and where it reads them.
struct Rows {
    int first, end;  // the rows its attenuation may reach
    int lookUp;      // the lower row of its bilinear look-up
};

// The sweep itself, over sites ordered by depth, in one band of the grid's rows: each band
// carries its own rows from slice to slice, and one row beyond, which its neighbour carries too,
// so that the particles it looks up find both rows of their bilinear blend. A cell is attenuated
// by the same sites in the same order in whichever band, so the bands can sweep on any threads.
class Sweep {
public:
    static constexpr int BandRows = 8;
    static constexpr int Bands = N / BandRows;

    // What a band keeps from frame to frame: its rows before and after the slice, and the sites
    // that reach its rows and those it looks up, in depth order.
    struct Band {
        std::vector<double> grid, previous;
        std::vector<std::uint32_t> attenuators, lookUps;
    };

    Sweep(const std::vector<Site>& sites, const Cube& cube)
        : sites_(sites), cube_(cube), step_(cube.side / Last), toCell_(Last / cube.side), radius_(1.5 * step_) {}

    Rows rowsOf(const Site& site) const {
        const double b = site.b - cube_.bmin;
        return Rows{int(clampedIndex(std::floor((b - step_) * toCell_), N)),
                    int(clampedIndex(std::ceil((b + step_) * toCell_), N)),
                    int(clampedIndex(std::floor(b * toCell_), Last))};
    }

    // Lists, in every band, the sites that reach its rows and those it looks up.
    static void deal(const std::vector<Site>& sites, const std::vector<Rows>& rows, Band bands[Bands]) {
        for (int b = 0; b < Bands; ++b) {
            bands[b].attenuators.clear();
            bands[b].lookUps.clear();
        }
        for (std::size_t k = 0; k < sites.size(); ++k) {
            const Rows& r = rows[k];
            bands[r.lookUp / BandRows].lookUps.push_back(std::uint32_t(k));
            if (sites[k].opacity == 0.0 || r.first >= r.end) continue;
            // A band carries one row beyond its own: the row that starts the next band.
            const int first = std::max(r.first - 1, 0) / BandRows, last = (r.end - 1) / BandRows;
            for (int b = first; b <= last; ++b) bands[b].attenuators.push_back(std::uint32_t(k));
        }
    }

    void run(int index, Band& band, const std::vector<Rows>& rows, SmokeParticleList& particles) const {
        const int lo = index * BandRows, hi = lo + BandRows, top = std::min(hi + 1, N);
        band.grid.assign(std::size_t(N * (top - lo)), 1.0);
        band.previous.assign(band.grid.size(), 1.0);
        const std::vector<std::uint32_t>& acting = band.attenuators;
        const std::vector<std::uint32_t>& reading = band.lookUps;
        std::size_t front = 0;
        std::size_t lookup = 0;
        for (int s = 0; s < N; ++s) {
            const double cs = cube_.cmin + s * step_;
            const bool last = s == Last;
            // The grid before this slice is needed only by the particles it will look up.
            const bool looksUp = lookup < reading.size() && (sites_[reading[lookup]].c < cs || last);
            if (looksUp) band.previous = band.grid;
            while (front < acting.size() && sites_[acting[front]].c < cs - radius_) ++front;
            for (std::size_t k = front; k < acting.size() && sites_[acting[k]].c < cs + radius_; ++k)
                attenuate(sites_[acting[k]], rows[acting[k]], cs, lo, top, band.grid);
            // A particle on the far face is not passed by the last slice's strict test: it reads
            // the grids of the last slice.
            while (lookup < reading.size() && (sites_[reading[lookup]].c < cs || last)) {
                const Site& site = sites_[reading[lookup]];
                particles[reading[lookup]].transmittance = lookUp(site, last && !(site.c < cs), lo, band);
                ++lookup;
            }
        }
    }

private:
    static double& cell(std::vector<double>& g, int i, int j, int lo) { return g[std::size_t(i + N * (j - lo))]; }
    static double cell(const std::vector<double>& g, int i, int j, int lo) { return g[std::size_t(i + N * (j - lo))]; }

    void attenuate(const Site& site, const Rows& rows, double cs, int lo, int top, std::vector<double>& grid) const {
        const double dc = std::fabs(cs - site.c);
        if (!(dc < radius_)) return;
        const double kc = SelfShadowing::kernel(dc / radius_);
        const double a = site.a - cube_.amin;
        const int i0 = int(clampedIndex(std::floor((a - step_) * toCell_), N));
        const int i1 = int(clampedIndex(std::ceil((a + step_) * toCell_), N));
        const int j0 = std::max(rows.first, lo), j1 = std::min(rows.end, top);
        for (int j = j0; j < j1; ++j) {
            const double db = std::fabs(cube_.bmin + j * step_ - site.b);
            if (!(db < radius_)) continue;
            const double kb = SelfShadowing::kernel(db / radius_);
            for (int i = i0; i < i1; ++i) {
                const double da = std::fabs(cube_.amin + i * step_ - site.a);
                if (!(da < radius_)) continue;
                cell(grid, i, j, lo) *= 1.0 - site.opacity * SelfShadowing::kernel(da / radius_) * kb * kc;
            }
        }
    }

    static double bilinear(const std::vector<double>& g, int lo, int i0, int i1, int j0, int j1, double ta, double tb) {
        return (1.0 - tb) * ((1.0 - ta) * cell(g, i0, j0, lo) + ta * cell(g, i1, j0, lo))
             + tb * ((1.0 - ta) * cell(g, i0, j1, lo) + ta * cell(g, i1, j1, lo));
    }

    double lookUp(const Site& site, bool farFace, int lo, const Band& band) const {
        const double fa = (site.a - cube_.amin) * toCell_;
        const double fb = (site.b - cube_.bmin) * toCell_;
        const double fc = (site.c - cube_.cmin) * toCell_;
        const int i0 = int(clampedIndex(std::floor(fa), Last)), i1 = int(clampedIndex(std::ceil(fa), Last));
        const int j0 = int(clampedIndex(std::floor(fb), Last)), j1 = int(clampedIndex(std::ceil(fb), Last));
        const int k = int(clampedIndex(std::floor(fc), Last));
        const double ta = std::clamp(fa - i0, 0.0, 1.0), tb = std::clamp(fb - j0, 0.0, 1.0);
        const double tc = farFace ? 1.0 : std::clamp(fc - k, 0.0, 1.0);
        const double t = (1.0 - tc) * bilinear(band.previous, lo, i0, i1, j0, j1, ta, tb)
                       + tc * bilinear(band.grid, lo, i0, i1, j0, j1, ta, tb);
        return transmittanceOf(t);
    }

    const std::vector<Site>& sites_;
    const Cube cube_;
    const double step_;
    const double toCell_;
    const double radius_;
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
    ParticleChunks::run(particles.size(), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) particles[i].sortKey = particles[i].position.dot(frame.l);
    });
    ParticleOrder::sortByKey(particles, false);

    // The pass's working arrays are kept for the next frame.
    static std::vector<Site> sites;
    static std::vector<Rows> rows;
    static Sweep::Band bands[Sweep::Bands];
    resizeScratch(sites, particles.size());
    ParticleChunks::run(particles.size(), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) {
            SmokeParticle& p = particles[i];
            p.transmittance = 0.0;
            const double opacity =
                p.ageWeight(inputs.ttb, inputs.ttl, inputs.ttd) * (p.mass / ReferenceMass) * inputs.transparency;
            sites[i] = Site{p.position.dot(frame.u), p.position.dot(frame.v), p.sortKey, opacity};
        }
    });
    const Cube cube = cubeAround(sites);
    // Coordinates beyond the range of doubles give no cube to sweep: nothing is in shadow then.
    if (!std::isfinite(cube.side) || !std::isfinite(cube.amin) || !std::isfinite(cube.bmin) ||
        !std::isfinite(cube.cmin)) {
        for (SmokeParticle& p : particles) p.transmittance = 1.0;
        return;
    }
    const Sweep sweep(sites, cube);
    resizeScratch(rows, sites.size());
    ParticleChunks::run(sites.size(), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) rows[i] = sweep.rowsOf(sites[i]);
    });
    Sweep::deal(sites, rows, bands);
    auto sweepBand = [&](int band, int) { sweep.run(band, bands[band], rows, particles); };
    WorkerPool::shared().run(Sweep::Bands, sweepBand);
}
