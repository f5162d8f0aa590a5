/*
 * Tests the ClockEditor playback bar against a UiTestScene clock node: its start and end boxes,
 * its frame slider and its play, pause and stop commands. Playback is driven by delivering the
 * bar's own timer events by hand through tick(), and time is faked by fakeMilliseconds, which the
 * fixture installs as Stopwatch's real-time source so measured step rates come out exact.
 * TimelineTest lifts the FrameSlider out of the bar's layout to click, drag and render it at
 * chosen sizes. PlaybackRate and Stopwatch, which turn step times into the rate written to the
 * clock, are checked on their own at the end.
 */
#include "ui/ClockEditor.h"

#include "commands/Command.h"

#include "ui/FrameSlider.h"
#include "ui/PlaybackRate.h"
#include "math/Stopwatch.h"

#include "UiTestScene.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimerEvent>

#include <climits>

namespace {

// A millisecond clock that moves on by a fixed amount at every reading.
long long fakeNow = 0;
// fakeNow and fakeStep are shared by every test in this file, so each test that relies on them
// sets them first.
long long fakeStep = 0;
// Each call advances fakeNow by fakeStep before returning it, so two readings differ by exactly
// fakeStep; with fakeStep 0 time stands still.
long long fakeMilliseconds() { return fakeNow += fakeStep; }

class ClockEditorTest : public ::testing::Test {
protected:
    ClockEditorTest() {
        // The statistics are static on ClockEditor and would otherwise carry step times from
        // earlier tests into filled() and the rate.
        ClockEditor::restartPlaybackStatistics();
        Stopwatch::setRealTimeSource(&fakeMilliseconds);
        // scene and bar are members, built before this body runs, so the fake clock and its reset
        // only affect what happens after the bar exists.
        fakeNow = 0;
        fakeStep = 0;
    }
    // Passing nullptr puts Stopwatch back on its own time source, so tests outside this fixture
    // read real time.
    ~ClockEditorTest() override { Stopwatch::setRealTimeSource(nullptr); }

    // Delivers one firing of the playback timer, as the event loop would.
    void tick() {
        ASSERT_NE(bar.playbackTimerId(), 0);
        // The event carries the bar's own timer id, which the bar handles as a playback step;
        // other ids are ignored, as the pause test shows.
        QTimerEvent event(bar.playbackTimerId());
        QCoreApplication::sendEvent(&bar, &event);
    }
    int frame() const { return bar.currentFrame(); }
    int timersRunning() {
        // Counts the timers the event dispatcher holds for the bar, to catch a second timer
        // started while the first still runs.
        return static_cast<int>(QAbstractEventDispatcher::instance()->registeredTimers(&bar).size());
    }

