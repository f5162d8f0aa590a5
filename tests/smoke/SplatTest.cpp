/*
 * Tests that SplatBuilder turns one particle's shape matrix, eye and look into a camera-facing
 * quad of four corners and four RGBA colours, that SplatBatch does so for a whole list and reports
 * odd shapes, and that SplatImages supplies six 64 by 64 RGBA textures with the alpha box of each.
 * The ellipsoid and build helpers give each splat test a particle and one call into
 * SplatBuilder::build. The texel, blobs and stats helpers read the textures byte by byte for the
 * image tests.
 */
#include "smoke/SplatBatch.h"
#include "smoke/SplatBuilder.h"
#include "smoke/SplatImages.h"
#include "support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// One build's output: twelve doubles are the four corners' x, y and z in turn, and sixteen are the
// four corners' red, green, blue and alpha in turn.
struct Splat {
    double vertices[12];
    double colours[16];
    SplatBuilder::Diagnostics diagnostics;

    Pnt3d corner(int k) const { return Pnt3d(vertices[3 * k], vertices[3 * k + 1], vertices[3 * k + 2]); }
    double colour(int c) const { return colours[c]; }
    // A double differs from itself only when it is NaN, so infinities pass this check.
    bool noNaN() const {
        for (double v : vertices)
            if (v != v) return false;
        for (double c : colours)
            if (c != c) return false;
        return true;
    }
};

// Fields not set here, such as velocity and transmittance, keep their SmokeParticle defaults.
SmokeParticle ellipsoid(const Pnt3d& p, const Mat3d& shape, double mass = 0.2, double age = 1.0) {
    SmokeParticle q;
    q.position = p;
    q.shape = shape;
    q.mass = mass;
    q.age = age;
    return q;
}

// The braces zero every array entry, so a value that build does not write reads as 0. Settings
// other than eye and rescaleTex, the region among them, keep their defaults.
Splat build(const SmokeParticle& p, const Pnt3d& eye, const SmokeLook& look = SmokeLook(), double rescale = 2.5) {
    Splat s{};
    SplatBuilder::Settings settings;
    settings.eye = eye;
    settings.rescaleTex = rescale;
    SplatBuilder::build(p, settings, look, s.vertices, s.colours, s.diagnostics);
    return s;
}

// Seen straight down z from ten units away, the expected corners lie at x offsets of
// 2.5·sqrt(2·0.04) = 0.7071 and y offsets of 2.5·sqrt(2·0.01) = 0.3536. The quad stays in the
// plane z = 3, which faces the eye.
TEST(SplatBuilder, TheQuadFollowsTheProjectedEllipseAndTheColourTheLook) {
    SmokeParticle p = ellipsoid(Pnt3d(1, 2, 3), Mat3d(0.04, 0, 0, 0, 0.01, 0, 0, 0, 0.0025));
    p.velocity = Vec3d(3, 0, 0);
    p.transmittance = 0.5;
    const Splat s = build(p, Pnt3d(1, 2, 13));
    const Pnt3d corners[4] = {Pnt3d(1.7071, 2.3536, 3), Pnt3d(0.2929, 2.3536, 3), Pnt3d(0.2929, 1.6464, 3),
                              Pnt3d(1.7071, 1.6464, 3)};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(s.corner(k).x, corners[k].x, 1e-4) << k;
        EXPECT_NEAR(s.corner(k).y, corners[k].y, 1e-4) << k;
        EXPECT_NEAR(s.corner(k).z, corners[k].z, 1e-12) << k;
        // All four corners carry the same colour and alpha, so the look does not vary across the
        // quad.
        EXPECT_NEAR(s.colour(4 * k), 0.588, 1e-9);
        EXPECT_NEAR(s.colour(4 * k + 1), 0.588, 1e-9);
        EXPECT_NEAR(s.colour(4 * k + 2), 0.688, 1e-9);
        EXPECT_NEAR(s.colour(4 * k + 3), 38.197, 1e-3);
    }
    // A symmetric shape that is not the identity raises neither diagnostic.
    EXPECT_FALSE(s.diagnostics.identityShape || s.diagnostics.negativeDiscriminant);
}

