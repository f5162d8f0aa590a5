/*
 * Checks the splash window on its own: where it is centred on a screen, that its size is fixed to
 * its picture's, that the version text is drawn in white near its lower right corner, and that a
 * timer event hides it.
 */
#include "ui/FrontPanel.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QCoreApplication>
#include <QImage>
#include <QTimerEvent>

namespace {

TEST(FrontPanelTest, TheSplashIsCentredTruncatingTowardsZero) {
    const QSize picture(203, 203);
    // (1024 - 203) / 2 = 410.5 gives 410 and (768 - 203) / 2 = 282.5 gives 282.
    EXPECT_EQ(FrontPanel::centredOn(QSize(1024, 768), picture), QPoint(410, 282));
    // A screen narrower than the picture gives (100 - 203) / 2 = -51.5, which truncates to -51,
    // where rounding down would give -52.
    EXPECT_EQ(FrontPanel::centredOn(QSize(100, 768), picture), QPoint(-51, 282));
}

TEST(FrontPanelTest, TheSplashHasThePictureSizeAndCannotBeResized) {
    FrontPanel splash;
    EXPECT_EQ(splash.picture().size(), QSize(203, 203));
    EXPECT_EQ(splash.minimumSize(), QSize(203, 203));
    EXPECT_EQ(splash.maximumSize(), QSize(203, 203));
    EXPECT_TRUE(splash.isWindow());
}

TEST(FrontPanelTest, TheVersionIsWrittenInWhiteInTheLowerRightCorner) {
    FrontPanel splash;
    splash.resize(203, 203);
    QImage image(splash.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    splash.render(&image);
    const QRect text = QFontMetrics(splash.font()).boundingRect(FrontPanel::versionText);
    const int baseline = 203 - text.height() - 4;
    int white = 0;
    // The image starts black, so only drawn pixels are white; more than ten in the text-sized box
    // inset 4 pixels from the corner shows the version was written there.
    for (int y = baseline - text.height(); y <= baseline; ++y)
        for (int x = 203 - text.width() - 4; x < 203 - 4; ++x)
            if (image.pixelColor(x, y) == QColor(Qt::white)) ++white;
    EXPECT_GT(white, 10);
    EXPECT_STREQ(FrontPanel::versionText, "version 4.17a");
}

TEST(FrontPanelTest, ItsTimerClosesIt) {
    FrontPanel splash;
    splash.show();
    QTimerEvent event(1);
    QCoreApplication::sendEvent(&splash, &event);
    EXPECT_FALSE(splash.isVisible());
}

}  // namespace