    UiTestScene scene;
    ClockEditor bar;
};

TEST_F(ClockEditorTest, ConstructionShowsTheClockRangeAndStopsAtFrameZero) {
    EXPECT_EQ(bar.startBox()->value(), 0);
    EXPECT_EQ(bar.endBox()->value(), 100);
    // The start box reaches up to INT_MAX, so any frame range the clock can hold fits in it.
    EXPECT_EQ(bar.startBox()->maximum(), INT_MAX);
    EXPECT_EQ(frame(), 0);
    EXPECT_FALSE(bar.isPlaying());
    EXPECT_FALSE(bar.isPaused());
    EXPECT_EQ(bar.playbackTimerId(), 0);
}

TEST_F(ClockEditorTest, SetFrameWritesTheClockAndTheBoxesWriteTheRange) {
    // setFrame writes f on the clock; each box writes its plug, ef or sf, as soon as its value
    // changes.
    bar.setFrame(37);
    EXPECT_EQ(UiTestScene::clock()->getInt("f"), 37);
    bar.endBox()->setValue(60);
    bar.startBox()->setValue(5);
    EXPECT_EQ(UiTestScene::clock()->getInt("ef"), 60);
    EXPECT_EQ(UiTestScene::clock()->getInt("sf"), 5);
}

TEST_F(ClockEditorTest, UpdateFromClockReloadsTheBoxes) {
    UiTestScene::clock()->setInt("sf", 3);
    UiTestScene::clock()->setInt("ef", 42);
    bar.updateFromClock();
    EXPECT_EQ(bar.startFrame(), 3);
    EXPECT_EQ(bar.endFrame(), 42);
}

// The boxes take the clock's own range: a start before frame 0 (a pre-roll) shows as it is, its
// arrows go on from it, and showing a value writes nothing back.
TEST_F(ClockEditorTest, TheBoxesShowTheClocksRangeAsItIsAndWriteNothingBack) {
    EXPECT_EQ(bar.startBox()->minimum(), -INT_MAX);
    EXPECT_EQ(bar.endBox()->minimum(), -INT_MAX);
    const struct {
        int sf, ef;
    } ranges[] = {{-24, -1}, {-3, 100}, {-INT_MAX, INT_MAX}, {INT_MIN, 5}};
    // The last case puts INT_MIN below the boxes' -INT_MAX minimum, and startFrame() must still
    // report it as the clock holds it.
    for (const auto& range : ranges) {
        UiTestScene::clock()->setInt("sf", range.sf);
        UiTestScene::clock()->setInt("ef", range.ef);
        bar.updateFromClock();
        EXPECT_EQ(bar.startFrame(), range.sf);
        EXPECT_EQ(bar.endFrame(), range.ef);
        // Loading the boxes must not write back, or a clamp would change sf or ef on the clock.
        EXPECT_EQ(UiTestScene::clock()->getInt("sf"), range.sf);
        EXPECT_EQ(UiTestScene::clock()->getInt("ef"), range.ef);
    }
    UiTestScene::clock()->setInt("sf", -24);
    bar.updateFromClock();
    // From -24 one arrow step writes -23; the end box, last loaded with 5, steps down to 4.
    bar.startBox()->stepUp();
    EXPECT_EQ(UiTestScene::clock()->getInt("sf"), -23);
    bar.endBox()->stepDown();
    EXPECT_EQ(UiTestScene::clock()->getInt("ef"), 4);
}

TEST_F(ClockEditorTest, PlayStartsFromFrameZeroAndEachTickStepsOneFrame) {
    bar.setFrame(20);
    QSignalSpy redraws(&bar, &ClockEditor::repaintglwidget);
    // cmdPlay from a stopped bar restarts at frame 0 even though setFrame put it at 20.
    bar.cmdPlay();
    EXPECT_TRUE(bar.isPlaying());
    EXPECT_EQ(frame(), 0);
    tick();
    tick();
    EXPECT_EQ(frame(), 2);
    // Each tick advances one frame and emits one repaintglwidget, so two ticks give frame 2 and
    // two redraw requests.
    EXPECT_EQ(redraws.count(), 2);
}

TEST_F(ClockEditorTest, PlaybackRunsToOnePastTheEndThenStopsAtFrameZero) {
    bar.endBox()->setValue(3);
    bar.cmdPlay();
    std::vector<int> shown;
    // The ticks show 1, 2 and 3; the fourth would pass the end 3, so the bar stops instead and -1
    // records that it is no longer playing.
    for (int i = 0; i < 4; ++i) {
        tick();
        shown.push_back(bar.isPlaying() ? frame() : -1);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, -1}));
    EXPECT_EQ(frame(), 0);
    EXPECT_FALSE(bar.isPlaying());
    EXPECT_EQ(bar.playbackTimerId(), 0);
}

TEST_F(ClockEditorTest, LoweringTheEndBelowTheCurrentFrameStopsAtTheNextTick) {
    bar.cmdPlay();
    for (int i = 0; i < 10; ++i) tick();
    // After ten ticks the frame is 10; lowering the end to 5 does not stop playback until the next
    // tick finds the frame past it.
    bar.endBox()->setValue(5);
    EXPECT_TRUE(bar.isPlaying());
    tick();
    EXPECT_FALSE(bar.isPlaying());
    EXPECT_EQ(frame(), 0);
}

TEST_F(ClockEditorTest, TheMeasuredStepRateIsWrittenToTheClock) {
    // Every reading of the clock moves it 20 ms on: each step measures 0.020 s.
    fakeStep = 20;
    bar.cmdPlay();
    tick();
    EXPECT_EQ(ClockEditor::playbackRate().filled(), 1);
    // One step of 0.020 s gives 1 / 0.020 = 50 on efps.
    EXPECT_NEAR(UiTestScene::clock()->getDouble("efps"), 50.0, 1e-9);
    fakeStep = 40;
    // Eight 0.040 s steps fill the eight-step window and push out the 0.020 s one: 1 / 0.040 = 25,
    // with filled() held at 8 after nine steps.
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(ClockEditor::playbackRate().filled(), 8);
    EXPECT_NEAR(UiTestScene::clock()->getDouble("efps"), 25.0, 1e-9);
}