// The same half-axis rule applied to eigenvalues 10 and 1e-14 gives axes beyond the clamp range.
// The expected corners therefore read 2.5 times the clamped lengths of 2 and 1e-6.
TEST(SplatBuilder, AxesAreClampedAndAnUnbornParticleCollapsesToItsCentre) {
    const Splat huge = build(ellipsoid(Pnt3d(0, 0, 0), Mat3d(10, 0, 0, 0, 1e-14, 0, 0, 0, 0.01)), Pnt3d(0, 0, 5));
    // corners at +-r (A + B): |B| clamped to 2, |A| to 1e-6
    EXPECT_NEAR(std::fabs(huge.corner(0).x), 2.5 * 2.0, 1e-9);
    EXPECT_NEAR(std::fabs(huge.corner(0).y), 2.5 * 1e-6, 1e-12);

    // Age 0: every corner collapses onto the particle's position and has zero alpha, so the splat
    // draws nothing.
    const Splat unborn = build(ellipsoid(Pnt3d(1, 2, 3), Mat3d(0.04, 0, 0, 0, 0.01, 0, 0, 0, 0.0025), 0.2, 0.0),
                               Pnt3d(1, 2, 13));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(unborn.corner(k), Pnt3d(1, 2, 3));
        EXPECT_EQ(unborn.colour(4 * k + 3), 0.0);
    }
}

// With diffuse and shadow set to 0, the channel read is the pure tint: red for the slow particle
// at speed 1.5 and blue for the fast one at 12.5.
TEST(SplatBuilder, SpeedTintsAndBackLightSeenThroughTheSmokeIsWeaker) {
    SmokeLook look;
    look.color = Rgb3d(1, 0, 0);
    look.colorFast = Rgb3d(0, 0, 1);
    look.diffuse = 0.0;
    look.shadow = 0.0;
    const Mat3d round(0.01, 0, 0, 0, 0.01, 0, 0, 0, 0.01 + 1e-3);
    SmokeParticle slow = ellipsoid(Pnt3d(0, 0, 0), round);
    slow.velocity = Vec3d(1.5, 0, 0);
    SmokeParticle fast = slow;
    fast.velocity = Vec3d(0, 12.5, 0);
    EXPECT_EQ(build(slow, Pnt3d(0, 0, 5), look).colour(0), 1.0);
    EXPECT_EQ(build(fast, Pnt3d(0, 0, 5), look).colour(2), 1.0);
    // Pairs of input and expected speedFalloff value: 1 at or below 0, 0 at or above 1, a curve
    // between them, and 1 for NaN.
    const double falloff[][2] = {{-1, 1}, {0, 1}, {1, 0}, {2, 0}, {0.5, (4 - 20 / 4.25) * (4 - 20 / 4.25)}, {NaN, 1}};
    for (const auto& f : falloff) EXPECT_DOUBLE_EQ(SplatBuilder::speedFalloff(f[0]), f[1]) << f[0];

    // Seen from below, the facing normal points away from the light of the diffuse term.
    const Splat below = build(ellipsoid(Pnt3d(0, 0, 0), round), Pnt3d(0, 0, -5));
    // The two expectations weight the same two terms in swapped proportions, so the side the eye
    // views from alone changes the mix.
    EXPECT_NEAR(below.colour(0), 0.2 * 1.0 + 0.8 * 0.9, 1e-9);
    const Splat above = build(ellipsoid(Pnt3d(0, 0, 0), round), Pnt3d(0, 0, 5));
    EXPECT_NEAR(above.colour(0), 0.8 * 1.0 + 0.2 * 0.9, 1e-9);
}

