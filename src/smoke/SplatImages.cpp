#include "smoke/SplatImages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int S = SplatImages::Side;
constexpr double Centre = S / 2.0;

using Image = std::array<unsigned char, SplatImages::Bytes>;

// ---- deterministic noise (the process-wide random generator is left alone) -----------------

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

double unit(std::uint32_t h) { return double(h & 0xffffu) / 65535.0; }

double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Value noise on a lattice of the given period (texels), in [0, 1].
double valueNoise(double x, double y, double period, std::uint32_t seed) {
    const double gx = x / period, gy = y / period;
    const double fx = std::floor(gx), fy = std::floor(gy);
    const std::uint32_t ix = std::uint32_t(int(fx) + 1024), iy = std::uint32_t(int(fy) + 1024);
    const double tx = smooth(gx - fx), ty = smooth(gy - fy);
    const double v00 = unit(hash(ix, iy, seed)), v10 = unit(hash(ix + 1, iy, seed));
    const double v01 = unit(hash(ix, iy + 1, seed)), v11 = unit(hash(ix + 1, iy + 1, seed));
    return (1.0 - ty) * ((1.0 - tx) * v00 + tx * v10) + ty * ((1.0 - tx) * v01 + tx * v11);
}

// Octaves of value noise from a period of 16 texels down to 2, in [0, 1].
double cloud(double x, double y, std::uint32_t seed) {
    double sum = 0.0, weight = 0.0, amplitude = 1.0;
    for (double period = 16.0; period >= 2.0; period /= 2.0) {
        sum += amplitude * valueNoise(x, y, period, seed++);
        weight += amplitude;
        amplitude *= 0.5;
    }
    return sum / weight;
}

double radiusAt(int i, int j) { return std::hypot(i - Centre, j - Centre); }

unsigned char byte(double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 255.0))); }

void put(Image& image, int i, int j, double r, double g, double b, double a) {
    unsigned char* t = image.data() + 4 * (i + S * j);
    t[0] = byte(r);
    t[1] = byte(g);
    t[2] = byte(b);
    t[3] = byte(a);
}

// 1 inside inner, falling smoothly to 0 at outer.
double softDisc(double r, double inner, double outer) {
    if (r <= inner) return 1.0;
    if (r >= outer) return 0.0;
    return 1.0 - smooth((r - inner) / (outer - inner));
}

// ---- the six looks ---------------------------------------------------------------------------

// A bell that reaches 0 at radius 29: its profile along the middle row runs
// 0, 3, 22, 55, 100, 152, 199, 232, 244 every fourth texel from the edge to the centre.
Image softBlob() {
    Image image{};
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) {
            const double r = radiusAt(i, j);
            const double taper = r < 29.0 ? 1.0 - std::pow(r / 29.0, 4.0) : 0.0;
            put(image, i, j, 255, 255, 255, 244.0 * std::exp(-r * r / (2.0 * 12.7 * 12.7)) * taper);
        }
    return image;
}

// Centres of 23 dots: a 5 x 5 grid over the square less two cells, each nudged by up to one
// texel, so neighbours stay more than ten texels apart.
std::vector<std::array<double, 2>> dotCentres(std::uint32_t seed) {
    std::vector<std::array<double, 2>> centres;
    const double cell = S / 5.0;
    for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
            if ((gx == 1 && gy == 3) || (gx == 3 && gy == 1)) continue;
            const double jx = 2.0 * unit(hash(gx, gy, seed)) - 1.0, jy = 2.0 * unit(hash(gy, gx, seed + 1)) - 1.0;
            centres.push_back({cell * (gx + 0.5) + jx, cell * (gy + 0.5) + jy});
        }
    return centres;
}

// Soft round dots; the value of the dot nearest to each texel.
double dots(int i, int j, const std::vector<std::array<double, 2>>& centres, double radius) {
    double value = 0.0;
    for (const auto& c : centres) {
        const double d = std::hypot(i + 0.5 - c[0], j + 0.5 - c[1]) / radius;
        if (d < 1.0) value = std::max(value, (1.0 - d * d) * (1.0 - d * d));
    }
    return value;
}

Image scatteredPuffs() {
    Image image{};
    const auto centres = dotCentres(11);
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) put(image, i, j, 255, 255, 255, 239.0 * dots(i, j, centres, 5.0));
    return image;
}