TEST_F(ClockEditorTest, AStepTooFastToMeasureCountsAsTwentyFourFramesASecond) {
    // Every measured step is 0 s, which gives no finite rate, and efps reads 24.
    fakeStep = 0;
    bar.cmdPlay();
    tick();
    EXPECT_DOUBLE_EQ(UiTestScene::clock()->getDouble("efps"), 24.0);
}

TEST_F(ClockEditorTest, PauseStopsTheTicksAndPauseOrPlayResumes) {
    bar.cmdPlay();
    tick();
    bar.cmdPause();
    EXPECT_TRUE(bar.isPaused());
    EXPECT_EQ(bar.playbackTimerId(), 0);
    // A timer id other than the bar's is ignored, and the frame stays at 1.
    QTimerEvent stale(12345);
    QCoreApplication::sendEvent(&bar, &stale);
    EXPECT_EQ(frame(), 1);
    // A second cmdPause resumes from the paused frame instead of restarting.
    bar.cmdPause();
    EXPECT_FALSE(bar.isPaused());
    tick();
    EXPECT_EQ(frame(), 2);
    bar.cmdPause();
    // cmdPlay while paused also resumes without going back to frame 0, unlike cmdPlay from a
    // stopped bar.
    bar.cmdPlay();
    EXPECT_FALSE(bar.isPaused());
    EXPECT_EQ(frame(), 2);
    tick();
    EXPECT_EQ(frame(), 3);
}

TEST_F(ClockEditorTest, PausePausePlayWhileStoppedRunsOnlyOneTimer) {
    // Pausing or unpausing a stopped bar starts no timer.
    bar.cmdPause();
    EXPECT_EQ(timersRunning(), 0);
    bar.cmdPause();
    EXPECT_EQ(timersRunning(), 0);
    bar.cmdPlay();
    EXPECT_EQ(timersRunning(), 1);
    // After play, play, pause, pause exactly one timer is registered: the second play added none
    // and the unpause restarted only one.
    bar.cmdPlay();
    bar.cmdPause();
    bar.cmdPause();
    EXPECT_EQ(timersRunning(), 1);
    bar.cmdStop();
    EXPECT_EQ(timersRunning(), 0);
}

TEST_F(ClockEditorTest, PauseWhileStoppedOnlyTogglesTheFlagAndTicksWaitForPlay) {
    // Pause while stopped sets only the flag; the next cmdPlay clears it and plays from 0, so one
    // tick reaches frame 1.
    bar.cmdPause();
    EXPECT_TRUE(bar.isPaused());
    EXPECT_FALSE(bar.isPlaying());
    EXPECT_EQ(bar.playbackTimerId(), 0);
    bar.cmdPlay();
    EXPECT_FALSE(bar.isPaused());
    tick();
    EXPECT_EQ(frame(), 1);
}

TEST_F(ClockEditorTest, StopReturnsToFrameZeroAndAsksForARedraw) {
    bar.cmdPlay();
    tick();
    QSignalSpy redraws(&bar, &ClockEditor::repaintglwidget);
    bar.cmdStop();
    EXPECT_EQ(frame(), 0);
    EXPECT_FALSE(bar.isPlaying());
    EXPECT_EQ(redraws.count(), 1);
}

TEST_F(ClockEditorTest, EscapeOnTheBarOrItsButtonsTogglesPause) {
    bar.cmdPlay();
    // Escape on the bar, on the stop button or on the slider toggles pause; another key such as A
    // leaves it alone.
    QTest::keyClick(&bar, Qt::Key_Escape);
    EXPECT_TRUE(bar.isPaused());
    QTest::keyClick(bar.stopButton(), Qt::Key_Escape);
    EXPECT_FALSE(bar.isPaused());
    QTest::keyClick(bar.frameSlider(), Qt::Key_Escape);
    EXPECT_TRUE(bar.isPaused());
    QTest::keyClick(&bar, Qt::Key_A);
    EXPECT_TRUE(bar.isPaused());
}