// Each shape and eye below is built twice, once with the default look and once with a look holding
// NaN colour, NaN diffuse and zero speedFast. That makes sixteen builds, each required to be
// NaN-free and to raise exactly the listed diagnostics.
TEST(SplatBuilder, OddShapesEyesAndLooksGiveADefinedSplatWithoutNaN) {
    const struct {
        const char* what;
        Mat3d shape;
        Pnt3d eye;
        double rescale;
        bool identity, negative;
    } cases[] = {
        {"identity", Mat3d::identity(), Pnt3d(0, 0, 5), 2.5, true, false},
        {"not symmetric", Mat3d(0.01, 0.5, 0, -0.5, 0.01, 0, 0, 0, 0.01), Pnt3d(0, 0, 5), 2.5, false, true},
        {"singular", Mat3d(0.01, 0, 0, 0, 0, 0, 0, 0, 0), Pnt3d(0, 0, 5), 2.5, false, false},
        {"zero", Mat3d(), Pnt3d(0, 0, 5), 2.5, false, false},
        {"round, seen along an axis", Mat3d(0.01, 0, 0, 0, 0.01, 0, 0, 0, 0.01), Pnt3d(0, 0, 5), 2.5, false, false},
        {"eye at the particle", Mat3d(0.04, 0, 0, 0, 0.01, 0, 0, 0, 0.0025), Pnt3d(0, 0, 0), 2.5, false, false},
        {"eye at infinity", Mat3d(0.04, 0, 0, 0, 0.01, 0, 0, 0, 0.0025), Pnt3d(Inf, 0, 0), 2.5, false, false},
        {"scale without a number", Mat3d(0.04, 0, 0, 0, 0.01, 0, 0, 0, 0.0025), Pnt3d(0, 0, 5), NaN, false, false},
    };
    SmokeLook broken;
    broken.color = Rgb3d(NaN, NaN, NaN);
    broken.speedFast = 0.0;
    broken.diffuse = NaN;
    for (const auto& c : cases)
        for (const SmokeLook& look : {SmokeLook(), broken}) {
            const Splat s = build(ellipsoid(Pnt3d(0, 0, 0), c.shape), c.eye, look, c.rescale);
            EXPECT_TRUE(s.noNaN()) << c.what;
            EXPECT_EQ(s.diagnostics.identityShape, c.identity) << c.what;
            EXPECT_EQ(s.diagnostics.negativeDiscriminant, c.negative) << c.what;
        }
    // An eye at the particle's centre, or a shape flat in two axes, still yields finite corners,
    // but with alpha 0.
    const Splat atEye = build(ellipsoid(Pnt3d(0, 0, 0), Mat3d(0.04, 0, 0, 0, 0.01, 0, 0, 0, 0.0025)), Pnt3d(0, 0, 0));
    EXPECT_EQ(atEye.colour(3), 0.0);
    const Splat flat = build(ellipsoid(Pnt3d(0, 0, 0), Mat3d(0.01, 0, 0, 0, 0, 0, 0, 0, 0)), Pnt3d(0, 0, 5));
    EXPECT_EQ(flat.colour(3), 0.0);
}