// Scaled so that its brightest texel is 210.
Image cloudyBlob() {
    std::vector<double> value(S * S);
    double brightest = 0.0;
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) {
            const double mottle = 0.3 + 0.7 * cloud(i, j, 21);
            value[i + S * j] = softDisc(radiusAt(i, j), 14.0, 30.0) * mottle;
            brightest = std::max(brightest, value[i + S * j]);
        }
    Image image{};
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) put(image, i, j, 255, 255, 255, 210.0 * value[i + S * j] / brightest);
    return image;
}

Image fireball() {
    Image image{};
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) {
            const double r = radiusAt(i, j);
            // Hotter towards the middle and where the flame noise is high.
            const double heat = std::clamp(0.55 * softDisc(r, 4.0, 30.0) + 0.6 * cloud(i, j, 31) - 0.15, 0.0, 1.0);
            // Dark streaks where a band of the noise crosses its middle value.
            const double band = std::fabs(cloud(i * 0.7, j * 1.6, 41) - 0.5);
            const double soot = band < 0.04 ? 1.0 - band / 0.04 : 0.0;
            const double glow = heat * (1.0 - 0.85 * soot);
            put(image, i, j, 70.0 + 176.0 * glow, 28.0 + 163.0 * glow, 72.0 * glow * glow,
                254.0 * softDisc(r, 22.0, 31.0));
        }
    return image;
}

Image grainyBlob() {
    Image image{};
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) {
            const double grain = 0.6 * cloud(i, j, 51) + 0.4 * unit(hash(i, j, 57));
            // High contrast, with holes where the grain is low.
            const double contrast = std::clamp((grain - 0.38) * 3.2, 0.0, 1.0);
            const double v = 248.0 * softDisc(radiusAt(i, j), 16.0, 30.0) * contrast;
            put(image, i, j, v, v, v, v);
        }
    return image;
}

Image speckledPuffs() {
    Image image{};
    const auto centres = dotCentres(61);
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) {
            const double v = 236.0 * dots(i, j, centres, 4.5);
            put(image, i, j, v, v, v, v);
        }
    // One or two near-black specks inside each dot; their alpha stays that of the dot.
    std::uint32_t n = 0;
    for (const auto& c : centres) {
        const int specks = 1 + int(hash(n, 3, 67) & 1u);
        for (int k = 0; k < specks; ++k) {
            const int i = int(c[0]) + int(hash(n, k, 71) % 3u) - 1;
            const int j = int(c[1]) + int(hash(k, n, 73) % 3u) - 1;
            unsigned char* t = image.data() + 4 * (i + S * j);
            t[0] = t[1] = t[2] = 12;
        }
        ++n;
    }
    return image;
}

const std::array<Image, SplatImages::Count>& images() {
    static const std::array<Image, SplatImages::Count> all = {softBlob(), scatteredPuffs(), cloudyBlob(),
                                                              fireball(), grainyBlob(), speckledPuffs()};
    return all;
}

const std::array<SplatRegion, SplatImages::Count>& footprints() {
    static const std::array<SplatRegion, SplatImages::Count> all = [] {
        std::array<SplatRegion, SplatImages::Count> regions;
        for (int k = 0; k < SplatImages::Count; ++k) regions[k] = SplatImages::footprintOf(images()[k].data());
        return regions;
    }();
    return all;
}

}  // namespace

const unsigned char* SplatImages::image(int k) {
    return images()[std::clamp(k, 0, Count - 1)].data();
}

const SplatRegion& SplatImages::footprint(int k) { return footprints()[std::clamp(k, 0, Count - 1)]; }

SplatRegion SplatImages::footprintOf(const unsigned char* texels) {
    // Columns run along s, rows along t; texel (i, j) covers s in [i, i + 1] / Side.
    int lowI = S, highI = -1, lowJ = S, highJ = -1;
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i)
            if (texels[4 * (i + S * j) + 3] != 0) {
                lowI = std::min(lowI, i);
                highI = std::max(highI, i);
                lowJ = std::min(lowJ, j);
                highJ = std::max(highJ, j);
            }
    SplatRegion region;
    if (highI < 0) {
        region.s0 = region.s1 = region.t0 = region.t1 = 0.5;
        return region;
    }
    region.s0 = double(lowI) / S;
    region.s1 = double(highI + 1) / S;
    region.t0 = double(lowJ) / S;
    region.t1 = double(highJ + 1) / S;
    return region;
}