TEST_F(ClockEditorTest, TheRealTimerPlaysFramesThroughTheEventLoop) {
    // Real time replaces the fake clock so the genuine timer drives playback; ten tick periods
    // must give at least two frames and a positive efps.
    Stopwatch::setRealTimeSource(nullptr);
    bar.cmdPlay();
    QTest::qWait(10 * ClockEditor::tickMilliseconds);
    EXPECT_GE(frame(), 2);
    EXPECT_GT(UiTestScene::clock()->getDouble("efps"), 0.0);
}

// The timeline taken out of the bar's layout, so that the test alone decides its size.
class TimelineTest : public ClockEditorTest {
protected:
    // Once out of the layout, the slider is no longer resized by it, so resize() sets its size
    // exactly; the bar remains its parent.
    TimelineTest() : slider(bar.frameSlider()) { bar.layout()->removeWidget(slider); }
    void click(int x) {
        // Clicks land at mid height, so only x chooses the frame.
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
    }
    QImage picture() {
        QImage image(slider->size(), QImage::Format_RGB32);
        // Renders into an offscreen image, so painting runs without the widget being shown.
        slider->render(&image);
        return image;
    }

    FrameSlider* slider;
};

TEST_F(TimelineTest, AClickJumpsToTheFrameUnderThePointer) {
    slider->resize(500, 24);
    QSignalSpy redraws(&bar, &ClockEditor::repaintglwidget);
    const struct {
        int x;
        int frame;
    } cases[] = {{4, 0}, {494, 100}, {249, 50}, {5, 0}, {9, 1}};
    // From the cases, x 4 maps to frame 0 and x 494 to frame 100, so 490 pixels span 100 frames at
    // 4.9 each: x 249 gives 245 / 4.9 = 50, x 9 gives 5 / 4.9 ≈ 1.02, which drops to 1, and x 5
    // gives 0.
    for (const auto& c : cases) {
        click(c.x);
        EXPECT_EQ(frame(), c.frame) << "x " << c.x;
    }
    // Each of the five clicks asks for one redraw.
    EXPECT_EQ(redraws.count(), 5);
    bar.setFrame(7);
    // x 495 and x 3 lie outside the 4..494 band, so these clicks leave frame 7.
    click(495);
    click(3);
    EXPECT_EQ(frame(), 7);
}

TEST_F(TimelineTest, DraggingMovesTheFrameAlong) {
    slider->resize(500, 24);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, 12));
    // The move carries LeftButton in its held buttons, as a drag does, and reaching x 249 sets
    // frame 50 before the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(249, 12), slider->mapToGlobal(QPointF(249, 12)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &move);
    EXPECT_EQ(frame(), 50);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(249, 12));
}

TEST_F(TimelineTest, AnEmptyRangeOrATinyTimelineNeitherCrashesNorJumps) {
    bar.startBox()->setValue(10);
    bar.endBox()->setValue(10);
    slider->resize(300, 24);
    // With start and end both 10 there is no span to divide, and the click lands on frame 10.
    click(150);
    EXPECT_EQ(frame(), 10);
    picture();
    // An end below the start must not move the frame from 10 either.
    bar.endBox()->setValue(4);
    click(150);
    EXPECT_EQ(frame(), 10);
    picture();
    // For widths 0 to 10 no click moves the frame from 3, while at width 11 one does, to 10; every
    // width but 0 is also painted.
    for (int width : {0, 1, 8, 10, 11}) {
        bar.setFrame(3);
        slider->resize(width, 6);
        for (int x = 0; x < width; ++x) click(x);
        EXPECT_EQ(frame(), width == 11 ? 10 : 3) << "width " << width;
        if (width > 0) picture();
    }
}

TEST_F(TimelineTest, AHugeRangePaintsAtOnce) {
    // The end box makes the range 0..INT_MAX.
    bar.endBox()->setValue(INT_MAX);
    slider->resize(500, 24);
    bar.setFrame(INT_MAX / 2);
    QElapsedTimer clock;
    clock.start();
    const QImage image = picture();
    // Painting must finish within 2 s although the range holds over two billion frames.
    EXPECT_LT(clock.elapsed(), 2000);
    // The current-frame marker is in the middle.
    EXPECT_EQ(image.pixelColor(249, 12), QColor(Qt::black));
}