// A quad over part of the texture must be textured as the whole quad is there: its corners lie on
// the whole quad's plane where that part's corners map to, whatever the splat's shape and turn.
TEST(SplatBuilder, AQuadOverPartOfTheTextureLiesWhereThatPartOfTheWholeQuadIs) {
    // One axis-aligned shape, one general symmetric shape with off-diagonal terms, and the
    // identity, which the builder flags.
    const SmokeParticle particles[] = {
        ellipsoid(Pnt3d(1, 2, 3), Mat3d(0.04, 0, 0, 0, 0.01, 0, 0, 0, 0.0025)),
        ellipsoid(Pnt3d(-0.3, 0.2, 0.1), Mat3d(0.03, 0.012, -0.004, 0.012, 0.02, 0.006, -0.004, 0.006, 0.01)),
        ellipsoid(Pnt3d(0, 0, 0), Mat3d::identity()),
    };
    SplatRegion part;
    // The comma operator lets all four bounds be set in one statement.
    part.s0 = 0.1, part.s1 = 0.7, part.t0 = 0.25, part.t1 = 0.95;
    // The region is either a hand-made sub-rectangle or the alpha box of texture 0 or texture 3.
    for (const SplatRegion& region : {part, SplatImages::footprint(0), SplatImages::footprint(3)})
        for (const SmokeParticle& p : particles) {
            const Pnt3d eye(0.7, -1.5, 6.0);
            const Splat whole = build(p, eye);
            Splat cut{};
            SplatBuilder::Settings settings;
            settings.eye = eye;
            settings.region = region;
            SplatBuilder::build(p, settings, SmokeLook(), cut.vertices, cut.colours, cut.diagnostics);
            // cornerCoords writes an (s, t) pair for each of the four corners, in corner order.
            double st[8];
            region.cornerCoords(st);
            // Corner 3 is at (0, 0), corner 0 at (1, 0), corner 2 at (0, 1).
            const Vec3d alongS = whole.corner(0) - whole.corner(3), alongT = whole.corner(2) - whole.corner(3);
            for (int k = 0; k < 4; ++k) {
                // Maps the region's (s, t) affinely onto the whole quad, taking corner 3 as the
                // origin and the edges to corners 0 and 2 as the axes.
                const Pnt3d expected = whole.corner(3) + alongS * st[2 * k] + alongT * st[2 * k + 1];
                EXPECT_NEAR((cut.corner(k) - expected).length(), 0.0, 1e-12) << k;
            }
            // Cutting the quad moves only geometry: colours must match the whole quad bit for bit.
            for (int c = 0; c < 16; ++c) EXPECT_EQ(cut.colour(c), whole.colour(c));
        }
}

// Fifty identity shapes and fifty non-symmetric shapes; only the last particle carries generator
// key 77, which the look table never sets.
TEST(SplatBatch, OnePassReportsEachOddShapeOnceAndUnknownKeysWearTheDefaultLook) {
    SmokeParticleList list;
    for (int i = 0; i < 50; ++i) list.push_back(ellipsoid(Pnt3d(i, 0, 0), Mat3d::identity()));
    for (int i = 0; i < 50; ++i)
        list.push_back(ellipsoid(Pnt3d(i, 1, 0), Mat3d(0.01, 0.5, 0, -0.5, 0.01, 0, 0, 0, 0.01)));
    list.back().generatorKey = 77;
    LookTable looks;
    SmokeLook red;
    red.color = red.colorDiffuse = Rgb3d(1, 0, 0);
    looks.set(0, red);
    SplatBatch batch;
    SplatBuilder::Settings settings;
    settings.eye = Pnt3d(0, 0, 10);
    testing::internal::CaptureStdout();
    batch.fill(list, settings, looks).print();
    // Two lines in all, one for each kind of odd shape, however many particles show it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "!!!\n???\n");
    // 100 particles times 4 corners.
    ASSERT_EQ(batch.corners(), 400u);
    // Index 1 is the green channel of particle 0's first corner; its key 0 maps to the red look.
    EXPECT_EQ(batch.colours()[1], 0.0);  // key 0: red
    // Each particle owns 16 colour doubles, so 16·99 is where the last particle's colours begin;
    // last[1] is its first corner's green.
    const double* last = &batch.colours()[16 * 99];
    EXPECT_GT(last[1], 0.5);  // key 77 names no emitter: the default grey look
}

// ---- the six textures ------------------------------------------------------------------------

int texel(int k, int i, int j, int channel) { return SplatImages::image(k)[4 * (i + 64 * j) + channel]; }

