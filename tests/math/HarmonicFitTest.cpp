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

// Too few samples for the unknowns, or samples at fewer angles than unknowns: no fit.
TEST(HarmonicFit, RefusesSamplesThatCannotTellTheHarmonicsApart) {
    const std::vector<Vec3d> values{Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(-1, 0, 0), Vec3d(0, -1, 0)};
    const std::vector<double> weights(4, 0.25);
    HarmonicFit fit;
    EXPECT_FALSE(fit.fit({0.0, 1.5, 3.0, 4.5}, weights, values, 2));
    EXPECT_FALSE(fit.fit({0.0, 1.5, 1.5, 1.5}, weights, values, 1));
    EXPECT_FALSE(fit.fit({0.0, 0.0, 0.0, 0.0}, weights, values, 1));
    EXPECT_TRUE(fit.fit({0.0, 1.5, 3.0, 4.5}, weights, values, 1));
}

}  // namespace
