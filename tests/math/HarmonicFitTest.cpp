#include "math/Angles.h"
#include "math/HarmonicFit.h"
#include "math/Vec3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A closed curve of harmonics 1 .. H about a mean, in the fit's own form.
struct Curve {
    Vec3d mean;
    std::vector<Vec3d> cosines, sines;  // element k - 1 for harmonic k

    Vec3d at(double theta) const {
        Vec3d x = mean;
        for (std::size_t k = 1; k <= cosines.size(); ++k)
            x += (cosines[k - 1] * std::cos(k * theta) + sines[k - 1] * std::sin(k * theta)) * 2.0;
        return x;
    }
};

Vec3d randomVec(std::mt19937& random, double scale) {
    std::uniform_real_distribution<double> u(-scale, scale);
    return Vec3d(u(random), u(random), u(random));
}

// The curve is given back whatever the angles, down to one sample for each unknown: angles
// bunched as those of a stretched ring's arc lengths, weights unequal like its half segments.
TEST(HarmonicFit, GivesBackACurveOfItsHarmonicsAtUnevenAnglesAndWeights) {
    const struct {
        int samples, harmonics;
        double bunching;  // how far each angle strays, in parts of the even spacing
    } cases[] = {{12, 2, 0.4}, {12, 5, 0.3}, {3, 1, 0.3}, {4, 1, 0.45}, {6, 2, 0.2}, {48, 23, 0.2}, {48, 12, 0.45}};
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.harmonics << " harmonics");
        Curve curve;
        curve.mean = randomVec(random, 3.0);
        for (int k = 1; k <= c.harmonics; ++k) {
            curve.cosines.push_back(randomVec(random, 1.0 / k));
            curve.sines.push_back(randomVec(random, 1.0 / k));
        }
        std::uniform_real_distribution<double> stray(-c.bunching, c.bunching), weight(0.5, 2.0);
        std::vector<double> angles, weights;
        std::vector<Vec3d> values;
        for (int i = 0; i < c.samples; ++i) {
            angles.push_back(TwoPi * (i + stray(random)) / c.samples);
            weights.push_back(weight(random));
            values.push_back(curve.at(angles.back()));
        }
        HarmonicFit fit;
        ASSERT_TRUE(fit.fit(angles, weights, values, c.harmonics));
        EXPECT_NEAR((fit.mean() - curve.mean).length(), 0.0, 1e-9);
        for (int k = 1; k <= c.harmonics; ++k) {
            EXPECT_NEAR((fit.cosine(k) - curve.cosines[k - 1]).length(), 0.0, 1e-9) << "harmonic " << k;
            EXPECT_NEAR((fit.sine(k) - curve.sines[k - 1]).length(), 0.0, 1e-9) << "harmonic " << k;
        }
    }
}

// Too few samples for the unknowns: no fit.
TEST(HarmonicFit, RefusesFewerSamplesThanUnknowns) {
    const std::vector<Vec3d> values{Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(-1, 0, 0), Vec3d(0, -1, 0)};
    const std::vector<double> weights(4, 0.25);
    HarmonicFit fit;
    EXPECT_FALSE(fit.fit({0.0, 1.5, 3.0, 4.5}, weights, values, 2));
    EXPECT_TRUE(fit.fit({0.0, 1.5, 3.0, 4.5}, weights, values, 1));
    EXPECT_EQ(fit.leftOut(), 0);
}

// Samples at fewer angles than unknowns (a ring squeezed until samples meet) say nothing of some
// curves: those that vanish at every angle sampled. The fit runs through the samples' weighted
// mean at each angle and has no share of any such curve, which makes it the smallest of the
// curves that do: it neither refuses nor gives them the size of the rounding's inverse.
TEST(HarmonicFit, AtFewerAnglesThanUnknownsTheFitIsTheSmallestCurveThroughTheSamples) {
    const std::vector<Vec3d> values{Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(-1, 0, 2), Vec3d(0, -1, 0)};
    const std::vector<double> weights{0.25, 0.5, 0.125, 0.125};
    // A curve of one harmonic, mean - k, cosine cos(g) / 2, sine sin(g) / 2: cos(theta - g) - k.
    struct Vanishing {
        double k, g;
    };
    const struct {
        std::vector<double> angles;
        std::vector<Vanishing> vanishing;  // at every angle sampled
    } cases[] = {{{0.0, 1.5, 1.5, 1.5}, {{std::cos(0.75), 0.75}}},
                 {{0.0, 0.0, 0.0, 0.0}, {{1.0, 0.0}, {0.0, TwoPi / 4}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "angles " << c.angles[0] << ", " << c.angles[1]);
        HarmonicFit fit;
        ASSERT_TRUE(fit.fit(c.angles, weights, values, 1));
        EXPECT_EQ(fit.leftOut(), int(c.vanishing.size()));
        auto at = [&fit](double theta) {
            return fit.mean() + (fit.cosine(1) * std::cos(theta) + fit.sine(1) * std::sin(theta)) * 2.0;
        };
        for (double angle : {c.angles.front(), c.angles.back()}) {
            Vec3d mean;
            double weight = 0.0;
            for (std::size_t i = 0; i < c.angles.size(); ++i)
                if (c.angles[i] == angle) {
                    mean += values[i] * weights[i];
                    weight += weights[i];
                }
            EXPECT_NEAR((at(angle) - mean / weight).length(), 0.0, 1e-12) << "at " << angle;
        }
        // The mean square over the turn of the fit times a vanishing curve, coordinate by
        // coordinate: nothing of the fit lies along it.
        for (const Vanishing& v : c.vanishing) {
            const Vec3d share = fit.mean() * -v.k + (fit.cosine(1) * std::cos(v.g) + fit.sine(1) * std::sin(v.g));
            EXPECT_NEAR(share.length(), 0.0, 1e-12) << "k " << v.k << ", g " << v.g;
        }
    }
}

}  // namespace