// The 4-connected groups of texels with alpha above zero.
int blobs(int k) {
    // Flood fill with an explicit stack. A texel is marked as seen when pushed, so each one enters
    // the stack at most once and the loop ends.
    std::vector<int> seen(64 * 64, 0);
    int count = 0;
    for (int start = 0; start < 64 * 64; ++start) {
        if (seen[start] || texel(k, start % 64, start / 64, 3) == 0) continue;
        ++count;
        std::vector<int> stack = {start};
        seen[start] = 1;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            // Index 4·(i + 64·j) + channel in texel matches this split: i is the column and j the
            // row.
            const int i = at % 64, j = at / 64;
            const int next[4][2] = {{i + 1, j}, {i - 1, j}, {i, j + 1}, {i, j - 1}};
            for (const auto& n : next) {
                // Neighbours beyond the image are skipped; the image does not wrap.
                if (n[0] < 0 || n[0] >= 64 || n[1] < 0 || n[1] >= 64) continue;
                const int id = n[0] + 64 * n[1];
                if (!seen[id] && texel(k, n[0], n[1], 3) > 0) {
                    seen[id] = 1;
                    stack.push_back(id);
                }
            }
        }
    }
    return count;
}

// Minimums start at 255 and maximums at 0, so an image with no alpha leaves each minimum above its
// maximum.
struct Stats {
    int peak = 0, nonZero = 0, greyTexels = 0, whiteTexels = 0, edgeMax = 0;
    int redMin = 255, redMax = 0, greenMin = 255, greenMax = 0, blueMin = 255, blueMax = 0;
};

Stats stats(int k) {
    Stats s;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            const int r = texel(k, i, j, 0), g = texel(k, i, j, 1), b = texel(k, i, j, 2), a = texel(k, i, j, 3);
            s.peak = std::max(s.peak, a);
            s.nonZero += a > 0;
            // Grey requires alpha equal to the colour too; white ignores alpha.
            s.greyTexels += r == g && g == b && b == a;
            s.whiteTexels += r == 255 && g == 255 && b == 255;
            if (i == 0 || j == 0 || i == 63 || j == 63) s.edgeMax = std::max(s.edgeMax, a);
            // Colour ranges count only texels that show, so fully transparent texels cannot widen
            // them.
            if (a > 0) {
                s.redMin = std::min(s.redMin, r), s.redMax = std::max(s.redMax, r);
                s.greenMin = std::min(s.greenMin, g), s.greenMax = std::max(s.greenMax, g);
                s.blueMin = std::min(s.blueMin, b), s.blueMax = std::max(s.blueMax, b);
            }
        }
    return s;
}

TEST(SplatImages, SixTexturesWithTheirLooks) {
    const int all = 64 * 64;
    // 0: a white round blob, brightest in the middle, nothing at the edges.
    const Stats blob = stats(0);
    EXPECT_EQ(blob.whiteTexels, all);
    EXPECT_NEAR(blob.peak, 244, 2);
    EXPECT_EQ(blob.edgeMax, 0);
    EXPECT_NEAR(blob.nonZero, 2626, 60);
    EXPECT_EQ(blobs(0), 1);
    // Alpha must not fall anywhere from the left edge to the centre along row 32.
    for (int i = 0; i < 32; ++i) EXPECT_LE(texel(0, i, 32, 3), texel(0, i + 1, 32, 3)) << i;
    // 1: 23 white dots apart from each other.
    EXPECT_EQ(stats(1).whiteTexels, all);
    EXPECT_NEAR(stats(1).peak, 239, 4);
    EXPECT_EQ(blobs(1), 23);
    // 2: a white mottled disc.
    EXPECT_EQ(stats(2).whiteTexels, all);
    EXPECT_NEAR(stats(2).peak, 210, 2);
    EXPECT_EQ(stats(2).edgeMax, 0);
    // 3: an orange to yellow fireball, nearly opaque inside.
    const Stats fire = stats(3);
    EXPECT_GE(fire.redMin, 70);
    EXPECT_LE(fire.redMax, 246);
    EXPECT_GE(fire.greenMin, 28);
    EXPECT_LE(fire.greenMax, 191);
    EXPECT_LE(fire.blueMax, 72);
    EXPECT_GE(fire.peak, 250);
    EXPECT_GT(fire.redMax - fire.redMin, 100);  // dark streaks and bright flame
    // 4: grey, red = green = blue = alpha everywhere, grainy with holes.
    const Stats grain = stats(4);
    EXPECT_EQ(grain.greyTexels, all);
    EXPECT_NEAR(grain.peak, 248, 8);
    EXPECT_GT(blobs(4), 1);
    // 5: 23 grey dots, each with a near-black speck or two.
    const Stats speckled = stats(5);
    EXPECT_EQ(blobs(5), 23);
    EXPECT_GE(all - speckled.greyTexels, 23);
    EXPECT_LE(all - speckled.greyTexels, 46);
    int specks = 0;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) specks += texel(5, i, j, 0) < 20 && texel(5, i, j, 3) > 100;
    EXPECT_GE(specks, 23);
    EXPECT_LE(specks, 46);
    // Out of range: the nearest texture.
    EXPECT_EQ(SplatImages::image(-4), SplatImages::image(0));
    EXPECT_EQ(SplatImages::image(9), SplatImages::image(5));
}

