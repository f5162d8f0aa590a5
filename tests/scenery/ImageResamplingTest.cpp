/*
 * Checks SceneryImage on gradient images from the scenery test helpers: scaling stretches any
 * source to the requested size and keeps its constant bytes, and loading reports why a named file
 * cannot be read.
 */
#include "SceneryTestScene.h"

#include "scenery/SceneryImage.h"

#include <gtest/gtest.h>

namespace {

const unsigned char* pixel(const TextureImage& image, int x, int y) {
    // Pixels are four bytes each with rows packed tightly, so pixel (x, y) starts at (y * width +
    // x) * 4.
    return &image.bits[(std::size_t(y) * image.width + x) * 4];
}

TEST(SceneryImageResampling, StretchesToTheRequestedSizeIgnoringAspect) {
    const TextureImage source = gradientImage(64, 16);
    const TextureImage out = SceneryImage::scaled(source, 256, 256);
    ASSERT_EQ(out.width, 256);
    ASSERT_EQ(out.height, 256);
    ASSERT_EQ(out.bits.size(), 256u * 256u * 4u);
    // Corners keep the corner pixels; the middle of a ramp is interpolated.
    EXPECT_EQ(pixel(out, 0, 0)[0], 0);
    // gradientImage stores x in byte 0 and y in byte 1, so the last pixel of a 64 x 16 source
    // reads 63 and 15.
    EXPECT_EQ(pixel(out, 255, 255)[0], 63);
    EXPECT_EQ(pixel(out, 255, 255)[1], 15);
    EXPECT_NEAR(pixel(out, 128, 0)[0], 32, 1);
    // Bytes 2 and 3 are 7 and 255 in every source pixel, so any blend of them must give exactly
    // those values.
    EXPECT_EQ(pixel(out, 17, 200)[2], 7);
    EXPECT_EQ(pixel(out, 17, 200)[3], 255);
}

TEST(SceneryImageResampling, OnePixelImagesAndShrinkingStayInside) {
    const TextureImage one = SceneryImage::scaled(gradientImage(1, 1), 256, 256);
    EXPECT_EQ(pixel(one, 255, 255)[2], 7);
    // Shrinking 300 columns to 256 must still fill every output pixel.
    const TextureImage big = SceneryImage::scaled(gradientImage(300, 2), 256, 256);
    EXPECT_EQ(big.bits.size(), 256u * 256u * 4u);
}

TEST(SceneryImageLoading, EmptyNameIsQuietOthersSayWhy) {
    MeshTexture::setImageReader(nullptr);
    TextureImage image;
    std::string error;
    // An empty name fails and leaves the error empty; a real name that fails gets a message naming
    // the file.
    EXPECT_FALSE(SceneryImage::load(String(), image, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(SceneryImage::load("any.jpg", image, error));
    EXPECT_EQ(error, "image file any.jpg cannot be read.");
}

}  // namespace
