#include "ui/ClockEditor.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/PlugInt.h"
#include "scene/NScene.h"
#include "scene/PlugBounds.h"
#include "ui/FrameSlider.h"
#include "ui/MainWindow.h"
#include "ui/PlaybackRate.h"
#include "ui/PlugRange.h"
#include "math/Stopwatch.h"
#include "ui/UiResources.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// The statistics' stopwatch is made at the first tick of the program, not before.
std::unique_ptr<Stopwatch>& tickStopwatch() {
    static std::unique_ptr<Stopwatch> stopwatch;
    return stopwatch;
}

QPushButton* makeButton(QWidget* parent, const char* icon) {
    auto* button = new QPushButton(parent);
    button->setIcon(QIcon(QString(":/images/") + icon));
    button->setCursor(Qt::ArrowCursor);
    return button;
}

// The clock's frames, a start frame before 0 (a pre-roll) included.
QSpinBox* makeFrameBox(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(-IntBound, IntBound);
    return box;
}

// The box takes the range the clock's plug declares, widened to the value the clock holds, so
// that it shows that value as it is and its arrows go on from it.
void showFramePlug(QSpinBox* box, Plug* plug) {
    if (plug == nullptr || plug->typeId() != PlugInt::id) return;
    const int value = plug->getInt();
    int min = 0, max = 0;
    PlugRange::intRange(plug, min, max);
    box->setRange(std::min(min, value), std::max(max, value));
    box->setValue(value);
}

}  // namespace

ClockEditor::ClockEditor(QWidget* parent) : QWidget(parent) {
    UiResources::ensureLoaded();
    DagNode* clockNode = clock();
    auto* layout = new QHBoxLayout(this);
    playButton_ = makeButton(this, "play.xpm");
    pauseButton_ = makeButton(this, "pause.xpm");
    stopButton_ = makeButton(this, "stop.xpm");
    slider_ = new FrameSlider(this);
    startBox_ = makeFrameBox(this);
    endBox_ = makeFrameBox(this);

    if (clockNode != nullptr) showRange(clockNode);
    connect(startBox_, &QSpinBox::valueChanged, this, &ClockEditor::setValueStartFrame);
    connect(endBox_, &QSpinBox::valueChanged, this, &ClockEditor::setValueEndFrame);
    connect(slider_, &FrameSlider::repaintglwidget, this, &ClockEditor::passrepaintglwidget);
    connect(playButton_, &QPushButton::clicked, this, &ClockEditor::cmdPlay);
    connect(pauseButton_, &QPushButton::clicked, this, &ClockEditor::cmdPause);
    connect(stopButton_, &QPushButton::clicked, this, &ClockEditor::cmdStop);

    layout->addWidget(startBox_);
    layout->addWidget(slider_, 100);
    layout->addWidget(endBox_);
    layout->addWidget(playButton_);
    layout->addWidget(pauseButton_);
    layout->addWidget(stopButton_);

    cmdStop();
}

ClockEditor::~ClockEditor() { stopPlaybackTimer(); }

DagNode* ClockEditor::clock() {
    return DagNode::root() != nullptr ? DagNode::findNodeByPath(":Clock0") : nullptr;
}

int ClockEditor::currentFrame() const {
    DagNode* clockNode = clock();
    return clockNode != nullptr ? clockNode->getInt("f") : 0;
}

int ClockEditor::startFrame() const { return startBox_->value(); }

int ClockEditor::endFrame() const { return endBox_->value(); }

void ClockEditor::setFrame(int n) { NScene::stepToFrame(n); }

void ClockEditor::updateFromClock() {
    if (DagNode* clockNode = clock()) showRange(clockNode);
}

// Showing the clock's range writes nothing back to it.
void ClockEditor::showRange(DagNode* clockNode) {
    const QSignalBlocker quietStart(startBox_);
    const QSignalBlocker quietEnd(endBox_);
    showFramePlug(startBox_, clockNode->plug("sf"));
    showFramePlug(endBox_, clockNode->plug("ef"));
    slider_->update();
}

// Another window (an attribute editor on the clock) may have changed the range meanwhile.
bool ClockEditor::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) updateFromClock();
    return QWidget::event(e);
}

PlaybackRate& ClockEditor::playbackRate() {
    static PlaybackRate rate;
    return rate;
}

void ClockEditor::restartPlaybackStatistics() {
    playbackRate().reset();
    tickStopwatch().reset();
}

void ClockEditor::cmdPlay() {
    if (!playing_) {
        setFrame(0);
        playing_ = true;
    } else if (!paused_) {
        return;
    }
    paused_ = false;
    startPlaybackTimer();
}

void ClockEditor::cmdPause() {
    paused_ = !paused_;
    // A stopped bar only remembers the flag: Play starts the one timer. Starting one here too
    // would leave two running after Pause, Pause, Play.
    if (!playing_) return;
    if (paused_)
        stopPlaybackTimer();
    else
        startPlaybackTimer();
}

// Back at frame 0 the animation starts afresh from wherever the clock stood, a pre-roll's
// frames and frame 0 itself included.
void ClockEditor::cmdStop() {
    NScene::startAfreshAt(0);
    paused_ = false;
    playing_ = false;
    slider_->repaint();
    stopPlaybackTimer();
    Q_EMIT repaintglwidget();
}

void ClockEditor::passrepaintglwidget() { Q_EMIT repaintglwidget(); }

void ClockEditor::setValueStartFrame(int v) {
    if (DagNode* clockNode = clock()) clockNode->setInt("sf", v);
    slider_->repaint();
}

void ClockEditor::setValueEndFrame(int v) {
    if (DagNode* clockNode = clock()) clockNode->setInt("ef", v);
    slider_->repaint();
}

void ClockEditor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) cmdPause();
    e->accept();
}

void ClockEditor::timerEvent(QTimerEvent* e) {
    if (e->timerId() != timerId_ || timerId_ == 0) {
        QWidget::timerEvent(e);
        return;
    }
    playbackTick();
}

bool ClockEditor::windowFrozen() {
    MainWindow* window = MainWindow::instance();
    return window != nullptr && window->isFrozen();
}

void ClockEditor::playbackTick() {
    if (paused_ || !playing_ || windowFrozen()) return;
    std::unique_ptr<Stopwatch>& stopwatch = tickStopwatch();
    if (!stopwatch) stopwatch = std::make_unique<Stopwatch>(Stopwatch::Mode::RealTime);
    stopwatch->lap();

    const int frame = currentFrame();
    // The last frame a clock can count to ends the playback instead of wrapping around.
    if (frame == INT_MAX) {
        cmdStop();
        return;
    }
    setFrame(frame + 1);
    // The bar and the timeline are drawn with the viewport: its redraw draws everything marked
    // in the window and presents the window once, before the lap below.
    update();
    slider_->update();
    Q_EMIT repaintglwidget();

    const double efps = playbackRate().record(stopwatch->lap());
    if (DagNode* clockNode = clock()) clockNode->setDouble("efps", efps);
    if (endFrame() < currentFrame()) cmdStop();
}

void ClockEditor::startPlaybackTimer() {
    if (timerId_ != 0) return;
    timerId_ = startTimer(tickMilliseconds, Qt::PreciseTimer);
}

void ClockEditor::stopPlaybackTimer() {
    if (timerId_ == 0) return;
    killTimer(timerId_);
    timerId_ = 0;
}