// Outside its footprint a texture has no alpha, and each side of the footprint touches a texel
// that has some: the quads span all a splat shows and no more than they must.
TEST(SplatImages, EachFootprintIsTheBoxOfTheTexelsWithAlpha) {
    // Footprints are in texture units from 0 to 1; multiplying by 64 gives a half-open texel
    // range, from i0 up to but not including i1.
    for (int k = 0; k < SplatImages::Count; ++k) {
        const SplatRegion& box = SplatImages::footprint(k);
        const int i0 = int(std::lround(box.s0 * 64)), i1 = int(std::lround(box.s1 * 64));
        const int j0 = int(std::lround(box.t0 * 64)), j1 = int(std::lround(box.t1 * 64));
        // s0 and t1 must fall exactly on texel boundaries.
        EXPECT_EQ(box.s0 * 64, i0);
        EXPECT_EQ(box.t1 * 64, j1);
        bool touches[4] = {false, false, false, false};
        for (int j = 0; j < 64; ++j)
            for (int i = 0; i < 64; ++i) {
                if (texel(k, i, j, 3) == 0) continue;
                EXPECT_TRUE(i >= i0 && i < i1 && j >= j0 && j < j1) << k << ": " << i << " " << j;
                // Every side of the box must be reached by some texel with alpha, so the box
                // cannot be trimmed.
                touches[0] = touches[0] || i == i0;
                touches[1] = touches[1] || i == i1 - 1;
                touches[2] = touches[2] || j == j0;
                touches[3] = touches[3] || j == j1 - 1;
            }
        for (bool side : touches) EXPECT_TRUE(side) << k;
    }
    // The soft blob, the textures' default, leaves a frame of empty texels around it.
    const SplatRegion& blob = SplatImages::footprint(0);
    EXPECT_LT((blob.s1 - blob.s0) * (blob.t1 - blob.t0), 0.85);
    EXPECT_EQ(&SplatImages::footprint(-3), &SplatImages::footprint(0));

    // Only alpha counts; an image without any has a footprint of no area.
    std::vector<unsigned char> image(SplatImages::Bytes, 0);
    // An opaque-white image whose alpha is 0 everywhere: colour alone must not create a footprint.
    for (std::size_t t = 0; t < image.size(); t += 4) image[t] = image[t + 1] = image[t + 2] = 255;
    const SplatRegion none = SplatImages::footprintOf(image.data());
    EXPECT_EQ(none.s0, none.s1);
    EXPECT_EQ(none.t0, none.t1);
    // Alpha 1 at column 0, row 63 gives a footprint of exactly that texel: s from 0 to 1/64 and t
    // from 63/64 to 1.
    image[4 * (0 + 64 * 63) + 3] = 1;
    const SplatRegion corner = SplatImages::footprintOf(image.data());
    EXPECT_EQ(corner.s0, 0.0);
    EXPECT_EQ(corner.s1, 1.0 / 64);
    EXPECT_EQ(corner.t0, 63.0 / 64);
    EXPECT_EQ(corner.t1, 1.0);
}

}  // namespace
