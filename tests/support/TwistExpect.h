#pragma once

#include "math/TwistLog.h"

#include <gtest/gtest.h>

// Twists compared component by component; what names the comparison in a failure.
inline void expectTwistNear(const TwistLog& actual, const TwistLog& expected, double tolerance = 1e-12,
                            const char* what = "") {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}
