#include "scene/AnimationFileName.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

TEST(AnimationFileName, FramesAreNamedWithAtLeastFourDigitsAndTheirSign) {
    const struct {
        int frame;
        const char* name;
    } cases[] = {
        {0, "anim0000.jpg"},           {7, "anim0007.jpg"},         {42, "anim0042.jpg"},
        {999, "anim0999.jpg"},         {1234, "anim1234.jpg"},      {9999, "anim9999.jpg"},
        {12345, "anim12345.jpg"},      {INT_MAX, "anim2147483647.jpg"},
        {-1, "anim-0001.jpg"},         {-10, "anim-0010.jpg"},      {-20, "anim-0020.jpg"},
        {-24, "anim-0024.jpg"},        {-1000, "anim-1000.jpg"},    {-12345, "anim-12345.jpg"},
        {INT_MIN, "anim-2147483648.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(AnimationFileName::forFrame(c.frame), c.name) << c.frame;
}

// What a tool that orders the images by their number relies on: the number between "anim" and
// ".jpg" is the frame itself, before 0 as after it.
TEST(AnimationFileName, TheNumberInTheNameIsTheFrame) {
    for (int frame = -10050; frame <= 10050; ++frame) {
        const std::string name = AnimationFileName::forFrame(frame);
        ASSERT_EQ(name.compare(0, 4, "anim"), 0) << name;
        char* end = nullptr;
        const long number = std::strtol(name.c_str() + 4, &end, 10);
        ASSERT_EQ(number, frame) << name;
        ASSERT_STREQ(end, ".jpg") << name;
    }
}

}  // namespace
