/*
 * Tests TimelineScale's mapping between frames and pixels on a strip with a 4-pixel margin at each
 * end. It also tests the inverse lookup, which returns no frame outside the strip, and the label
 * step taken from the 1-2-5 series. Extreme cases cover INT_MAX ranges, long negative pre-rolls,
 * empty or reversed ranges, and widths too narrow for the margins.
 */
#include "ui/TimelineScale.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace {

TEST(TimelineScaleTest, FramesSpreadFromFourPixelsToFourBeforeTheRightEdge) {
    const TimelineScale scale(0, 100, 500, 24);
    // A width of 500 leaves 492 usable pixels for 100 frames, which is 4.92 pixels per frame, so
    // frame 50 lands at 4 + 246 = 250.
    EXPECT_EQ(scale.xOf(0), 4);
    EXPECT_EQ(scale.xOf(50), 250);
    EXPECT_EQ(scale.xOf(100), 496);
    EXPECT_EQ(scale.markerWidth(), 5);
    EXPECT_TRUE(scale.hasSingleTicks());
}

TEST(TimelineScaleTest, PixelsMapBackToFramesInsideTheUsableStrip) {
    const TimelineScale scale(0, 100, 500, 24);
    const struct {
        int x;
        std::optional<int> frame;
    } cases[] = {{3, std::nullopt}, {4, 0}, {249, 50}, {494, 100}, {495, std::nullopt}, {-7, std::nullopt}};
    // Picking rounds to the nearest frame: (249 - 4) / 4.92 is about 49.8, giving 50. Pixels left
    // of 4, or at 495 and beyond, give no frame.
    for (const auto& c : cases) EXPECT_EQ(scale.frameAt(c.x), c.frame) << "x " << c.x;
    // Width 110 gives 102 pixels over 10 frames. x = 104 is 100 / 10.2, about 9.8, which rounds to
    // 10, and 20 + 10 gives frame 30.
    EXPECT_EQ(TimelineScale(20, 30, 110, 24).frameAt(104), 30);
}

TEST(TimelineScaleTest, TheLabelStepGrowsWithTheRangeAlongOneTwoFive) {
    EXPECT_EQ(TimelineScale(0, 100, 500, 24).labelStep(), 10);
    EXPECT_EQ(TimelineScale(0, 5, 500, 24).labelStep(), 1);
    const struct {
        long long target, step;
    } series[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 5}, {11, 10}, {21, 20}, {51, 50},
                  {101, 100}, {501, 500}, {1001, 1000}, {5000000001LL, 5000000000LL}};
    // The result is the largest of 1, 2, 5, 10, 20, ... strictly below the target, with 1 as the
    // floor, so 2 gives 1 and 6 gives 5. The last case goes past the int range.
    for (const auto& s : series) EXPECT_EQ(TimelineScale::largestStepBelow(s.target), s.step) << s.target;
    EXPECT_EQ(TimelineScale::decimalDigits(0), 0);
    EXPECT_EQ(TimelineScale::decimalDigits(100), 3);
    EXPECT_EQ(TimelineScale::decimalDigits(INT_MAX), 10);
}

TEST(TimelineScaleTest, ManyFramesToAPixelShowABandAndFewLabels) {
    // Here about 4.4 million frames share each pixel. Counting the label multiples from 0 to
    // INT_MAX must give at most 10, and the last frame must still map to 496.
    const TimelineScale scale(0, INT_MAX, 500, 24);
    EXPECT_FALSE(scale.hasSingleTicks());
    EXPECT_EQ(scale.markerWidth(), 1);
    const long long labels = INT_MAX / scale.labelStep() + 1;
    EXPECT_LE(labels, 10);
    EXPECT_EQ(scale.xOf(INT_MAX), 496);
    // A long pre-roll: the start frame's labels are the wide ones.
    for (const auto& range : {std::pair{-INT_MAX, 0}, std::pair{-1000000, -1}, std::pair{-INT_MAX, INT_MAX}}) {
        const TimelineScale preRoll(range.first, range.second, 500, 24);
        EXPECT_LE(preRoll.end() / preRoll.labelStep() - preRoll.start() / preRoll.labelStep() + 1, 10) << range.first;
    }
}

TEST(TimelineScaleTest, AnEmptyOrReversedRangeIsOneFrameAtTheStart) {
    // An end equal to the start or before it both collapse to the single frame 10.
    for (int end : {10, 3}) {
        const TimelineScale scale(10, end, 300, 24);
        EXPECT_EQ(scale.xOf(10), 4);
        EXPECT_EQ(scale.frameAt(150), 10);
        EXPECT_EQ(scale.markerWidth(), 1);
        EXPECT_EQ(scale.labelStep(), 1);
    }
}

TEST(TimelineScaleTest, ATimelineTooNarrowForItsMarginsHasNoFramesAndNoLabels) {
    // Widths up to 10 leave no usable strip, so no pixel gives a frame, and a label step of 0
    // means no labels. Width 11 is the first that does.
    for (int width : {-5, 0, 5, 9, 10}) {
        const TimelineScale scale(0, 100, width, 24);
        for (int x = -2; x < 12; ++x) EXPECT_FALSE(scale.frameAt(x)) << width << " " << x;
        EXPECT_EQ(scale.labelStep(), 0);
    }
    EXPECT_EQ(TimelineScale(0, 100, 11, 24).frameAt(4), 0);
}

}  // namespace