TEST_F(TimelineTest, TheMarkerAndTicksAreDrawnWhereTheFramesAre) {
    slider->resize(500, 24);
    bar.setFrame(50);
    const QImage image = picture();
    // The marker for frame 50 covers column 250 on this 500-pixel slider.
    EXPECT_EQ(image.pixelColor(250, 10), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(230, 230, 230));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(114, 98, 98));
    EXPECT_EQ(image.pixelColor(450, 23 - 4), QColor(237, 224, 224));
    // Frame 52 lies right of the five-pixel marker: its tick from 3H/4 - 3 down.
    EXPECT_EQ(image.pixelColor(259, 16), QColor(160, 160, 164));
    // At height 24 the tick starts at row 15, so row 16 at column 259 is on it, while column 257
    // still shows the range colour.
    EXPECT_EQ(image.pixelColor(257, 16), QColor(189, 189, 189));
}

TEST_F(TimelineTest, KeysOfTheCurvesAnimatingTheSelectionAreMarked) {
    slider->resize(500, 24);
    bar.setFrame(50);
    // setkey keys tx of Transform0 at frame 50, creating Curve0 under it.
    Command::execute("setkey -path :Transform0.tx");
    ASSERT_NE(DagNode::findNodeByPath(":Transform0:Curve0"), nullptr);
    // The frame moves to 0 so the current-frame marker no longer covers column 250, where the key
    // mark is looked for.
    bar.setFrame(0);
    const QColor keyMark(168, 0, 0);
    // Nothing is selected yet, so no key mark is drawn.
    EXPECT_NE(picture().pixelColor(250, 6), keyMark);
    // The camera is selected; the curve belongs to its Transform parent.
    Command::execute("select -path :Transform0:Camera0");
    EXPECT_EQ(picture().pixelColor(250, 6), keyMark);
    // Column 254 is already past the mark for frame 50.
    EXPECT_NE(picture().pixelColor(254, 6), keyMark);
    Command::execute("deselect");
    // Clearing the selection removes the mark again.
    EXPECT_NE(picture().pixelColor(250, 6), keyMark);
}

TEST(PlaybackRateTest, TheRateIsOneOverTheMeanOfTheLastEightSteps) {
    PlaybackRate rate;
    // The first record returns its rate at once: one step of 0.5 s is 2 per second.
    EXPECT_DOUBLE_EQ(rate.record(0.5), 2.0);
    for (int i = 0; i < 7; ++i) rate.record(0.040);
    // With eight steps recorded the mean is (0.5 + 7 × 0.040) / 8 = 0.0975 s, a rate of about
    // 10.26.
    EXPECT_NEAR(rate.rate(), 8.0 / (0.5 + 7 * 0.040), 1e-12);
    rate.record(0.040);
    // A ninth step drops the 0.5 s one and leaves eight 0.040 s steps, 25 per second; filled()
    // stays at 8.
    EXPECT_NEAR(rate.rate(), 25.0, 1e-9);
    EXPECT_EQ(rate.filled(), 8);
    for (int i = 0; i < 8; ++i) rate.record(0.0);
    // Eight zero steps have a mean of 0, and the rate falls back to 24.
    EXPECT_DOUBLE_EQ(rate.rate(), 24.0);
}

TEST(StopwatchTest, LapsMeasureFromThePreviousLapAndAddUp) {
    // Each reading adds 250 ms, so a lap spans 0.25 s; once fakeStep is 1000 the next lap is 1.0
    // s, and total is their sum, 1.25.
    fakeNow = 1000;
    fakeStep = 250;
    Stopwatch::setRealTimeSource(&fakeMilliseconds);
    Stopwatch watch(Stopwatch::Mode::RealTime);
    EXPECT_DOUBLE_EQ(watch.lap(), 0.25);
    fakeStep = 1000;
    EXPECT_DOUBLE_EQ(watch.lap(), 1.0);
    EXPECT_DOUBLE_EQ(watch.total(), 1.25);
    Stopwatch::setRealTimeSource(nullptr);
    // In ProcessorTime mode only a non-negative lap is checked.
    Stopwatch processor(Stopwatch::Mode::ProcessorTime);
    EXPECT_GE(processor.lap(), 0.0);
}

}  // namespace
